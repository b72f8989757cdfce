#pragma once

#include "Classes/shell/text/Country.h"

#include <QList>

// The countries the service offers for a new number ("NumberFromCountry"), named in the current
// language and sorted by those names; a code the platform cannot name is left out. An unset list
// gives no country.
namespace NumberCountryList {

QList<Country> offeredCountries();
// The row of the country whose code contains `code` ignoring case, else -1.
qsizetype indexForCountryCode(const QList<Country> &countries, const QString &code);

} // namespace NumberCountryList
