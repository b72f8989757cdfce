#include "Countries.h"

#include <QLocale>

#include <unicode/uloc.h>

#include <algorithm>

namespace {

QStringList isoCountryCodes()
{
    QStringList codes;
    for (const char *const *code = uloc_getISOCountries(); *code; ++code)
        codes.append(QString::fromLatin1(*code));
    return codes;
}

// The display name of a country code in an ICU locale; a null text when ICU has no name for it
// (it then answers the code itself).
QString displayName(const QString &code, const QByteArray &displayLocale)
{
    // A bare "US" would be read as a language; "_US" names the region alone.
    const QByteArray localeId = '_' + code.toLatin1();
    UChar buffer[256];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = uloc_getDisplayCountry(localeId.constData(), displayLocale.constData(),
                                                  buffer, int32_t(std::size(buffer)), &status);
    if (U_FAILURE(status) || length <= 0)
        return {};
    const QString name = QString::fromUtf16(reinterpret_cast<const char16_t *>(buffer), length);
    if (name == code)
        return {};
    return name;
}

} // namespace

Countries::Countries()
{
    const QByteArray displayLocale = QLocale().name().toLatin1();
    for (const QString &code : isoCountryCodes()) {
        const QString name = displayName(code, displayLocale);
        if (!name.isNull())
            m_countries.insert(code, Country(code, name));
    }
}

qsizetype Countries::count() const
{
    return m_countries.size();
}

QString Countries::countryNameForCode(const QString &code) const
{
    const auto found = m_countries.constFind(code);
    return found == m_countries.constEnd() ? QString() : found->countryName();
}

QList<Country> Countries::sortedCountryArray() const
{
    std::lock_guard lock(m_sortedMutex);
    if (!m_sorted) {
        QList<Country> sorted = m_countries.values();
        std::sort(sorted.begin(), sorted.end(), [](const Country &a, const Country &b) {
            const int order = a.countryCompare(b);
            // Equal names keep a fixed order, whatever the hash's order was.
            return order != 0 ? order < 0 : a.countryCode() < b.countryCode();
        });
        m_sorted = std::move(sorted);
    }
    return *m_sorted;
}

QString Countries::countryCodeForUSName(const QString &name)
{
    // The English names never change, so they are made once for the process.
    static const QHash<QString, QString> codesByFoldedName = [] {
        QHash<QString, QString> codes;
        for (const QString &code : isoCountryCodes()) {
            const QString usName = displayName(code, QByteArrayLiteral("en_US"));
            // The first code in ICU's order wins, as a search through the list would find it.
            if (!usName.isNull() && !codes.contains(usName.toCaseFolded()))
                codes.insert(usName.toCaseFolded(), code);
        }
        return codes;
    }();
    return codesByFoldedName.value(name.toCaseFolded());
}
