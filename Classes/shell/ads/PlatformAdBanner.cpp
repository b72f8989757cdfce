/*
 * Keeps a picture view filled from a BannerClient and turns a click into a modal landing page. The
 * client's loaded and failed signals set the picture and m_loaded and are passed on to the host;
 * openLandingPage needs m_loaded and a presenting screen, then pauses the client. Both ways for
 * the page to close end in landingPageClosed, which resumes the client and tells the host.
 */
#include "PlatformAdBanner.h"

#include "AdLandingController.h"
#include "BannerPictureView.h"

#include "Classes/shell/settings/Configuration.h"

#include "platform/ui/navigation/NavigationController.h"

#include <QDebug>

PlatformAdBanner::PlatformAdBanner(ContentSize size, QWidget *parent)
    : QWidget(parent), m_contentSize(size)
{
    m_client = new BannerClient(Configuration::adBannerUrl(kProviderWord), nullptr, this);
    m_client->setRefreshInterval(kRefreshInterval);
    m_picture = new BannerPictureView(this);
    resize(sizeFromContentSizeIdentifier(size));
    m_picture->setGeometry(rect());
    connect(m_picture, &BannerPictureView::clicked, this, [this] { openLandingPage(); });
    connect(m_client, &BannerClient::bannerLoaded, this, [this](const BannerClient::Banner &b) {
        m_picture->setPicture(b.picture);
        m_loaded = true;
        if (PlatformAdBannerDelegate *host = delegate())
            host->bannerViewDidLoadAd(this);
    });
    // A failed load takes away the previous picture too, and a click after it opens nothing until
    // the next banner loads.
    connect(m_client, &BannerClient::bannerFailed, this, [this](const QString &reason) {
        m_picture->setPicture(QImage());
        m_loaded = false;
        if (PlatformAdBannerDelegate *host = delegate())
            host->bannerViewDidFailToReceiveAd(this, reason);
    });
    m_client->start();
}

PlatformAdBanner::~PlatformAdBanner()
{
    // The landing screens are created without a parent and can outlive the banner, so their
    // signals are cut off before its members go.
    m_client->cancel();
    if (m_landingNavigation)
        disconnect(m_landingNavigation, nullptr, this, nullptr);
    if (m_landing)
        disconnect(m_landing, nullptr, this, nullptr);
}

QSize PlatformAdBanner::sizeFromContentSizeIdentifier(ContentSize size)
{
    return size == ContentSize::Landscape ? QSize(480, 32) : QSize(320, 50);
}

PlatformAdBanner::ContentSize
PlatformAdBanner::contentSizeForOrientation(Device::Orientation orientation)
{
    return Device::isLandscape(orientation) ? ContentSize::Landscape : ContentSize::Portrait;
}

void PlatformAdBanner::setCurrentContentSizeIdentifier(ContentSize size)
{
    m_contentSize = size;
    resize(sizeFromContentSizeIdentifier(size));
    m_picture->setGeometry(rect());
}

PlatformAdBannerDelegate *PlatformAdBanner::delegate() const
{
    // The raw pointer is handed out only while the host's lifetime token lives, so a host that has
    // been destroyed reads as null.
    return m_delegateLifetime.expired() ? nullptr : m_delegate;
}

void PlatformAdBanner::setDelegate(PlatformAdBannerDelegate *delegate)
{
    m_delegate = delegate;
    m_delegateLifetime = delegate ? delegate->lifetimeToken() : std::weak_ptr<void>();
}

QWidget *PlatformAdBanner::pictureView() const
{
    return m_picture;
}

bool PlatformAdBanner::openLandingPage()
{
    auto *presenter = qobject_cast<ViewController *>(m_presenter.data());
    if (!m_loaded || m_actionInProgress || !presenter)
        return false;
    const QUrl landingUrl(m_client->banner().landingUrl);
    if (!AdLandingController::isOpenableLandingUrl(landingUrl)) {
        qWarning().noquote() << "Banner: a landing address of the platform banner was not opened"
                                " (not https)";
        return false;
    }
    // The host is asked last, so it hears of a landing page only when the address and the
    // presenter allow one; with no host the page opens.
    PlatformAdBannerDelegate *host = delegate();
    if (host && !host->bannerViewActionShouldBegin(this, false))
        return false;
    m_landing = new AdLandingController(landingUrl);
    m_landingNavigation = AdLandingController::inNavigation(m_landing);
    connect(m_landing, &AdLandingController::doneTapped, this, &PlatformAdBanner::closeLandingPage);
    // Covers a page that goes away without a tap on Done.
    connect(m_landingNavigation, &QObject::destroyed, this, &PlatformAdBanner::landingPageClosed);
    m_actionInProgress = true;
    m_client->pause();
    presenter->presentModalViewController(m_landingNavigation, true);
    return true;
}

void PlatformAdBanner::closeLandingPage()
{
    if (auto *presenter = qobject_cast<ViewController *>(m_presenter.data()))
        presenter->dismissModalViewControllerAnimated(true);
    landingPageClosed();
}

void PlatformAdBanner::landingPageClosed()
{
    // After Done this can run twice, from closeLandingPage and again when the navigation
    // controller is destroyed; the flag lets only the first call resume the client and tell the
    // host.
    if (!m_actionInProgress)
        return;
    m_actionInProgress = false;
    m_client->resume();
    if (PlatformAdBannerDelegate *host = delegate())
        host->bannerViewActionDidFinish(this);
}
