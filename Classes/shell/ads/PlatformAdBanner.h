#pragma once

#include "platform/foundation/Device.h"
#include "platform/services/BannerClient.h"
#include "platform/ui/app/DelegateLifetime.h"

#include "AdLandingController.h"

#include "platform/ui/navigation/NavigationController.h"

#include <QPointer>
#include <QSize>
#include <QWidget>

class BannerPictureView;
class PlatformAdBanner;
class ViewController;

// What a host hears from the platform's own banner.
class PlatformAdBannerDelegate : public DelegateLifetime
{
public:
    virtual void bannerViewDidLoadAd(PlatformAdBanner *banner) { (void)banner; }
    virtual void bannerViewDidFailToReceiveAd(PlatformAdBanner *banner, const QString &error)
    {
        (void)banner;
        (void)error;
    }
    // Answers whether the landing page may open.
    virtual bool bannerViewActionShouldBegin(PlatformAdBanner *banner, bool willLeaveApplication)
    {
        (void)banner;
        (void)willLeaveApplication;
        return true;
    }
    virtual void bannerViewActionDidFinish(PlatformAdBanner *banner) { (void)banner; }
};

// The platform's own banner ("iad"), which a host shows itself when the ad manager has no network
// banner for it: one banner from the platform's ad endpoint (a BannerClient, refreshed every
// 30 s) in the content size of the orientation, 320 x 50 in portrait and 480 x 32 in landscape.
// A click on a shown banner opens its landing page in the application's web screen, modally from
// the presenting screen, when the delegate lets it begin. A landing address that is neither https
// nor (with SSL off) plain http to this machine is not opened. Main thread only.
class PlatformAdBanner : public QWidget
{
    Q_OBJECT

public:
    enum class ContentSize { Portrait, Landscape };
    static inline const QString kProviderWord = QStringLiteral("iad");
    static constexpr double kRefreshInterval = 30.0;

    explicit PlatformAdBanner(ContentSize size, QWidget *parent = nullptr);
    ~PlatformAdBanner() override;

    static QSize sizeFromContentSizeIdentifier(ContentSize size);
    static ContentSize contentSizeForOrientation(Device::Orientation orientation);

    ContentSize currentContentSizeIdentifier() const { return m_contentSize; }
    void setCurrentContentSizeIdentifier(ContentSize size);

    PlatformAdBannerDelegate *delegate() const;
    void setDelegate(PlatformAdBannerDelegate *delegate);
    // The screen its landing pages are presented from.
    void setPresentingViewController(ViewController *controller) { m_presenter = controller; }

    bool isBannerLoaded() const { return m_loaded; }
    bool isBannerViewActionInProgress() const { return m_actionInProgress; }

    BannerClient *bannerClient() const { return m_client; }
    QWidget *pictureView() const;
    AdLandingController *landingPage() const { return m_landing; }
    // What a click on the shown banner does; false when nothing opened.
    bool openLandingPage();

private:
    void closeLandingPage();
    void landingPageClosed();

    ContentSize m_contentSize;
    BannerClient *m_client = nullptr;
    BannerPictureView *m_picture = nullptr;
    PlatformAdBannerDelegate *m_delegate = nullptr;
    std::weak_ptr<void> m_delegateLifetime;
    QPointer<QObject> m_presenter;
    QPointer<AdLandingController> m_landing;
    QPointer<NavigationController> m_landingNavigation;
    bool m_loaded = false;
    bool m_actionInProgress = false;
};
