/*
 * Shows the features grid over the theme's background, with a banner below and at times an
 * interstitial on top. One table, featureItems, feeds both the grid and the usage values, and a
 * tapped item is looked up there again by its URL. loadView creates the views, while
 * layoutToBounds places them and is called again whenever the bounds or the banner may have
 * changed. Theme changes and banner renewals arrive as notifications; taps and the answer to the
 * location prompt arrive through delegate calls.
 */
#include "FeatureViewController.h"

#include "Classes/shell/ads/QzAdManager.h"
#include "platform/foundation/NotificationCenter.h"

#include "AppLauncherView.h"
#include "Classes/conversations/OnlineBuddies.h"
#include "Classes/shell/screens/BarToolbar.h"

#include "Classes/shell/analytics/InAppTrackingController.h"
#include "Classes/shell/location/GeoLocationController.h"
#include "Classes/shell/settings/Settings.h"
#include "Classes/shell/styles/GlobalStyleSheet.h"
#include "Classes/shell/styles/HiResImage.h"
#include "Classes/shell/styles/Themer.h"
#include "Classes/shell/text/KolvoAdditions.h"

#include "platform/foundation/Device.h"
#include "platform/foundation/Localizer.h"
#include "platform/ui/app/AlertView.h"
#include "platform/ui/media/URLImageView.h"
#include "platform/ui/navigation/BarButtonItem.h"
#include "platform/ui/navigation/NavigationBar.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/navigation/NavigationItem.h"
#include "platform/ui/navigation/Navigator.h"
#include "platform/ui/styles/StyleSheet.h"

#include <QDebug>

using namespace Qt::StringLiterals;

namespace {

constexpr int kColumns = 3;
// The bar's width includes the spacer of kComposeSpacing, so 66 - 12 leaves 54 for the compose
// button.
constexpr int kRightBarWidth = 66;
constexpr int kComposeSpacing = 12;

} // namespace

FeatureViewController::FeatureViewController(QObject *parent) : ViewController(parent)
{
    setTitle(u"Features"_s);
    navigationItem()->setBackBarButtonItem(new BarButtonItem(
        HiResImage::imageNamed(u"feature-button.png"_s), BarButtonItem::Style::Plain, this));
    // The handler captures this, so the destructor has to remove it before the controller is gone.
    NotificationCenter::defaultCenter().addObserver(
        this, Themer::kThemeChangedNotification,
        [this](const Notification &) { themeDidChange(); });
}

FeatureViewController::~FeatureViewController()
{
    // Given no name, this ends the theme and the banner renewal observers together.
    NotificationCenter::defaultCenter().removeObserver(this);
}

const QList<FeatureItem> &FeatureViewController::featureItems()
{
    // Built on the first call and kept, so the returned reference stays valid. The order is that
    // of the icons in the grid. The last value is the one tracked and may differ from the title:
    // "Tell-A-Friend" is tracked as "Tell A Friend".
    static const QList<FeatureItem> items = {
        {u"Online Buddies"_s, u"bundle://online-buddies"_s, kOnlineBuddiesItemURL,
         u"Online Buddies"_s},
        {u"Vicina"_s, u"bundle://vicina-feature"_s, kVicinaItemURL, u"Vicina"_s},
        {u"Chat Services"_s, u"bundle://chat-services"_s, u"tt://settings/chat_services"_s,
         u"Chat Services"_s},
        {u"Settings"_s, u"bundle://settings-feature"_s, u"tt://settings"_s, u"Settings"_s},
        {u"Upload Contacts"_s, u"bundle://upload-contacts"_s, u"tt://uploadContacts"_s,
         u"Upload Contacts"_s},
        {u"Tell-A-Friend"_s, u"bundle://tell-a-friend"_s, u"tt://tellAFriend"_s,
         u"Tell A Friend"_s},
        {u"Tarnel"_s, u"bundle://away-message"_s, u"tt://settings/away"_s, u"Tarnel"_s},
        {u"Store"_s, u"bundle://store-feature"_s, u"tt://store"_s, u"Store"_s},
        {u"Quiplet"_s, u"bundle://quiplet-feature"_s, u"tt://compose/quiplet"_s, u"Quiplet"_s},
    };
    return items;
}

