/*
 * Builds the settings menu from the stored settings and acts on its taps and switches. The
 * constructor maps the sub-screens' URLs and starts listening for theme changes; the destructor
 * undoes both. Each appearance runs rebuild, which makes fresh rows and connects each switch to
 * its handler. A tap goes through didSelectObject, which lets the base class act first and then
 * records usage, while a switch change goes straight to a handler that writes the setting. The URL
 * strings tie the parts together: a link row, its mapping and its usage value must all spell the
 * URL alike.
 */
#include "SettingsController.h"

#include "AppTableSubtitleItem.h"
#include "Classes/shell/ads/QzAdManager.h"
#include "Classes/shell/analytics/InAppTrackingController.h"
#include "Classes/shell/settings/Settings.h"
#include "Classes/shell/styles/GlobalStyleSheet.h"
#include "Classes/shell/styles/Themer.h"
#include "Classes/shell/sync/SettingsUpdater.h"
#include "Classes/shell/text/KolvoAdditions.h"
#include "SettingsDataSource.h"
#include "SettingsPages.h"
#include "platform/foundation/Localizer.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/app/AlertView.h"
#include "platform/ui/app/Pasteboard.h"
#include "platform/ui/controls/Switch.h"
#include "platform/ui/navigation/NavigationBar.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/navigation/Navigator.h"
#include "platform/ui/navigation/URLMap.h"
#include "platform/ui/tables/TableCaptionItem.h"
#include "platform/ui/tables/TableControlItem.h"
#include "platform/ui/tables/TableLinkItem.h"

#include <mutex>

using namespace Qt::StringLiterals;

const QString SettingsController::kURL = u"tt://settings"_s;

namespace {

const QString kSettingsEvent = u"Settings"_s;
const QString kClickedAttribute = u"Clicked"_s;
// Shared by both forms of the signature row, the usage table and the check in didSelectObject,
// which must agree.
const QString kSignatureURL = u"tt://settings/signature"_s;

// Returns a copy of the global style sheet. If none is set, or it is of another type, a default
// GlobalStyleSheet stands in, so callers need no null check.
GlobalStyleSheet settingsStyleSheet()
{
    if (auto sheet = std::dynamic_pointer_cast<GlobalStyleSheet>(StyleSheet::globalStyleSheet()))
        return *sheet;
    return GlobalStyleSheet();
}

// The link rows' URLs and the usage value of each.
const QList<std::pair<QString, QString>> &linkUsageValues()
{
    // The values are fixed texts, not the localized captions, so usage reads the same in every
    // language. The entry with an empty URL is a marker that usageValueForURL replaces with the
    // configured support address.
    static const QList<std::pair<QString, QString>> values = {
        {u"tt://settings/international_coverage"_s, u"Intl Coverage"_s},
        {u"tt://settings/local_dialing_code"_s, u"Local Number"_s},
        {u"tt://settings/vicina"_s, u"Vicina"_s},
        {kSignatureURL, u"Signature"_s},
        {u"tt://settings/sounds"_s, u"Sounds"_s},
        {u"tt://settings/themes"_s, u"Themes"_s},
        {u"tt://settings/change_password"_s, u"Change Password"_s},
        {u"tt://signUpSettings"_s, u"Profile Info"_s},
        {QString(), u"Support"_s}, // the support page, whose address is configured
        {u"tt://settings/legal"_s, u"Legal"_s},
        {u"tt://settings/about"_s, u"About"_s},
    };
    return values;
}

} // namespace

QString SettingsController::supportURL()
{
    return SettingsPages::supportPage().toString();
}

const QList<SettingsController::SubScreen> &SettingsController::subScreenPatterns()
{
    static const QList<SubScreen> patterns = {
        {u"tt://settings/sounds"_s, u"SoundsSettingsController"_s},
        {u"tt://settings/skin"_s, u"SkinSettingsController"_s},
        {u"tt://settings/legal"_s, u"LegalSettingsController"_s},
        {u"tt://settings/signature"_s, u"SignatureSettingsController"_s},
        {u"tt://settings/local_dialing_code"_s, u"LocalDialingCodeSettingsController"_s},
        {u"tt://settings/vicina"_s, u"VicinaSettingsController"_s},
        {u"tt://settings/apns_reliability"_s, u"PushNotificationReliabilityController"_s},
        {u"tt://settings/server"_s, u"ServerSettingsController"_s},
        {u"tt://settings/change_password"_s, u"ChangePasswordController"_s},
        {u"tt://settings/international_coverage"_s, u"InternationalCoverageController"_s},
        {u"tt://settings/about"_s, u"AboutController"_s},
        {u"tt://signUpMain"_s, u"SignUpMainController2"_s, true},
        {u"tt://signUpSettings"_s, u"SignUpSettingsController"_s},
        {u"tt://settings/themes"_s, u"ThemeSettingsController"_s},
    };
    return patterns;
}

