/*
 * Builds the settings rows afresh when the table reports a loaded model; load() itself only
 * announces a start and a finish. The source looks up its screen among its delegates, because the
 * switch reports changes to that screen, which stores them and triggers the next load. The switch
 * item outlives these rebuilds, while the unit rows are made new.
 */
#include "VicinaSettingsDataSource.h"

#include "VicinaSettingsController.h"

#include "Classes/shell/settings/Settings.h"
#include "platform/foundation/Localizer.h"
#include "platform/ui/controls/Switch.h"
#include "platform/ui/tables/TableControlItem.h"
#include "platform/ui/tables/TableImageItem.h"

using namespace Qt::StringLiterals;

namespace {

const QString kVicinaCheckmark = u"bundle://Checkmark-32.png"_s;
const QString kVicinaNoCheckmark = u"bundle://NoCheckmark-32.png"_s;

} // namespace

const QString VicinaSettingsDataSource::kMilesUnit = u"miles"_s;
const QString VicinaSettingsDataSource::kKilometersUnit = u"kilometers"_s;

VicinaSettingsDataSource::VicinaSettingsDataSource() = default;

VicinaSettingsDataSource::~VicinaSettingsDataSource() = default;

void VicinaSettingsDataSource::load(bool)
{
    didStartLoad();
    didFinishLoad();
}

VicinaSettingsController *VicinaSettingsDataSource::screen() const
{
    for (ModelDelegate *delegate : delegates()) {
        if (auto *screen = dynamic_cast<VicinaSettingsController *>(delegate))
            return screen;
    }
    return nullptr;
}

void VicinaSettingsDataSource::tableViewDidLoadModel(TableView *)
{
    VicinaSettingsController *owner = screen();
    if (!owner) {
        setItems({}, {});
        return;
    }
    Settings &settings = Settings::sharedInstance();
    const bool sharing = settings.shareMyLocation();
    // Connecting only when the row is made keeps one tap from being delivered several times after
    // repeated loads. With the screen as context object, Qt drops the connection when the screen
    // is destroyed.
    if (!m_switchItem) {
        m_switchItem = TableControlItem::itemWithCaptionAndSwitch(
            Localizer::localizedString(u"Share My Location"_s), sharing);
        QObject::connect(m_switchItem->switchControl(), &Switch::valueChanged, owner,
                         [owner](bool on) { owner->didChangeShareMyLocation(on); });
    }
    {
        // Blocked so that writing the stored value cannot come back as a user change and start
        // another rebuild. The inner scope ends the blocking right after.
        const QSignalBlocker silent(m_switchItem->switchControl());
        m_switchItem->switchControl()->setOn(sharing);
    }
    if (!sharing) {
        setItems({{m_switchItem}}, {QString()});
        return;
    }
    QString unit = settings.distanceUnitOfMeasure();
    // The default is stored as well as shown, so the setting and the ticked row agree.
    if (unit.isEmpty()) {
        unit = kMilesUnit;
        settings.setDistanceUnitOfMeasure(unit);
    }
    QList<TableItemPtr> units;
    // The labels are translated; the codes stored are not.
    const std::pair<QString, QString> choices[] = {
        {Localizer::localizedString(u"Miles"_s), kMilesUnit},
        {Localizer::localizedString(u"Kilometers"_s), kKilometersUnit},
    };
    // The stored unit is lowercased for the comparison, so "Miles" still ticks the "miles" row; an
    // unknown unit ticks neither.
    for (const auto &[label, code] : choices) {
        auto row = TableImageItem::itemWithText(label, unit.toLower() == code ? kVicinaCheckmark
                                                                              : kVicinaNoCheckmark);
        // The screen's didSelectObject() reads the code back from here.
        row->setUserInfo(code);
        units.append(row);
    }
    setItems({{m_switchItem}, units},
             {QString(), Localizer::localizedString(u"Unit of Measure"_s)});
}
