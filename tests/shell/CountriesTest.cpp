/*
 * Checks the country dictionary in both directions: from a code to a name in the default locale's
 * language, and from an English name back to a code whatever that locale is. The first direction
 * and the sorted list need a Countries object, while the second is a static call. Tests that need
 * another language switch QLocale's default before the step that has to see it.
 */
#include "Classes/shell/text/Countries.h"
#include "EnUsLocaleFixture.h"

#include <QLocale>

namespace {

class CountriesTest : public EnUsLocaleFixture
{
};

TEST_F(CountriesTest, NamesInTheCurrentLanguage)
{
    const Countries countries;
    EXPECT_EQ(countries.countryNameForCode(QStringLiteral("US")), QStringLiteral("United States"));
    EXPECT_EQ(countries.countryNameForCode(QStringLiteral("DE")), QStringLiteral("Germany"));
    EXPECT_EQ(countries.countryNameForCode(QStringLiteral("JP")), QStringLiteral("Japan"));
    // A lower bound, since the number of countries comes from the locale data and can differ
    // between its releases.
    EXPECT_GT(countries.count(), 200);
}

TEST_F(CountriesTest, UnknownCodesHaveNoName)
{
    const Countries countries;
    // An unknown code is told by a null string, not merely an empty one.
    EXPECT_TRUE(countries.countryNameForCode(QStringLiteral("XX")).isNull());
    EXPECT_TRUE(countries.countryNameForCode(QString()).isNull());
    // Codes are the dictionary's keys as ICU spells them.
    EXPECT_TRUE(countries.countryNameForCode(QStringLiteral("us")).isNull());
}

TEST_F(CountriesTest, EveryCountryHasANameThatIsNotItsCode)
{
    const Countries countries;
    for (const Country &country : countries.sortedCountryArray()) {
        EXPECT_FALSE(country.countryName().isEmpty()) << country.countryCode().toStdString();
        EXPECT_NE(country.countryName(), country.countryCode());
        EXPECT_EQ(countries.countryNameForCode(country.countryCode()), country.countryName());
    }
}

TEST_F(CountriesTest, SortedByLocalizedName)
{
    const Countries countries;
    const QList<Country> sorted = countries.sortedCountryArray();
    ASSERT_EQ(sorted.size(), countries.count());
    // Comparing neighbours is enough to prove the order; 0 is allowed for equal names.
    for (qsizetype i = 1; i < sorted.size(); ++i)
        EXPECT_LE(sorted.at(i - 1).countryCompare(sorted.at(i)), 0)
            << sorted.at(i - 1).countryName().toStdString() << " / "
            << sorted.at(i).countryName().toStdString();

    QStringList names;
    for (const Country &country : sorted)
        names.append(country.countryName());
    EXPECT_EQ(names.first(), QStringLiteral("Afghanistan"));
    // English collation first reads "Å" as "A", so "Af" < "Al" and "Ala" < "Alb" place this name
    // between its two neighbours.
    const qsizetype aland = names.indexOf(QStringLiteral("Åland Islands"));
    ASSERT_GE(aland, 0);
    EXPECT_EQ(names.indexOf(QStringLiteral("Afghanistan")), aland - 1);
    EXPECT_EQ(names.indexOf(QStringLiteral("Albania")), aland + 1);
    EXPECT_LT(names.indexOf(QStringLiteral("Germany")), names.indexOf(QStringLiteral("Japan")));
}

TEST_F(CountriesTest, SortedListIsKept)
{
    Countries countries;
    const QList<Country> first = countries.sortedCountryArray();
    // A later change of language does not reorder a list already made.
    QLocale::setDefault(QLocale(QStringLiteral("sv_SE")));
    // Swedish collation files "Å" after "Z", so sorting again would move the Åland Islands from
    // second place past Zimbabwe.
    const QList<Country> second = countries.sortedCountryArray();
    ASSERT_EQ(first.size(), second.size());
    for (qsizetype i = 0; i < first.size(); ++i)
        EXPECT_EQ(first.at(i).countryCode(), second.at(i).countryCode());
}

TEST_F(CountriesTest, NamesFollowTheDefaultLocale)
{
    QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
    const Countries countries;
    EXPECT_EQ(countries.countryNameForCode(QStringLiteral("DE")), QStringLiteral("Deutschland"));
    EXPECT_EQ(countries.countryNameForCode(QStringLiteral("US")),
              QStringLiteral("Vereinigte Staaten"));
}

TEST_F(CountriesTest, CodeForUnitedStatesEnglishName)
{
    struct Case
    {
        QString name;
        QString code;
    };
    // Matching ignores case, also beyond ASCII ("å" finds "Å"), but wants the whole name: "United"
    // finds nothing.
    const Case cases[] = {
        {QStringLiteral("United States"), QStringLiteral("US")},
        {QStringLiteral("united states"), QStringLiteral("US")},
        {QStringLiteral("GERMANY"), QStringLiteral("DE")},
        {QStringLiteral("åland islands"), QStringLiteral("AX")},
        {QStringLiteral("Atlantis"), QString()},
        {QStringLiteral("United"), QString()},
        {QString(), QString()},
    };
    for (const Case &c : cases) {
        const QString code = Countries::countryCodeForUSName(c.name);
        EXPECT_EQ(code, c.code) << c.name.toStdString();
        // QString treats null and empty as equal, so the comparison above cannot tell them apart
        // and nullness is checked on its own.
        EXPECT_EQ(code.isNull(), c.code.isNull()) << c.name.toStdString();
    }
}

TEST_F(CountriesTest, CodeForUSNameIgnoresTheCurrentLanguage)
{
    QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
    EXPECT_EQ(Countries::countryCodeForUSName(QStringLiteral("Germany")), QStringLiteral("DE"));
    // "Deutschland" is the name in the current language here, yet the reverse lookup knows only
    // the English one.
    EXPECT_TRUE(Countries::countryCodeForUSName(QStringLiteral("Deutschland")).isNull());
}

} // namespace
