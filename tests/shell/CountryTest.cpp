/*
 * Checks that a country keeps its code and name, and that two countries are ordered by name under
 * the collation of the locale that is the default at the time of the call.
 */
#include "Classes/shell/text/Country.h"
#include "EnUsLocaleFixture.h"

#include <QLocale>

namespace {

class CountryTest : public EnUsLocaleFixture
{
};

TEST_F(CountryTest, KeepsCodeAndName)
{
    const Country country(QStringLiteral("DE"), QStringLiteral("Germany"));
    EXPECT_EQ(country.countryCode(), QStringLiteral("DE"));
    EXPECT_EQ(country.countryName(), QStringLiteral("Germany"));
}

TEST_F(CountryTest, ComparesNamesByTheLocalesCollation)
{
    const Country afghanistan(QStringLiteral("AF"), QStringLiteral("Afghanistan"));
    const Country aland(QStringLiteral("AX"), QStringLiteral("Åland Islands"));
    const Country albania(QStringLiteral("AL"), QStringLiteral("Albania"));
    const Country zambia(QStringLiteral("ZM"), QStringLiteral("Zambia"));

    // A code-unit comparison would put "Å" after "Z"; the collation files it under "A".
    EXPECT_GT(aland.countryCompare(afghanistan), 0);
    EXPECT_LT(aland.countryCompare(albania), 0);
    EXPECT_LT(aland.countryCompare(zambia), 0);
    EXPECT_GT(zambia.countryCompare(aland), 0);
    // The codes AL and XX differ but the names are the same, so the result is 0: the code plays no
    // part in the order.
    EXPECT_EQ(albania.countryCompare(Country(QStringLiteral("XX"), QStringLiteral("Albania"))), 0);
}

TEST_F(CountryTest, FollowsAChangeOfTheDefaultLocale)
{
    // Swedish files "Ö" after "Z", English beside "O".
    const Country oland(QStringLiteral("X1"), QStringLiteral("Öland"));
    const Country zambia(QStringLiteral("ZM"), QStringLiteral("Zambia"));
    EXPECT_LT(oland.countryCompare(zambia), 0);
    QLocale::setDefault(QLocale(QStringLiteral("sv_SE")));
    // The same two objects now compare the other way round, so the collation may not be fixed when
    // a country is made.
    EXPECT_GT(oland.countryCompare(zambia), 0);
}

} // namespace
