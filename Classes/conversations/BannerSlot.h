#pragma once

#include "Classes/shell/ads/PlatformAdBanner.h"
#include "Classes/shell/ads/QzAdView.h"
#include "Classes/shell/ads/QzAdViewDelegate.h"

#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>

#include <QLabel>
class ViewController;

// The banner slot along the bottom of the inbox or the features launcher: the banner the ad
// manager hands out (or, when it has none, the platform's own banner), a 50-point filler strip
// behind it and, for the inbox, the "banner-bg.png" overlay. The slot tells its host how much of
// the view the content gives up (the banner's height while a banner has loaded, 0 otherwise) and
// places the banner in the freed strip, or just below the visible area while nothing has loaded.
//
// The host calls create() when its view is ready, layout() from its own layout, the appearance
// hooks, and tearDown() when its view goes. The slot answers the banners' events: a load or a
// failure lays the host out again; a landing page stops the ad manager's checks until it closes.
//
// Main thread only.
class BannerSlot : public QObject, public QzAdViewDelegate, public PlatformAdBannerDelegate
{
    Q_OBJECT

public:
    static constexpr int kFillerHeight = 50;
    static inline const QString kOverlayImage = QStringLiteral("banner-bg.png");

    struct Style
    {
        QString positionName;
        // What the host passes through setInterval: when it appears.
        double interval = 30.0;
        // A white-to-blue gradient strip (the inbox) or white at 25 % (the launcher).
        bool gradientFiller = true;
        bool overlay = false;
        // The usage event recorded when the platform banner's landing page opens.
        QString usageEvent;
        // Whether a loaded banner may shorten the content now (the launcher keeps its height in
        // landscape on a phone).
        std::function<bool()> mayShortenContent;
        // Runs after a landing page closed (the thread resets its unread count).
        std::function<void()> actionFinished;
    };

    // `relayout(animated)` lays the host out again (the host then calls layout()).
    BannerSlot(ViewController *host, Style style, std::function<void(bool animated)> relayout);
    ~BannerSlot() override;

    // Builds the slot (nothing while ads are hidden) in the host's view.
    void create();
    // Rebuilds it, unless a landing page is open.
    void renew();
    // Gives the banner back and removes the slot's views.
    void tearDown();
    bool isBuilt() const { return m_qzAdBanner || m_iAdBanner; }

    // The height the content gives up now.
    int contentReduction() const;
    // Places the banner, the filler and the overlay for the host's bounds.
    void layout(const QRect &bounds, bool animated);

    void hostWillAppear();
    void hostWillDisappear();
    void hostWillRotate(Device::Orientation orientation);

    QzAdView *qzAdBanner() const { return m_qzAdBanner; }
    PlatformAdBanner *iAdBanner() const { return m_iAdBanner; }
    QWidget *adFiller() const { return m_adFiller; }
    QLabel *adOverlay() const { return m_adOverlay; }

    // QzAdViewDelegate
    void adDidLoad() override;
    void adFailedToLoad() override;
    void adActionStart() override;
    void adActionFinished() override;
    void displayController(ViewController *controller) override;
    void dismissController(ViewController *controller) override;
    ViewController *adPresentingViewController() override;

    // PlatformAdBannerDelegate
    void bannerViewDidLoadAd(PlatformAdBanner *banner) override;
    void bannerViewDidFailToReceiveAd(PlatformAdBanner *banner, const QString &error) override;
    bool bannerViewActionShouldBegin(PlatformAdBanner *banner, bool willLeaveApplication) override;
    void bannerViewActionDidFinish(PlatformAdBanner *banner) override;

private:
    void createIAdBannerView();
    QWidget *hostView() const;

    QPointer<ViewController> m_host;
    Style m_style;
    std::function<void(bool)> m_relayout;
    QPointer<QzAdView> m_qzAdBanner;
    QPointer<PlatformAdBanner> m_iAdBanner;
    QPointer<QWidget> m_adFiller;
    QPointer<QLabel> m_adOverlay;
};
