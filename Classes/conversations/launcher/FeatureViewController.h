#pragma once

#include "AppLauncherView.h"

#include "platform/ui/app/AlertView.h"
#include "platform/ui/app/AlertViewDelegate.h"
#include "platform/ui/controls/LauncherViewDelegate.h"
#include "platform/ui/media/URLImageView.h"
#include "platform/ui/navigation/BarButtonItem.h"
#include "platform/ui/navigation/ViewController.h"

#include "Classes/conversations/BannerSlot.h"
#include "Classes/conversations/InterstitialView.h"
#include <QList>

#include "Classes/shell/ads/AdHostScreen.h"

#include <QPointer>
#include <QString>

// One icon of the features launcher: its title (shown as it stands), its image handle
// ("bundle://name", made a file name by FeatureViewController::featureImage), the URL it leads to
// and the value its usage event reports.
struct FeatureItem
{
    QString title;
    QString imageHandle;
    QString URL;
    QString usageValue;
};

// The features launcher at "tt://features": nine fixed icons, three a row on one page, over the
// theme's background, with a Compose button on the right of the navigation bar. Two items check
// first that their feature can be used: "vicina" (location sharing, then the location
// permission) and "online-buddies" (a ready outside chat service); the others open their URL.
// Every choice is reported as a usage event.
//
// The navigator makes the screen and owns it while it is on the stack; it is never saved with the
// navigation state. Main thread only.
class FeatureViewController : public ViewController,
                              public LauncherViewDelegate,
                              public AlertViewDelegate,
                              public AdHostScreen
{
    Q_OBJECT

public:
    static inline const QString kVicinaItemURL = QStringLiteral("vicina");
    static inline const QString kOnlineBuddiesItemURL = QStringLiteral("online-buddies");
    static inline const QString kVicinaComposeURL = QStringLiteral("tt://compose/vicina");
    static inline const QString kVicinaSettingsURL = QStringLiteral("tt://settings/vicina");
    static inline const QString kComposeURL = QStringLiteral("tt://compose/new");
    static inline const QString kUsageEvent = QStringLiteral("Zarnik Feature");

    explicit FeatureViewController(QObject *parent = nullptr);
    ~FeatureViewController() override;

    // The items in the order they are shown.
    static const QList<FeatureItem> &featureItems();
    // The image URL of a handle: "<handle>-ipad.png" on a tablet, "<handle>.png" otherwise.
    static QString featureImage(const QString &handle);
    // The usage value of an item URL; empty for a URL that is not an item's.
    static QString usageValueForURL(const QString &URL);

    AppLauncherView *launcherView() const { return m_launcherView; }
    URLImageView *backgroundView() const { return m_backgroundView; }
    // The banner slot ("footer") along the bottom and the interstitial on show.
    BannerSlot *adSlot() const { return m_adSlot; }
    InterstitialView *interstitial() const { return m_interstitial; }
    BarButtonItem *rightBarContainer() const { return m_rightBarContainer; }
    // The Compose button inside the right container.
    BarButtonItem *composeButton() const { return m_composeButton; }

    void onComposeButton();
    void themeDidChange();
    void openUrl(const QString &URL);

    void launcherViewDidSelectItem(LauncherView *launcher, const LauncherItemPtr &item) override;
    void alertViewDidDismissWithButtonIndex(AlertView *alertView, int buttonIndex) override;

    bool persistView(QVariantMap &state) override;
    bool shouldAutorotateToInterfaceOrientation(Orientation orientation) override;
    void willAnimateRotationToInterfaceOrientation(Orientation orientation,
                                                   double duration) override;

protected:
    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    void showInterstitial(Orientation orientation);
    void interstitialDismiss();
    void createRightNavigationItem();
    void layoutToBounds();
    void refreshTitleView();
    void selectVicina();
    static void trackUsage(const QString &value);
    // Whether the platform has refused the application the device's position.
    static bool locationPermissionRefused();

    QPointer<URLImageView> m_backgroundView;
    QPointer<AppLauncherView> m_launcherView;
    QPointer<BarButtonItem> m_rightBarContainer;
    QPointer<BarButtonItem> m_composeButton;
    QPointer<AlertView> m_vicinaPrompt;
    QPointer<BannerSlot> m_adSlot;
    QPointer<InterstitialView> m_interstitial;
};
