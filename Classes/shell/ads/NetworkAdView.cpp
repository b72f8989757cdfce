/*
 * Connects a BannerClient, a clickable picture and the ad host. A load or a failure updates the
 * picture and the loaded flag, then the ad manager's log, then the host. A click opens the landing
 * page if a banner is loaded and no action is running, and the client is paused until the page
 * closes. Done and the destruction of the navigation controller both lead to landingPageClosed(),
 * where the action flag decides whether anything is left to finish.
 */
#include "NetworkAdView.h"

#include "AdLandingController.h"
#include "BannerPictureView.h"
#include "QzAdManager.h"

#include "Classes/shell/settings/Configuration.h"

#include "platform/services/AdNetworkSdk.h"
#include "platform/ui/app/Application.h"
#include "platform/ui/navigation/NavigationController.h"

#include <QDebug>

NetworkAdView::NetworkAdView(const Network &network, const QRect &parentFrame,
                             Orientation orientation, QzAdViewDelegate *delegate,
                             const QString &positionName, QWidget *parent)
    : QzAdView(parentFrame, orientation, delegate, positionName, parent), m_network(network)
{
    AdNetworkSdk *sdk = network.sdk;
    // The callback captures the SDK pointer rather than the view, so the SDK must live as long as
    // the client may call it. A null SDK adds no parameters.
    m_client = new BannerClient(
        Configuration::adBannerUrl(network.providerWord),
        [sdk] { return sdk ? sdk->requestParameters() : QVariantMap(); }, this);
    m_client->setRefreshInterval(network.refreshInterval);
    connect(m_client, &BannerClient::bannerLoaded, this, &NetworkAdView::bannerDidLoad);
    connect(m_client, &BannerClient::bannerFailed, this, &NetworkAdView::bannerDidFail);

    m_picture = new BannerPictureView(this);
    m_picture->setGeometry(0, 0, kBannerWidth, kBannerHeight);
    connect(m_picture, &BannerPictureView::clicked, this, [this] { openLandingPage(); });

    // Just below the host's visible area; the host moves it in when a banner has loaded.
    setGeometry(0, parentFrame.bottom() + 1, kBannerWidth, kBannerHeight);
    // Started last, when the signals are connected and the picture view exists for the handlers to
    // use.
    m_client->start();
}

NetworkAdView::~NetworkAdView()
{
    m_client->cancel();
    // The page may outlive this view, so its signals are cut before the members that their
    // handlers use are gone.
    if (m_landingNavigation) {
        disconnect(m_landingNavigation, nullptr, this, nullptr);
        if (m_landing)
            disconnect(m_landing, nullptr, this, nullptr);
    }
}

void NetworkAdView::rollOver()
{
    m_client->resume();
}

void NetworkAdView::stopTimer()
{
    m_client->pause();
}

double NetworkAdView::getBannerHeightForOrientation(Orientation) const
{
    return kBannerHeight;
}

QWidget *NetworkAdView::getBanner() const
{
    return m_picture;
}

void NetworkAdView::bannerDidLoad(const BannerClient::Banner &banner)
{
    if (m_network.hidesNetworkActivity)
        Application::sharedInstance().setNetworkActivityIndicatorVisible(false);
    // Picture and flag are set before the host is told, so a host that asks for them inside
    // adDidLoad() gets the new state.
    m_picture->setPicture(banner.picture);
    setBannerLoaded(true);
    QzAdManager::sharedInstance().logProviderSuccess();
    if (QzAdViewDelegate *host = delegate())
        host->adDidLoad();
}

void NetworkAdView::bannerDidFail()
{
    if (m_network.hidesNetworkActivity)
        Application::sharedInstance().setNetworkActivityIndicatorVisible(false);
    // Clearing the picture also stops clicks, since the picture view emits none without an image.
    m_picture->setPicture(QImage());
    setBannerLoaded(false);
    QzAdManager::sharedInstance().logProviderFailure();
    if (QzAdViewDelegate *host = delegate())
        host->adFailedToLoad();
}

bool NetworkAdView::openLandingPage()
{
    QzAdViewDelegate *host = delegate();
    if (!host || !bannerLoaded() || actionInProgress())
        return false;
    const QUrl landingUrl(m_client->banner().landingUrl);
    if (!AdLandingController::isOpenableLandingUrl(landingUrl)) {
        qWarning().noquote() << "Banner: a landing address of" << m_network.providerWord
                             << "was not opened (not https)";
        return false;
    }
    ViewController *presenter = host->adPresentingViewController();
    // Only FromHost needs a presenting screen; with HandOver the host shows the page itself and a
    // null presenter does no harm.
    if (m_network.presentation == Presentation::FromHost && !presenter)
        return false;

    m_landing = new AdLandingController(landingUrl);
    m_landingNavigation = AdLandingController::inNavigation(m_landing);
    connect(m_landing, &AdLandingController::doneTapped, this, &NetworkAdView::closeLandingPage);
    // Catches a page that goes away without Done, which would otherwise leave the action running
    // and the client paused.
    connect(m_landingNavigation, &QObject::destroyed, this, &NetworkAdView::landingPageClosed);
    // Set before the host is called, so a second click or a nested call to openLandingPage() is
    // turned away.
    setActionInProgress(true);
    // No banner changes under the user while the page is open.
    m_client->pause();
    host->adActionStart();
    if (m_network.presentation == Presentation::HandOver) {
        host->displayController(m_landingNavigation);
    } else {
        // Kept so that the same screen dismisses the page later, even if the host would by then
        // name another; it turns null if that screen is deleted.
        m_presenter = presenter;
        presenter->presentModalViewController(m_landingNavigation, true);
    }
    return true;
}

void NetworkAdView::closeLandingPage()
{
    NavigationController *navigation = m_landingNavigation;
    if (!navigation)
        return;
    QzAdViewDelegate *host = delegate();
    if (m_network.presentation == Presentation::HandOver) {
        if (host)
            host->dismissController(navigation);
    } else if (auto *presenter = qobject_cast<ViewController *>(m_presenter.data())) {
        presenter->dismissModalViewControllerAnimated(true);
    }
    // Finishes the action now instead of waiting for the navigation controller to be destroyed.
    landingPageClosed();
}

void NetworkAdView::landingPageClosed()
{
    // A call that finds no action running does nothing, so the host does not hear of a finish
    // without a start.
    if (!actionInProgress())
        return;
    setActionInProgress(false);
    m_client->resume();
    if (QzAdViewDelegate *host = delegate())
        host->adActionFinished();
}
