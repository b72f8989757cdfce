#pragma once

#include <QString>

// One country of the country list: its ISO 3166 two-letter code and its name in the current
// locale's language.
class Country
{
public:
    Country() = default;
    Country(const QString &code, const QString &name);

    QString countryCode() const { return m_countryCode; }
    QString countryName() const { return m_countryName; }

    // The localized comparison of the names under the current default locale: <0, 0 or >0.
    int countryCompare(const Country &other) const;

private:
    QString m_countryCode;
    QString m_countryName;
};
