/*
 * Enters a screen's pattern in the shared navigator's URL map and, once the map accepts it,
 * registers the factory under the class name and the initialiser cut from the pattern.
 */
#include "ScreenRegistration.h"

#include "Navigator.h"
#include "NavigatorURL.h"
#include "URLMap.h"

#include <QDebug>

namespace {

// The initialiser a pattern names in parentheses in its last component, or empty.
QString initializerOf(const QString &pattern)
{
    if (pattern == QLatin1String("*"))
        return {};
    const QStringList components = NavigatorURL::parse(pattern).components();
    if (components.isEmpty())
        return {};
    const QString &last = components.constLast();
    if (last.size() >= 2 && last.startsWith(QLatin1Char('(')) && last.endsWith(QLatin1Char(')')))
        return last.mid(1, last.size() - 2);
    return {};
}

} // namespace

bool screen_registration::map(const void *owner, const QString &pattern, const QString &className,
                              ViewControllerRegistry::Factory factory, const ScreenRoute &route)
{
    URLMap &urlMap = Navigator::sharedInstance().urlMap();
    // The guard lives until the function returns, so mapping and factory registration happen under
    // one hold of the map's lock.
    std::lock_guard guard(urlMap.lock());
    // A modal route ignores parentURL; only the shared mapping receives it.
    const bool mapped =
        route.kind == ScreenKind::Modal
            ? urlMap.fromModalViewController(owner, pattern, className)
            : urlMap.fromSharedViewController(owner, pattern, className, route.parentURL);
    if (!mapped) {
        qWarning() << "registerScreen: refused" << className << "at" << pattern;
        return false;
    }
    ViewControllerRegistry::sharedInstance().registerClass(className, initializerOf(pattern),
                                                           std::move(factory));
    return true;
}
