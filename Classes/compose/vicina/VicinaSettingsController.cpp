/*
 * Writes the sharing switch and the distance unit to the settings as the user taps them, then has
 * the data source rebuild its rows from those settings. An accepted change also sets m_dirtyBit.
 * When the view disappears, saveVicina() brings location tracking in line with the setting and, if
 * the bit is set, queues the network work once.
 */
#include "VicinaSettingsController.h"

#include "VicinaSettingsDataSource.h"

#include "Classes/engine/Retriever.h"
#include "Classes/shell/location/GeoLocationController.h"
#include "Classes/shell/location/QZLocationMgr.h"
#include "Classes/shell/settings/Settings.h"
#include "Classes/shell/sync/SettingsUpdater.h"
#include "Classes/shell/text/KolvoAdditions.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Localizer.h"
#include "platform/services/PositionSource.h"
#include "platform/ui/app/AlertView.h"
#include "platform/ui/controls/Switch.h"
#include "platform/ui/tables/TableControlItem.h"
#include "platform/ui/tables/TableImageItem.h"

#include <QLocale>

using namespace Qt::StringLiterals;

VicinaSettingsController::VicinaSettingsController()
    : TableViewController(TableView::Style::Grouped)
{
    setTitle(Localizer::localizedString(u"Vicina"_s));
}

VicinaSettingsController::~VicinaSettingsController() = default;

std::shared_ptr<VicinaSettingsDataSource> VicinaSettingsController::vicinaDataSource() const
{
    // Null until createModel() has set a source of this type.
    return std::dynamic_pointer_cast<VicinaSettingsDataSource>(dataSource());
}

void VicinaSettingsController::createModel()
{
    setDataSource(std::make_shared<VicinaSettingsDataSource>());
}

void VicinaSettingsController::viewWillAppear(bool animated)
{
    TableViewController::viewWillAppear(animated);
    // The rows come from the settings, so a change made while the screen was hidden shows up here.
    refreshModel();
    layoutViews();
}

void VicinaSettingsController::viewWillDisappear(bool animated)
{
    TableViewController::viewWillDisappear(animated);
    saveVicina();
}

void VicinaSettingsController::refreshModel()
{
    if (auto source = dataSource())
        source->load(false);
}

void VicinaSettingsController::layoutViews()
{
    layoutTable();
}

bool VicinaSettingsController::locationRefused()
{
    // Denied alone counts as a refusal; with any other authorization state the switch may go on.
    return GeoLocationController::sharedInstance().locationManager().authorization() ==
           PositionSource::Authorization::Denied;
}

void VicinaSettingsController::showLocationRefusedAlert()
{
    const QString message = KolvoAdditions::stringByReplacingiDevice(Localizer::localizedFormat(
        u"Vicina requires Location Services.\nGo to your iDevice Location Services Settings "
        "and set %@ to ON."_s,
        {Settings::sharedInstance().clientName()}));
    auto *alert = new AlertView(Localizer::localizedString(u"Enable Location Services"_s), message,
                                nullptr, Localizer::localizedString(u"OK"_s));
    alert->show();
}

void VicinaSettingsController::didChangeShareMyLocation(bool on)
{
    if (on && locationRefused()) {
        // Sharing a position the platform will not give is no sharing: the switch goes back.
        showLocationRefusedAlert();
        // Nothing has been stored yet, so the rebuild reads the old value and puts the switch back
        // to it. The dirty bit stays as it was.
        refreshModel();
        return;
    }
    // Stored before refreshModel(), which reads this setting to decide whether the unit rows
    // appear.
    Settings::sharedInstance().setShareMyLocation(on);
    if (on) {
        auto *alert = new AlertView(Localizer::localizedString(u"Welcome to Vicina!"_s),
                                    Localizer::localizedString(u"vicina_intro"_s), nullptr,
                                    Localizer::localizedString(u"OK"_s));
        alert->show();
    }
    m_dirtyBit = true;
    refreshModel();
    layoutViews();
}

void VicinaSettingsController::didSelectObject(const TableItemPtr &object,
                                               const IndexPath &atIndexPath)
{
    TableViewController::didSelectObject(object, atIndexPath);
    // Section 0 holds the switch; section 1, the units, exists only while sharing is on.
    if (atIndexPath.section != 1)
        return;
    // The unit is taken from the row's user info, not its translated label, and a value other than
    // the two known codes is not stored.
    if (std::dynamic_pointer_cast<TableImageItem>(object)) {
        const QString unit = object->userInfo().toString();
        if (unit == VicinaSettingsDataSource::kMilesUnit ||
            unit == VicinaSettingsDataSource::kKilometersUnit)
            Settings::sharedInstance().setDistanceUnitOfMeasure(unit);
    }
    // Any tap on the units counts as a change, the ticked one too.
    tableView()->reloadData();
    refreshModel();
    layoutViews();
    m_dirtyBit = true;
}

void VicinaSettingsController::saveVicina()
{
    Settings &settings = Settings::sharedInstance();
    // Done before the dirty check, so tracking follows the setting even when nothing was changed
    // on this visit.
    QZLocationMgr::sharedInstance().trackLocation(settings.shareMyLocation());
    if (!m_dirtyBit)
        return;
    // Cleared before the work is queued, so a second call without a new change uploads nothing.
    m_dirtyBit = false;
    SettingsUpdater::settingsUpdaterWithDb(nullptr)->addToQueue();
    if (settings.shareMyLocation()) {
        // The C locale keeps the stored text independent of the user's language: the fifth of
        // March starts with 03/05, followed by the year.
        settings.setGeoTermsAcceptDate(
            QLocale::c().toString(Clock::current().now().toLocalTime().date(), u"MM/d/yyyy"_s));
        Retriever::retriever()->addToQueue();
    }
}

bool VicinaSettingsController::persistView(QVariantMap &)
{
    // The state map is left untouched, as what the screen shows is read from the settings.
    return false;
}
