/*
 * Looks a link up in a fixed table after lower-casing it. The QUrl overload encodes its argument
 * and hands it to the QString one, which does the matching.
 */
#include "CustomUrlMap.h"

#include <array>
#include <utility>

namespace {

// The navigation scheme of the application's screens; links in it come only from inside.
const QString kNavigationScheme = QStringLiteral("tt");

struct Entry
{
    const char *word;
    const char *navigationUrl;
};

// The words must be in lower case, since the link is lower-cased before the comparison; the
// navigation URLs are returned with their case as written.
constexpr std::array<Entry, 6> kEntries{{
    {"chatservices", "tt://settings/chat_services"},
    {"settings", "tt://settings"},
    {"uploadcontacts", "tt://uploadContacts"},
    {"tellafriend", "tt://tellAFriend"},
    {"tarnel", "tt://settings/away"},
    {"store", "tt://store"},
}};

} // namespace

QString CustomUrlMap::mapCustomUrl(const QUrl &url)
{
    if (!url.isValid())
        return {};
    return mapCustomUrl(url.toString(QUrl::FullyEncoded));
}

QString CustomUrlMap::mapCustomUrl(const QString &url)
{
    const QString text = url.toLower();
    const qsizetype separator = text.indexOf(QLatin1String("://"));
    // -1 means no "://" at all, 0 an empty scheme.
    if (separator <= 0)
        return {};
    const QString scheme = text.left(separator);
    if (scheme == kNavigationScheme)
        return {};
    for (const Entry &entry : kEntries) {
        if (text == scheme + QLatin1String("://") + QLatin1String(entry.word))
            return QString::fromLatin1(entry.navigationUrl);
    }
    return {};
}
