/*
 * Keeps one banner at the bottom of a host's view. create() asks the ad manager for a banner and
 * falls back to the platform's own, so at most one of the two is built. Load and failure events
 * from either run the relayout callback; the host is expected to answer with layout(), where
 * contentReduction() decides whether the banner stands inside the bottom edge or just below it.
 * The views are held through QPointer, so one that was deleted along with the host's view reads as
 * null.
 */
#include "BannerSlot.h"

#include "Classes/shell/ads/QzAdManager.h"
#include "Classes/shell/analytics/InAppTrackingController.h"
#include "Classes/shell/settings/Settings.h"

#include "platform/foundation/Bundle.h"
#include "platform/ui/app/Animation.h"
#include "platform/ui/app/Application.h"
#include "platform/ui/navigation/ViewController.h"
#include "platform/ui/styles/LinearGradientFillStyle.h"
#include "platform/ui/styles/StyledView.h"

#include <QLabel>

namespace {

constexpr double kBannerSlideSeconds = 0.2;

} // namespace

BannerSlot::BannerSlot(ViewController *host, Style style, std::function<void(bool)> relayout)
    : QObject(host), m_host(host), m_style(std::move(style)), m_relayout(std::move(relayout))
{}

BannerSlot::~BannerSlot()
{
    tearDown();
}

QWidget *BannerSlot::hostView() const
{
    // Null when the host is gone or its view is not loaded; create() then builds nothing.
    return m_host && m_host->isViewLoaded() ? m_host->view() : nullptr;
}

void BannerSlot::create()
{
    QWidget *view = hostView();
    // The isBuilt() test makes a repeated create() harmless to a banner already in place.
    if (!view || isBuilt() || !Settings::sharedInstance().adsEnabled())
        return;
    const QRect bounds = view->rect();
    QzAdView *banner = QzAdManager::sharedInstance().adViewWithParentFrame(
        bounds, Device::current().orientation(), this, m_style.positionName);
    // The platform banner comes without filler and overlay, hence the return before they are made.
    if (!banner) {
        createIAdBannerView();
        return;
    }
    banner->setAutoFillBackground(false);
    if (m_style.gradientFiller) {
        auto *filler = new StyledView(view);
        filler->setStyleChain(
            LinearGradientFillStyle::make(QColor(255, 255, 255, 255), QColor(216, 221, 231, 191)));
        m_adFiller = filler;
    } else {
        m_adFiller = new QWidget(view);
        m_adFiller->setAutoFillBackground(true);
        QPalette palette = m_adFiller->palette();
        palette.setColor(QPalette::Window, QColor(255, 255, 255, 64));
        m_adFiller->setPalette(palette);
    }
    // QRect::bottom() is the last row inside the rectangle: for a height of 480 it is 479, so the
    // strip starts at 480, just out of sight, until layout() moves it.
    m_adFiller->setGeometry(0, bounds.bottom() + 1, bounds.width(), kFillerHeight);
    m_adFiller->show();
    if (m_style.overlay) {
        m_adOverlay = new QLabel(view);
        m_adOverlay->setPixmap(QPixmap(Bundle::pathForResource(kOverlayImage)));
        m_adOverlay->adjustSize();
        // Clicks pass through the overlay to what lies beneath it.
        m_adOverlay->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_adOverlay->show();
    }
    // Qt hides a widget when it gets a new parent, so show() has to follow. raise() puts the
    // banner above the filler and overlay created before it.
    banner->setParent(view);
    banner->show();
    banner->raise();
    m_qzAdBanner = banner;
}

void BannerSlot::createIAdBannerView()
{
    QWidget *view = hostView();
    // On older systems the slot stays empty and isBuilt() stays false.
    if (!view || !adSystemVersionAtLeast(4))
        return;
    const auto size = PlatformAdBanner::contentSizeForOrientation(Device::current().orientation());
    auto *banner = new PlatformAdBanner(size, view);
    banner->move(0, view->rect().bottom() + 1);
    banner->setDelegate(this);
    banner->setPresentingViewController(m_host);
    banner->show();
    banner->raise();
    m_iAdBanner = banner;
}

void BannerSlot::tearDown()
{
    if (m_iAdBanner) {
        // Detached before deletion, so the dying banner cannot call back into the slot.
        m_iAdBanner->setDelegate(nullptr);
        delete m_iAdBanner.data();
    }
    if (m_qzAdBanner) {
        QzAdView *banner = m_qzAdBanner;
        // Cleared before the banner is handed back, so code that runs during the release finds no
        // banner in the slot.
        m_qzAdBanner = nullptr;
        // The manager may already be gone, for instance at shutdown; the slot then deletes the
        // banner itself.
        if (QzAdManager::exists())
            QzAdManager::sharedInstance().releaseAdView(banner);
        else
            delete banner;
    }
    // Deleting null does nothing and the QPointers clear themselves, so tearDown() can run again,
    // as it does from the destructor.
    delete m_adFiller.data();
    delete m_adOverlay.data();
}

void BannerSlot::renew()
{
    // Rebuilding now would take away the banner whose landing page is open.
    if ((m_iAdBanner && m_iAdBanner->isBannerViewActionInProgress()) ||
        (m_qzAdBanner && m_qzAdBanner->actionInProgress()))
        return;
    tearDown();
    create();
    if (m_qzAdBanner)
        m_qzAdBanner->rollOver();
    // Runs even if create() built nothing, so that the content can take back the height.
    if (m_relayout)
        m_relayout(false);
}

