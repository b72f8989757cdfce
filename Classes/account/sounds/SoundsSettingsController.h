#pragma once

// TableViewController.h uses the search display and its bar inline.
#include "platform/ui/tables/SearchBar.h"
#include "platform/ui/tables/SearchDisplayController.h"
#include "platform/ui/tables/TableViewController.h"

#include <memory>

class SectionedDataSource;

// The "Sounds" settings screen: the vibrate and play-sound switches, the store's sound packs, and
// every sound of the sound list with a check mark on the sound the server confirmed
// (`Settings::soundFile`). Choosing a sound plays it and makes it the pending sound; the settings
// upload queued when the screen goes sends it (and the play-sound flag) to the server.
//
// The check mark moves to the chosen row at once, but the rows are rebuilt from the confirmed
// sound each time the screen appears: until the server's reply confirms the choice, a screen
// opened again shows the previous sound checked.
//
// The settings menu maps "tt://settings/sounds" to this class by name while it lives.
// Main thread only.
class SoundsSettingsController : public TableViewController
{
    Q_OBJECT

public:
    enum Section { SwitchesSection = 0, StoreSection = 1, SoundsSection = 2 };

    static const QString kCheckmarkImage;
    static const QString kNoCheckmarkImage;
    static const QString kStoreSoundsURL;

    // Gives `chosen` the check mark among `rows` and every other image row the empty mark (the
    // sounds and themes lists).
    static void checkOnly(const QList<TableItemPtr> &rows, const TableItemPtr &chosen);

    SoundsSettingsController();

    // Whether a change on this screen still has to reach the server.
    bool dirtyBit() const { return m_dirtyBit; }

    void didSelectObject(const TableItemPtr &object, const IndexPath &atIndexPath) override;
    bool persistView(QVariantMap &state) override;

    // The switches' handlers (the "Play Sound" switch, the "Vibrate" switch).
    void didChangeSilence(bool on);
    void didChangeVibration(bool on);

protected:
    void createModel() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    void loadSounds();

    std::shared_ptr<SectionedDataSource> m_sections;
    bool m_dirtyBit = false;
};