QString SettingsController::usageValueForURL(const QString &url)
{
    // Without this check a row with no URL would count as "Support" whenever the configured
    // support address is empty too.
    if (url.isEmpty())
        return {};
    for (const auto &[linkURL, value] : linkUsageValues()) {
        if (linkURL.isEmpty() ? url == supportURL() : url == linkURL)
            return value;
    }
    return {};
}

SettingsController::SettingsController(QObject *parent)
    : TableViewController(TableView::Style::Grouped, parent)
{
    URLMap &map = Navigator::sharedInstance().urlMap();
    {
        // One lock covers the whole loop, so others who take it find either all of the menu's
        // patterns or none. The block ends the lock before the title and the observer are set up.
        std::lock_guard lock(map.lock());
        for (const SubScreen &screen : subScreenPatterns()) {
            if (screen.modal)
                map.fromModalViewController(this, screen.pattern, screen.className);
            else
                map.fromSharedViewController(this, screen.pattern, screen.className);
        }
    }
    setTitle(Localizer::localizedString(u"Settings"_s));
    setVariableHeightRows(true);
    // The callback holds a plain pointer to this menu, so the destructor has to remove the
    // observer.
    NotificationCenter::defaultCenter().addObserver(
        this, Themer::kThemeChangedNotification,
        [this](const Notification &) { themeDidChange(); });
}

SettingsController::~SettingsController()
{
    URLMap &map = Navigator::sharedInstance().urlMap();
    {
        std::lock_guard lock(map.lock());
        // Removal names this menu as the owner, which gives up its own holds and leaves those of
        // other owners.
        for (const SubScreen &screen : subScreenPatterns())
            map.removeURL(this, screen.pattern);
    }
    NotificationCenter::defaultCenter().removeObserver(this);
}

bool SettingsController::persistView(QVariantMap &state)
{
    Q_UNUSED(state)
    return false;
}

void SettingsController::viewWillAppear(bool animated)
{
    // The rows are made before the base class handles the appearance, so it already works with the
    // current settings.
    rebuild();
    TableViewController::viewWillAppear(animated);
}

// The switch gets its stored value when the row is made and is connected afterwards, so building a
// row does not call the action. With this menu as the receiver, Qt drops the connection when the
// menu is destroyed.
std::shared_ptr<TableControlItem>
SettingsController::switchRow(const QString &caption, bool on,
                              void (SettingsController::*action)(bool))
{
    auto item = TableControlItem::itemWithCaptionAndSwitch(caption, on);
    if (Switch *control = item->switchControl())
        connect(control, &Switch::valueChanged, this, action);
    return item;
}

void SettingsController::rebuild()
{
    const Settings &settings = Settings::sharedInstance();
    const QString clientName = settings.clientName();
    const QString number = settings.teravoxPhoneNumber();
    // Kept in a member because didSelectObject recognises the number row by this very object.
    // "N/A" is only for display; a tap reads the number from the settings again.
    m_numberItem = TableCaptionItem::itemWithText(
        number.isEmpty() ? u"N/A"_s : KolvoAdditions::stringAsPhoneNumber(number),
        Localizer::localizedFormat(u"Number"_s, {clientName}));

    // A stored pending signature, even a blank one, stands in for the confirmed one.
    const QString signature =
        settings.hasPendingSignature() ? settings.pendingSignature() : settings.signature();
    // Trimming only decides the kind of row. A pending signature of two spaces over a confirmed
    // "Regards" gives the plain link row, while " Regards " gives the subtitle row with its spaces
    // kept.
    TableItemPtr signatureRow;
    if (signature.trimmed().isEmpty())
        signatureRow =
            TableLinkItem::itemWithText(Localizer::localizedString(u"Signature"_s), kSignatureURL);
    else
        signatureRow = AppTableSubtitleItem::itemWithText(
            Localizer::localizedString(u"Signature"_s), signature, kSignatureURL);

    // The order here is the order on screen. A new link row also needs an entry in
    // linkUsageValues, or its taps go unrecorded, and a mapped pattern if it opens a sub-screen.
    const QList<TableItemPtr> rows = {
        m_numberItem,
        TableLinkItem::itemWithText(Localizer::localizedString(u"International Coverage"_s),
                                    u"tt://settings/international_coverage"_s),
        TableLinkItem::itemWithText(Localizer::localizedString(u"Local Number Support"_s),
                                    u"tt://settings/local_dialing_code"_s),
        switchRow(Localizer::localizedString(u"Show Preview"_s), settings.previewMode(),
                  &SettingsController::didChangePreviewMode),
        TableLinkItem::itemWithText(Localizer::localizedString(u"Vicina"_s),
                                    u"tt://settings/vicina"_s),
        signatureRow,
        TableLinkItem::itemWithText(Localizer::localizedString(u"Sounds"_s),
                                    u"tt://settings/sounds"_s),
        TableLinkItem::itemWithText(Localizer::localizedString(u"Themes"_s),
                                    u"tt://settings/themes"_s),
        switchRow(Localizer::localizedString(u"Hide Ads"_s), settings.hideAdsToggle(),
                  &SettingsController::didChangeAdsToggle),
        switchRow(Localizer::localizedString(u"Show Pictures"_s),
                  settings.showPicturesInHeaderView(),
                  &SettingsController::didChangeShowContactsInHeaderView),
        switchRow(Localizer::localizedString(u"Emoticons"_s), settings.showEmoticons(),
                  &SettingsController::didChangeShowEmoticons),
        TableLinkItem::itemWithText(Localizer::localizedString(u"Change Password"_s),
                                    u"tt://settings/change_password"_s),
        TableLinkItem::itemWithText(Localizer::localizedString(u"Profile Info"_s),
                                    u"tt://signUpSettings"_s),
        TableLinkItem::itemWithText(Localizer::localizedString(u"Support"_s), supportURL()),
        TableLinkItem::itemWithText(Localizer::localizedString(u"Legal"_s),
                                    u"tt://settings/legal"_s),
        TableLinkItem::itemWithText(Localizer::localizedFormat(u"About Client"_s, {clientName}),
                                    u"tt://settings/about"_s),
    };
    setDataSource(SettingsDataSource::dataSourceWithItems({rows}, {QString()}));
}