QString FeatureViewController::featureImage(const QString &handle)
{
    if (Device::current().isPad())
        return u"%1-%2.png"_s.arg(handle, u"ipad"_s);
    return handle + u".png"_s;
}

// Compares whole URLs. An unknown URL gives an empty string, which launcherViewDidSelectItem takes
// as nothing to track.
QString FeatureViewController::usageValueForURL(const QString &URL)
{
    for (const FeatureItem &item : featureItems())
        if (item.URL == URL)
            return item.usageValue;
    return {};
}

void FeatureViewController::loadView()
{
    ViewController::loadView();
    QWidget *root = view();
    root->setAutoFillBackground(false);
    root->setAttribute(Qt::WA_TranslucentBackground);
    refreshTitleView();

    m_backgroundView = new URLImageView(root);
    m_backgroundView->setGeometry(root->rect());

    m_launcherView = new AppLauncherView(root);
    // A first size only; layoutToBounds at the end of loadView takes off the banner's share.
    m_launcherView->setGeometry(root->rect());
    QPalette palette = m_launcherView->palette();
    // The alpha is int(191.25) = 191, so the theme's background shows faintly through the white.
    palette.setColor(QPalette::Window, QColor(255, 255, 255, int(0.75 * 255)));
    m_launcherView->setPalette(palette);
    m_launcherView->setAutoFillBackground(true);
    m_launcherView->setDelegate(this);
    m_launcherView->setColumnCount(kColumns);
    // All items go on a single page: nine items in three columns make three full rows.
    QList<LauncherItemPtr> page;
    for (const FeatureItem &item : featureItems())
        page.append(LauncherItem::itemWithTitle(item.title, featureImage(item.imageHandle),
                                                item.URL, false));
    m_launcherView->setPages({page});
    m_launcherView->raise();

    BannerSlot::Style style;
    style.positionName = u"footer"_s;
    style.interval = 60.0;
    style.gradientFiller = false;
    style.overlay = false;
    style.usageEvent = u"Zarnik Feature"_s;
    // On a phone in landscape the banner stays below; the launcher keeps its height.
    style.mayShortenContent = [] {
        // True for a tablet in either orientation and for a phone in portrait; false only for a
        // phone in landscape.
        return Device::current().isPad() || !Device::isLandscape(Device::current().orientation());
    };
    // Should loadView run again, the old slot goes before a new one is made, so two never serve
    // the same screen.
    delete m_adSlot.data();
    // The callback ignores its argument, because layoutToBounds asks the slot for its current
    // reduction itself.
    m_adSlot = new BannerSlot(this, style, [this](bool) { layoutToBounds(); });
    m_adSlot->create();
    // Removed before it is added, so that a second loadView does not leave two observers and renew
    // the banner twice. The name keeps the theme observer from the constructor in place.
    NotificationCenter::defaultCenter().removeObserver(this, QzAdManager::kRenewNotification);
    NotificationCenter::defaultCenter().addObserver(this, QzAdManager::kRenewNotification,
                                                    [this](const Notification &) {
                                                        if (m_adSlot)
                                                            m_adSlot->renew();
                                                    });
    layoutToBounds();
}

void FeatureViewController::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    // Asked for on every appearance, since viewWillDisappear dismisses the one before.
    showInterstitial(Device::current().orientation());
}

void FeatureViewController::viewWillDisappear(bool animated)
{
    ViewController::viewWillDisappear(animated);
    if (m_adSlot)
        m_adSlot->hostWillDisappear();
    interstitialDismiss();
}

void FeatureViewController::showInterstitial(Orientation orientation)
{
    // The old interstitial goes first, whatever follows, so at most one exists. A rotation relies
    // on this when it asks for one in the new orientation.
    delete m_interstitial.data();
    if (!isViewLoaded())
        return;
    // The two functions read and write the list of names kept in Settings, so it outlasts this
    // screen. The result may be null, hence the check before connecting.
    m_interstitial = InterstitialView::showInterstitial(
        view(), orientation, [] { return Settings::sharedInstance().featureInterstitials(); },
        [](const QVariantList &names) {
            Settings::sharedInstance().setFeatureInterstitials(names);
        });
    // When the interstitial is dismissed on its own, the pointer is cleared so that layoutToBounds
    // no longer touches it.
    if (m_interstitial)
        connect(m_interstitial, &InterstitialView::dismissed, this,
                [this] { m_interstitial = nullptr; });
}

