/*
 * Brings two server settings into the stored interstitial lists through one helper, which is given
 * the list's key and the setter that receives the names.
 */
#include "ServerInterstitials.h"

#include "Classes/shell/settings/Settings.h"
#include "platform/foundation/UserDefaults.h"

#include <QVariantList>

#include <functional>

namespace {

// The user default that remembers the server text last taken for a list.
QString adoptedTextKey(const QString &listKey)
{
    // For kHeaderKey this gives "server_header_interstitials_taken", so each list remembers its
    // own text.
    return QStringLiteral("server_") + listKey + QStringLiteral("_taken");
}

void adoptList(const QString &listKey, const std::function<void(const QVariantList &)> &store)
{
    const QString text = Settings::sharedInstance().getInitializedSettingForKey(listKey);
    if (text.trimmed().isEmpty())
        return;
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    // The raw text is compared, so a change in spacing alone counts as a new list.
    if (defaults.stringForKey(adoptedTextKey(listKey)) == text)
        return;
    QVariantList names;
    // "a, ,b" gives the names "a" and "b"; a text of commas alone stores an empty list.
    for (const QString &part : text.split(u','))
        if (const QString name = part.trimmed(); !name.isEmpty())
            names.append(name);
    store(names);
    defaults.setObject(adoptedTextKey(listKey), text);
}

} // namespace

void ServerInterstitials::adoptFromInitializedSettings()
{
    Settings &settings = Settings::sharedInstance();
    adoptList(kHeaderKey,
              [&](const QVariantList &names) { settings.setHeaderInterstitials(names); });
    adoptList(kFeatureKey,
              [&](const QVariantList &names) { settings.setFeatureInterstitials(names); });
}
