#pragma once

#include "QzAdView.h"

#include "platform/services/BannerClient.h"

#include "AdLandingController.h"

#include "platform/ui/navigation/NavigationController.h"

#include <QPointer>
#include <QUrl>

class AdNetworkSdk;
class BannerPictureView;

// What the three network banner views share: a 320 x 50 banner of one network (a BannerClient
// over the network's configured endpoint, sending its SDK's values), placed just below the
// host's visible area until the host moves it; its loads and failures go to the ad manager and
// the host, and a click on a shown banner opens its landing page in the application's web screen,
// modally, while the host hears that an ad action runs.
//
// A landing address that is neither https nor (with SSL off) plain http to this machine is not
// opened. Main thread only.
class NetworkAdView : public QzAdView
{
    Q_OBJECT

public:
    static constexpr int kBannerWidth = 320;
    static constexpr int kBannerHeight = 50;

    // How the landing page reaches the screen: handed to the host (displayController: and
    // dismissController:), or presented by the view from the host's screen.
    enum class Presentation { HandOver, FromHost };

    struct Network
    {
        QString providerWord;
        AdNetworkSdk *sdk = nullptr;
        // Seconds between the network's banners.
        double refreshInterval = 30.0;
        Presentation presentation = Presentation::HandOver;
        // Every banner that loads or fails hides the status bar's network activity.
        bool hidesNetworkActivity = false;
    };

    NetworkAdView(const Network &network, const QRect &parentFrame, Orientation orientation,
                  QzAdViewDelegate *delegate, const QString &positionName,
                  QWidget *parent = nullptr);
    ~NetworkAdView() override;

    void rollOver() override;
    void stopTimer() override;
    double getBannerHeightForOrientation(Orientation orientation) const override;
    QWidget *getBanner() const override;
    bool shouldAnimate() const override { return false; }
    QString providerWord() const override { return m_network.providerWord; }

    BannerClient *bannerClient() const { return m_client; }
    // The landing page while it is open.
    AdLandingController *landingPage() const { return m_landing; }
    // What a click on the shown banner does; false when nothing opened (no banner, an address
    // that may not be opened, a page already open, no host to show it).
    bool openLandingPage();

private:
    void bannerDidLoad(const BannerClient::Banner &banner);
    void bannerDidFail();
    void closeLandingPage();
    void landingPageClosed();

    const Network m_network;
    BannerClient *m_client = nullptr;
    BannerPictureView *m_picture = nullptr;
    QPointer<AdLandingController> m_landing;
    QPointer<NavigationController> m_landingNavigation;
    QPointer<QObject> m_presenter;
};
