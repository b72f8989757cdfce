#include "Country.h"

#include <QCollator>
#include <QLocale>

#include <optional>

namespace {

// Opening a collator is costly next to a comparison, and sorting compares often, so each thread
// keeps one for the locale it was last asked for.
const QCollator &collatorForDefaultLocale()
{
    thread_local std::optional<QCollator> collator;
    const QLocale locale;
    if (!collator || collator->locale() != locale)
        collator.emplace(locale);
    return *collator;
}

} // namespace

Country::Country(const QString &code, const QString &name)
    : m_countryCode(code), m_countryName(name)
{}

int Country::countryCompare(const Country &other) const
{
    return collatorForDefaultLocale().compare(m_countryName, other.m_countryName);
}
