#pragma once

#include "Classes/shell/text/Country.h"

#include <QList>

// The countries the service offers for a new number ("NumberFromCountry"), named in the current
// language and sorted by those names; a code the platform cannot name is left out. An unset list
// gives no country.
namespace NumberCountryList {

QList<Country> offeredCountries();
// The row of the country whose code contains `code` ignoring case, else -1 (also for an empty
// code).
qsizetype indexForCountryCode(const QList<Country> &countries, const QString &code);
// The first row whose name begins with `text`, letter case counting, else -1 (also for an empty
// text).
qsizetype indexForNameStartingWith(const QList<Country> &countries, const QString &text);

// One edit of the hidden field that steers a wheel of countries (the location editor's and the
// older number-country screen's type-ahead): "U" answers `defaultRow`; another text answers the
// first row whose name begins with it. Either answer clears the field; without one the text
// stays while it has at most two characters, for a longer start, and is cleared at the third.
struct TypeAheadStep
{
    qsizetype row = -1;
    bool clearField = false;
};
TypeAheadStep typeAhead(const QList<Country> &countries, const QString &text, qsizetype defaultRow);

} // namespace NumberCountryList
