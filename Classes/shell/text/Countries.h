#pragma once

#include "Country.h"

#include <QHash>
#include <QList>
#include <QString>

#include <mutex>
#include <optional>

// Every country ICU knows by ISO 3166 code, named in the language of the default locale. A code
// that ICU cannot name is left out, so that no list shows a nameless row.
class Countries
{
public:
    Countries();
    Countries(const Countries &) = delete;
    Countries &operator=(const Countries &) = delete;

    qsizetype count() const;
    // A null text when the code is unknown.
    QString countryNameForCode(const QString &code) const;
    // The countries ordered by Country::countryCompare, sorted on the first call and kept.
    QList<Country> sortedCountryArray() const;

    // The code whose United States English name equals the name ignoring letter case, or a null
    // text.
    static QString countryCodeForUSName(const QString &name);

private:
    QHash<QString, Country> m_countries;
    mutable std::mutex m_sortedMutex;
    mutable std::optional<QList<Country>> m_sorted;
};
