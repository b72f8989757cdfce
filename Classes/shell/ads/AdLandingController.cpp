/*
 * Sets up the web screen for a banner's landing page with a Done button that only emits
 * doneTapped(), and checks landing addresses. The constructor loads its address without that
 * check, so callers run isOpenableLandingUrl() first.
 */
#include "AdLandingController.h"

#include "Classes/shell/settings/Settings.h"

#include "platform/ui/navigation/BarButtonItem.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/navigation/NavigationItem.h"

#include <QHostAddress>

AdLandingController::AdLandingController(const QUrl &landingUrl, QObject *parent)
    : WebController(parent)
{
    m_doneButton = BarButtonItem::systemItem(BarButtonItem::SystemItem::Done, this);
    connect(m_doneButton, &BarButtonItem::triggered, this, &AdLandingController::doneTapped);
    navigationItem()->setLeftBarButtonItem(m_doneButton);
    openURL(landingUrl);
}

NavigationController *AdLandingController::inNavigation(AdLandingController *landing)
{
    return new NavigationController(landing);
}

bool AdLandingController::isOpenableLandingUrl(const QUrl &url)
{
    // An address that carries a user name or password is refused, just like one without a host.
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http") || Settings::sharedInstance().useSsl())
        return false;
    // QHostAddress parses numeric addresses only and does no name lookup, so the name localhost
    // needs its own comparison.
    const QHostAddress host(url.host());
    return host.isLoopback() || url.host() == QLatin1String("localhost");
}