void SettingsController::didSelectObject(const TableItemPtr &object, const IndexPath &atIndexPath)
{
    TableViewController::didSelectObject(object, atIndexPath);
    // The null test matters before the first rebuild, when m_numberItem is null as well and would
    // equal a null object.
    if (object && object == m_numberItem) {
        // Recorded before the number is checked, so a tap on "N/A" counts too.
        trackClick(u"Zarnik Number"_s);
        const QString number = Settings::sharedInstance().teravoxPhoneNumber();
        // Without a number there is nothing to copy, and nothing to say so.
        if (number.isEmpty())
            return;
        const QString clientName = Settings::sharedInstance().clientName();
        auto *alert = new AlertView(
            QString(), Localizer::localizedFormat(u"Copied %@ number to Clipboard"_s, {clientName}),
            nullptr, Localizer::localizedString(u"OK"_s));
        alert->show();
        // The text goes through the same formatting as the row, so what is pasted matches what was
        // shown.
        copyToClipboard(KolvoAdditions::stringAsPhoneNumber(number));
        return;
    }
    // A subtitle row ends here whether or not it is the signature row, so it cannot reach the link
    // test below and be recorded twice. A null object fails both casts and records nothing.
    if (const auto *subtitle = dynamic_cast<const AppTableSubtitleItem *>(object.get())) {
        if (subtitle->URL() == kSignatureURL)
            trackClick(usageValueForURL(kSignatureURL));
        return;
    }
    if (const auto *link = dynamic_cast<const TableLinkItem *>(object.get())) {
        const QString value = usageValueForURL(link->URL());
        // A link without a usage value still opens through the base class but leaves no event.
        if (!value.isEmpty())
            trackClick(value);
    }
}

void SettingsController::trackClick(const QString &value)
{
    InAppTrackingController::sharedInstance().trackInAppStatsWithAttribute(
        kSettingsEvent, kClickedAttribute, value);
}

void SettingsController::didChangePreviewMode(bool on)
{
    // Stored before the updater is queued, so an upload that reads the settings finds the new
    // value.
    Settings::sharedInstance().setPreviewMode(on);
    SettingsUpdater::settingsUpdaterWithDb(nullptr)->addToQueue();
}

void SettingsController::didChangeAdsToggle(bool on)
{
    // Stored first, so the renewal below runs with the new choice in place.
    Settings::sharedInstance().setHideAdsToggle(on);
    // Banners exist only once the ad manager runs; before that there is nothing to renew.
    if (QzAdManager::exists())
        QzAdManager::sharedInstance().forceRenew();
}

// This switch and Emoticons record their usage here, because didSelectObject has no branch for
// switch rows. The value sent is "Photos", not the row's caption.
void SettingsController::didChangeShowContactsInHeaderView(bool on)
{
    trackClick(u"Photos"_s);
    Settings::sharedInstance().setShowPicturesInHeaderView(on);
}

void SettingsController::didChangeShowEmoticons(bool on)
{
    trackClick(u"Emoticons"_s);
    Settings::sharedInstance().setShowEmoticons(on);
}

void SettingsController::copyToClipboard(const QString &text)
{
    Pasteboard::setString(text);
}

void SettingsController::themeDidChange()
{
    // Read anew on each notification, so the tint comes from the style sheet that is global at
    // that moment. A menu outside a navigation controller has no bar to colour and changes
    // nothing.
    const QColor tint = settingsStyleSheet().navigationBarTintColor();
    if (NavigationController *navigation = navigationController())
        navigation->navigationBar()->setTintColor(tint);
}
