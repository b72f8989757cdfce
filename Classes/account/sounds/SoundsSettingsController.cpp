/*
 * Lets the user switch message sounds and vibration and pick the sound to play. The rows are built
 * from Settings and SoundLocker on each load; changes are written to Settings at once, and those
 * that need an upload set m_dirtyBit. Leaving the screen then queues a single upload, however many
 * changes were made.
 */
#include "SoundsSettingsController.h"

#include "Classes/account/SoundLocker.h"
#include "Classes/shell/analytics/InAppTrackingController.h"
#include "Classes/shell/settings/Settings.h"
#include "Classes/shell/sync/SettingsUpdater.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Localizer.h"
#include "platform/services/SoundPlayer.h"
#include "platform/ui/controls/Switch.h"
#include "platform/ui/tables/SectionedDataSource.h"
#include "platform/ui/tables/TableControlItem.h"
#include "platform/ui/tables/TableImageItem.h"

using namespace Qt::StringLiterals;

const QString SoundsSettingsController::kCheckmarkImage = u"bundle://Checkmark-32.png"_s;
const QString SoundsSettingsController::kNoCheckmarkImage = u"bundle://NoCheckmark-32.png"_s;
const QString SoundsSettingsController::kStoreSoundsURL = u"tt://store/sound"_s;

SoundsSettingsController::SoundsSettingsController()
    : TableViewController(TableView::Style::Grouped)
{
    setTitle(Localizer::localizedString(u"Sounds"_s));
}

void SoundsSettingsController::createModel()
{
    loadSounds();
}

void SoundsSettingsController::viewWillAppear(bool animated)
{
    // The list may have grown (an install) and the confirmed sound changed since the last time.
    loadSounds();
    TableViewController::viewWillAppear(animated);
}

void SoundsSettingsController::loadSounds()
{
    const Settings &settings = Settings::sharedInstance();

    QList<TableItemPtr> switches;
    // On other models the first section holds only Play Sound; no code here depends on row
    // positions within it.
    if (Device::current().model() == u"iPhone"_s) {
        auto vibrate = TableControlItem::itemWithCaptionAndSwitch(
            Localizer::localizedString(u"Vibrate"_s), settings.vibrate());
        // Each load makes new switches, so they have to be connected anew each time.
        connect(vibrate->switchControl(), &Switch::valueChanged, this,
                &SoundsSettingsController::didChangeVibration);
        switches << vibrate;
    }
    auto play = TableControlItem::itemWithCaptionAndSwitch(
        Localizer::localizedString(u"Play Sound"_s), settings.playSounds());
    connect(play->switchControl(), &Switch::valueChanged, this,
            &SoundsSettingsController::didChangeSilence);
    switches << play;

    const QList<TableItemPtr> store{
        TableImageItem::itemWithText(Localizer::localizedString(u"Get More Sounds"_s),
                                     u"bundle://sound-icon.png"_s, kStoreSoundsURL)};

    QList<TableItemPtr> sounds;
    // The check follows soundFile(), while a tap writes the pending sound, so a reload marks what
    // soundFile() returns by then, not necessarily the row last tapped. If no sound matches, no
    // row is checked.
    const QString current = settings.soundFile();
    for (const Sound &sound : SoundLocker::sharedInstance().sortedSoundArray()) {
        auto row = TableImageItem::itemWithText(
            sound.soundName, sound.soundFile == current ? kCheckmarkImage : kNoCheckmarkImage);
        // The row displays only the name, so it carries the file for didSelectObject to read back.
        row->setUserInfo(sound.soundFile);
        sounds << row;
    }

    // The order must match StoreSection and SoundsSection, which didSelectObject compares with the
    // selected row's section.
    m_sections = SectionedDataSource::dataSourceWithItems(
        {switches, store, sounds}, {Localizer::localizedString(u"When messages arrive"_s),
                                    QString(), Localizer::localizedString(u"Sounds"_s)});
    setDataSource(m_sections);
}

void SoundsSettingsController::didSelectObject(const TableItemPtr &object,
                                               const IndexPath &atIndexPath)
{
    if (atIndexPath.section == StoreSection) {
        // The row's address has already opened the store.
        InAppTrackingController::sharedInstance().trackInAppStatsWithAttribute(
            u"Get More"_s, u"Clicked"_s, u"Sounds"_s);
        return;
    }
    // Selections in the switches section end here; the switches report through their own signals.
    // The null test covers a selection made before any load.
    if (atIndexPath.section != SoundsSection || !m_sections)
        return;
    const QString file = object->userInfo().toString();
    // The list holds shared pointers, so changing the images changes the table's own rows, which
    // the refresh below then shows.
    checkOnly(m_sections->items().value(SoundsSection), object);
    SoundPlayer::sharedInstance().playSound(file);
    Settings::sharedInstance().setPendingSoundFile(file);
    // Tapping the sound that is already checked also counts as a change.
    m_dirtyBit = true;
    refresh();
}

void SoundsSettingsController::checkOnly(const QList<TableItemPtr> &rows,
                                         const TableItemPtr &chosen)
{
    // Compares the item itself, not its sound file: of two rows with the same file only the tapped
    // one is checked, whereas loadSounds would check both.
    for (const TableItemPtr &item : rows) {
        if (auto *row = dynamic_cast<TableImageItem *>(item.get()))
            row->setImageURL(item == chosen ? kCheckmarkImage : kNoCheckmarkImage);
    }
}

void SoundsSettingsController::didChangeSilence(bool on)
{
    Settings::sharedInstance().setPlaySounds(on);
    m_dirtyBit = true;
}

void SoundsSettingsController::didChangeVibration(bool on)
{
    // The server does not keep the vibrate flag: nothing to upload.
    Settings::sharedInstance().setVibrate(on);
}

void SoundsSettingsController::viewWillDisappear(bool animated)
{
    if (m_dirtyBit) {
        // Cleared as the upload is queued, so coming back and leaving again without a change
        // queues nothing.
        m_dirtyBit = false;
        SettingsUpdater::settingsUpdaterWithDb(nullptr)->addToQueue();
    }
    TableViewController::viewWillDisappear(animated);
}

bool SoundsSettingsController::persistView(QVariantMap &)
{
    return false;
}