void FeatureViewController::interstitialDismiss()
{
    if (m_interstitial)
        m_interstitial->dismiss();
    // Cleared here as well as in the dismissed handler, so the pointer is null on return whenever
    // that signal arrives.
    m_interstitial = nullptr;
}

void FeatureViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    // Set here and not in loadView, so each appearance takes the theme's current picture.
    if (m_backgroundView)
        m_backgroundView->setImage(Themer::sharedInstance().backgroundImage());
    // The slot is told before the layout, so that layoutToBounds reads its reduction after it has
    // reacted.
    if (m_adSlot)
        m_adSlot->hostWillAppear();
    layoutToBounds();
    createRightNavigationItem();
}

void FeatureViewController::willAnimateRotationToInterfaceOrientation(Orientation orientation,
                                                                      double duration)
{
    ViewController::willAnimateRotationToInterfaceOrientation(orientation, duration);
    layoutToBounds();
    // The bar height is passed in when the item is built, so a rotation needs a new item.
    createRightNavigationItem();
    // Passes the orientation being turned to and does not ask the device for it.
    showInterstitial(orientation);
}

// Places everything from the view's present bounds, so it can be called at any time and any number
// of times; before the view is loaded it does nothing. The interstitial gets the full bounds,
// banner area included.
void FeatureViewController::layoutToBounds()
{
    if (!isViewLoaded())
        return;
    const QRect bounds = view()->rect();
    if (m_backgroundView)
        m_backgroundView->setGeometry(Themer::backgroundRectFromBounds(QRectF(bounds)).toRect());
    // With a view 480 high and a reduction of 50 the launcher becomes 430 high; without a slot it
    // fills the view.
    const int reduction = m_adSlot ? m_adSlot->contentReduction() : 0;
    if (m_launcherView)
        m_launcherView->setGeometry(bounds.adjusted(0, 0, 0, -reduction));
    if (m_adSlot)
        m_adSlot->layout(bounds, false);
    if (m_interstitial)
        m_interstitial->setGeometry(bounds);
}

// Makes a new title view from the current style sheet, so a theme change only has to call it
// again.
void FeatureViewController::refreshTitleView()
{
    navigationItem()->setTitleView(
        makeTitleIconView(GlobalStyleSheet::current()->navigationBarIcon()));
}

void FeatureViewController::createRightNavigationItem()
{
    // Without a navigation controller the style sheet's tint and the standard bar height stand in.
    NavigationController *navigation = navigationController();
    const QColor tint = navigation ? navigation->navigationBar()->tintColor()
                                   : GlobalStyleSheet::current()->navigationBarTintColor();
    const int barHeight =
        navigation ? navigation->navigationBar()->height() : NavigationBar::barHeight;

    // The old item is kept until the navigation item holds its successor, so the bar never refers
    // to a deleted one.
    BarButtonItem *previous = m_rightBarContainer;
    BarButtonItem *compose = nullptr;
    // The builder captures locals by reference and sets compose, so it must have run by the time
    // barItem returns.
    m_rightBarContainer =
        BarToolbar::barItem(kRightBarWidth, barHeight, tint, this, [&](BarButtonItem *container) {
            auto *space =
                BarButtonItem::systemItem(BarButtonItem::SystemItem::FixedSpace, container);
            space->setWidth(kComposeSpacing);
            compose = BarButtonItem::systemItem(BarButtonItem::SystemItem::Compose, container);
            connect(compose, &BarButtonItem::triggered, this,
                    &FeatureViewController::onComposeButton);
            return QList<BarButtonItem *>{space, compose};
        });
    m_composeButton = compose;
    navigationItem()->setRightBarButtonItem(m_rightBarContainer);
    // Deleted later and not at once, as this may be reached while an event of the old item is
    // still being handled.
    if (previous)
        previous->deleteLater();
}