int BannerSlot::contentReduction() const
{
    // A style without this function lets the banner shorten the content.
    const bool mayShorten = !m_style.mayShortenContent || m_style.mayShortenContent();
    if (!mayShorten)
        return 0;
    if (m_qzAdBanner) {
        const int h =
            int(m_qzAdBanner->getBannerHeightForOrientation(Device::current().orientation()));
        // A banner that has not loaded takes no height, though its view exists.
        return m_qzAdBanner->bannerLoaded() ? h : 0;
    }
    if (m_iAdBanner && m_iAdBanner->isBannerLoaded())
        return m_iAdBanner->height();
    return 0;
}

void BannerSlot::layout(const QRect &bounds, bool animated)
{
    const int reduction = contentReduction();
    if (m_qzAdBanner) {
        m_qzAdBanner->setOrientation(Device::current().orientation());
        const int h =
            int(m_qzAdBanner->getBannerHeightForOrientation(Device::current().orientation()));
        // With bounds from 0 to 479 and a height of 50, a shown banner starts at 430 and ends on
        // the last row; otherwise it starts at 480, out of sight. The latter also holds for a
        // loaded banner that may not shorten the content.
        const int y = reduction > 0 ? bounds.bottom() + 1 - h : bounds.bottom() + 1;
        // Centred on the view's middle.
        const QRect frame(bounds.left() + (bounds.width() - m_qzAdBanner->width()) / 2, y,
                          m_qzAdBanner->width(), h);
        if (animated && adSystemVersionAtLeast(4) && m_qzAdBanner->shouldAnimate())
            Animation::moveFrame(m_qzAdBanner, frame, kBannerSlideSeconds);
        else
            Animation::setFrame(m_qzAdBanner, frame);
        // The filler jumps to the final place at once, even while the banner slides, and spans the
        // full width, so it also fills the sides of a narrower banner.
        if (m_adFiller)
            m_adFiller->setGeometry(0, frame.top(), bounds.width(), h);
        // Subtracting the overlay's own middle turns the shared centre point into its top left
        // corner.
        if (m_adOverlay)
            m_adOverlay->move(frame.center() - m_adOverlay->rect().center());
        return;
    }
    if (m_iAdBanner) {
        // Set before height() is read, so a size change for the orientation is already counted in
        // the frame.
        m_iAdBanner->setCurrentContentSizeIdentifier(
            PlatformAdBanner::contentSizeForOrientation(Device::current().orientation()));
        const int bh = m_iAdBanner->height();
        const int y = reduction > 0 ? bounds.bottom() + 1 - bh : bounds.bottom() + 1;
        const QRect frame(bounds.left(), y, m_iAdBanner->width(), bh);
        if (animated && adSystemVersionAtLeast(4))
            Animation::moveFrame(m_iAdBanner, frame, kBannerSlideSeconds);
        else
            Animation::setFrame(m_iAdBanner, frame);
    }
}

void BannerSlot::hostWillAppear()
{
    // Only the ad manager's banner is given an interval and rolled over here; the platform banner
    // is left alone.
    if (m_qzAdBanner) {
        m_qzAdBanner->setInterval(m_style.interval);
        m_qzAdBanner->rollOver();
    }
}

void BannerSlot::hostWillDisappear()
{
    if (m_qzAdBanner)
        m_qzAdBanner->stopTimer();
}

void BannerSlot::hostWillRotate(Device::Orientation orientation)
{
    // Passes on the coming orientation only; the frame is corrected by the next layout().
    if (m_qzAdBanner)
        m_qzAdBanner->setOrientation(orientation);
}

void BannerSlot::adDidLoad()
{
    if (m_relayout)
        m_relayout(true);
}

void BannerSlot::adFailedToLoad()
{
    // A failure needs a new layout too: if no banner is loaded any more, the content gets its
    // height back.
    if (m_relayout)
        m_relayout(true);
}

void BannerSlot::adActionStart()
{
    // Paired with startStatusCheck() in adActionFinished(); a start without a finish would leave
    // the checks stopped.
    QzAdManager::sharedInstance().cancelStatusCheck();
}

void BannerSlot::adActionFinished()
{
    // The host's callback finishes before the checks start again.
    if (m_style.actionFinished)
        m_style.actionFinished();
    QzAdManager::sharedInstance().startStatusCheck();
}

void BannerSlot::displayController(ViewController *controller)
{
    if (m_host)
        m_host->presentModalViewController(controller, true);
}

void BannerSlot::dismissController(ViewController *)
{
    if (m_host)
        m_host->dismissModalViewControllerAnimated(true);
}

ViewController *BannerSlot::adPresentingViewController()
{
    return m_host;
}

void BannerSlot::bannerViewDidLoadAd(PlatformAdBanner *)
{
    if (m_relayout)
        m_relayout(true);
    QzAdManager::sharedInstance().logProviderSuccess();
}

void BannerSlot::bannerViewDidFailToReceiveAd(PlatformAdBanner *, const QString &)
{
    if (m_relayout)
        m_relayout(true);
    QzAdManager::sharedInstance().logProviderFailure();
}

bool BannerSlot::bannerViewActionShouldBegin(PlatformAdBanner *, bool)
{
    // An empty event name means the tap is not recorded; the landing page opens either way, as
    // true is returned.
    if (!m_style.usageEvent.isEmpty())
        InAppTrackingController::sharedInstance().trackInAppStatsWithAttribute(
            m_style.usageEvent, QStringLiteral("Clicked"), QStringLiteral("Mobile Ad"));
    QzAdManager::sharedInstance().cancelStatusCheck();
    return true;
}

void BannerSlot::bannerViewActionDidFinish(PlatformAdBanner *)
{
    if (m_style.actionFinished)
        m_style.actionFinished();
    QzAdManager::sharedInstance().startStatusCheck();
}
