/*
 * Turns the offered country codes into a sorted list and answers searches in it with row numbers,
 * using -1 for no match. The searches take the first hit, so the sort order decides which of
 * several matching countries wins.
 */
#include "NumberCountryList.h"

#include "SignUpProfile.h"

#include "Classes/shell/text/Countries.h"

#include <algorithm>

namespace NumberCountryList {

QList<Country> offeredCountries()
{
    const Countries names;
    QList<Country> countries;
    for (const QString &offered : SignUpProfile::offeredNumberCountryCodes()) {
        const QString code = offered.toUpper();
        const QString name = names.countryNameForCode(code);
        if (name.isEmpty())
            continue;
        countries.append(Country(code, name));
    }
    // A stable sort keeps countries that compare equal in the order in which they were offered.
    std::stable_sort(countries.begin(), countries.end(),
                     [](const Country &a, const Country &b) { return a.countryCompare(b) < 0; });
    return countries;
}

qsizetype indexForCountryCode(const QList<Country> &countries, const QString &code)
{
    // Each string contains the empty string, so without this test an empty code would match row 0.
    if (code.isEmpty())
        return -1;
    for (qsizetype i = 0; i < countries.size(); ++i) {
        if (countries.at(i).countryCode().contains(code, Qt::CaseInsensitive))
            return i;
    }
    return -1;
}

qsizetype indexForNameStartingWith(const QList<Country> &countries, const QString &text)
{
    if (text.isEmpty())
        return -1;
    for (qsizetype i = 0; i < countries.size(); ++i) {
        if (countries.at(i).countryName().startsWith(text, Qt::CaseSensitive))
            return i;
    }
    return -1;
}

TypeAheadStep typeAhead(const QList<Country> &countries, const QString &text, qsizetype defaultRow)
{
    if (text.isEmpty() || countries.isEmpty())
        return {};
    // Tested ahead of the name search, which would otherwise pick the first name with that letter,
    // such as Uganda before United States.
    if (text == QLatin1String("U"))
        return {defaultRow, true};
    // If France is the first name starting with "Fra", that text gives its row and a clear; "Xyz"
    // matches no name and gives -1 and a clear.
    const qsizetype row = indexForNameStartingWith(countries, text);
    if (row >= 0)
        return {row, true};
    // Up to two letters wait for a longer start of a name.
    return {-1, text.size() >= 3};
}

} // namespace NumberCountryList