void FeatureViewController::themeDidChange()
{
    const QColor tint = GlobalStyleSheet::current()->navigationBarTintColor();
    if (NavigationController *navigation = navigationController())
        navigation->navigationBar()->setTintColor(tint);
    // The toolbar inside the item got its tint when it was built, so it is recoloured apart from
    // the navigation bar. The cast skips a custom view of another kind.
    if (m_rightBarContainer)
        if (auto *toolbar = qobject_cast<Toolbar *>(m_rightBarContainer->customView()))
            toolbar->setTintColor(tint);
    refreshTitleView();
    if (m_backgroundView)
        m_backgroundView->setImage(Themer::sharedInstance().backgroundImage());
}

void FeatureViewController::onComposeButton()
{
    openUrl(kComposeURL);
}

void FeatureViewController::openUrl(const QString &URL)
{
    Navigator::sharedInstance().openURL(URL);
}

// The event and the attribute name are fixed; only the value tells the features apart.
void FeatureViewController::trackUsage(const QString &value)
{
    InAppTrackingController::sharedInstance().trackInAppStatsWithAttribute(kUsageEvent,
                                                                           u"Clicked"_s, value);
}

bool FeatureViewController::locationPermissionRefused()
{
    // Asked of the platform, not inferred from fixes: before the first fix arrives nothing has
    // been refused.
    return GeoLocationController::sharedInstance().locationManager().authorization() ==
           PositionSource::Authorization::Denied;
}

// Two items need more than opening their URL: Vicina checks the location settings first, and
// Online Buddies has an entry point of its own. The rest are opened by URL.
void FeatureViewController::launcherViewDidSelectItem(LauncherView *, const LauncherItemPtr &item)
{
    if (!item)
        return;
    const QString URL = item->URL();
    if (URL == kVicinaItemURL) {
        selectVicina();
    } else if (URL == kOnlineBuddiesItemURL) {
        trackUsage(usageValueForURL(URL));
        OnlineBuddies::open();
    } else {
        // An item missing from the table is still opened, only not tracked.
        const QString value = usageValueForURL(URL);
        if (!value.isEmpty())
            trackUsage(value);
        qInfo().noquote() << "URL:" << URL;
        openUrl(URL);
    }
}

void FeatureViewController::selectVicina()
{
    // Tracked before the checks, so a tap counts even when the user then answers "No".
    trackUsage(usageValueForURL(kVicinaItemURL));
    Settings &settings = Settings::sharedInstance();
    if (!settings.shareMyLocation()) {
        // Kept in a member so that the delegate call can tell this prompt from other alerts. The
        // method returns without waiting; the answer comes to alertViewDidDismissWithButtonIndex.
        m_vicinaPrompt = new AlertView(
            Localizer::localizedString(u"Enable Vicina Service"_s),
            Localizer::localizedString(u"Share your location with your friends?"_s), this,
            Localizer::localizedString(u"No"_s), {Localizer::localizedString(u"Yes"_s)});
        m_vicinaPrompt->show();
        return;
    }
    if (locationPermissionRefused()) {
        // The text is looked up and formatted with "iDevice" still in it, since that wording is
        // the localization key; the word is replaced in the result.
        const QString message = KolvoAdditions::stringByReplacingiDevice(Localizer::localizedFormat(
            u"Vicina requires Location Services.\nGo to your iDevice Location Services Settings "
            "and set %@ to ON."_s,
            {settings.clientName()}));
        // Has no delegate, as its single button needs no answer.
        auto *alert = new AlertView(Localizer::localizedString(u"Enable Location Services"_s),
                                    message, nullptr, Localizer::localizedString(u"OK"_s));
        alert->show();
    }
    openUrl(kVicinaComposeURL);
}

void FeatureViewController::alertViewDidDismissWithButtonIndex(AlertView *alertView,
                                                               int buttonIndex)
{
    if (alertView != m_vicinaPrompt)
        return;
    // Button 1 is "Yes", after "No" at 0. It opens the settings screen; the sharing setting itself
    // is not changed here.
    if (buttonIndex == 1)
        openUrl(kVicinaSettingsURL);
}

// Leaves the map untouched and answers false.
bool FeatureViewController::persistView(QVariantMap &)
{
    return false;
}

bool FeatureViewController::shouldAutorotateToInterfaceOrientation(Orientation orientation)
{
    // The framework's orientations: every one on a tablet, all but upside down on a phone.
    return Device::current().isPad() || orientation != Orientation::PortraitUpsideDown;
}
