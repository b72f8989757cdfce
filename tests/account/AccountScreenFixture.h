/*
 * Gives each test of a settings screen its own shared objects and puts recorders where sounds and
 * usage events would go out. SetUp resets the shared state first, then installs the recorders and
 * shows the window; TearDown takes the screens down before resetting what was set up. In between,
 * a test opens a screen with openMapped and checks it through its rows, the recorded sounds and
 * events, the queued uploads or a picture of the window.
 */
#pragma once

#include "Classes/account/SoundLocker.h"
#include "Classes/shell/analytics/InAppTrackingController.h"
#include "Classes/shell/network/NetworkOperation.h"
#include "Classes/shell/settings/Settings.h"
#include "Classes/shell/styles/Themer.h"
#include "Classes/shell/sync/SettingsUpdater.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/services/AnalyticsClient.h"
#include "platform/services/SoundPlayer.h"
#include "tests/support/RecordingAnalytics.h"
#include "tests/support/RecordingSoundBackend.h"
#include "tests/ui/TableTestSupport.h"

using namespace Qt::StringLiterals;

using AccountRecordingAnalytics = EventRecordingAnalytics;

// A settings screen in the window on a navigation stack, over fresh settings, sound list and
// theme, with the sounds played, the usage events and the queued operations recorded (the
// network queue holds what is queued without running it).
class AccountScreenFixture : public UiFixture
{
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        qunsetenv("KOLVO_RESOURCES");
        Bundle::resetForTesting();
        Settings::resetSharedInstanceForTesting();
        SoundLocker::resetSharedInstanceForTesting();
        Themer::resetSharedInstanceForTesting();
        NetworkOperation::resetQueueForTesting();
        // Comes after the reset, so that it holds the queue the test will fill.
        NetworkOperation::queue().setSuspended(true);
        // The player owns the backend, so the test reads what was played through the shared log in
        // `heard`.
        SoundPlayer::sharedInstance().setBackend(std::make_unique<RecordingSoundBackend>(heard));
        Settings::sharedInstance().setEnableInAppTracking(true);
        analytics = std::make_shared<AccountRecordingAnalytics>();
        InAppTrackingController::sharedInstance().setClientForTesting(analytics);
        // Last, so that the window appears with the fresh objects and the recorders already in
        // place.
        shownWindow();
    }

    void TearDown() override
    {
        // Screens go first, while the shared objects they may use are still the ones they were
        // opened with.
        resetScreens();
        NetworkOperation::queue().cancelAllOperations();
        NetworkOperation::resetQueueForTesting();
        InAppTrackingController::resetSharedInstanceForTesting();
        SoundPlayer::resetForTesting();
        // A test may have posed as another device; SetUp does not set the facts, so they are put
        // back here for the next one.
        Device::current().setFacts(Device::phoneFacts());
        Themer::resetSharedInstanceForTesting();
        SoundLocker::resetSharedInstanceForTesting();
        Settings::resetSharedInstanceForTesting();
        Bundle::resetForTesting();
        UiFixture::TearDown();
    }

    static int settingsUploadsQueued()
    {
        int count = 0;
        // The comparison adds 1 for a SettingsUpdater and 0 for other operations, so two among
        // three queued give 2.
        for (const auto &operation : NetworkOperation::queue().operations())
            count += dynamic_cast<SettingsUpdater *>(operation.get()) != nullptr;
        return count;
    }

    // Opens `url` through the navigator after mapping it to the class by name, as the settings
    // menu maps its sub-screens.
    template <typename T> T *openMapped(const QString &url, const QString &className)
    {
        URLMap &map = Navigator::sharedInstance().urlMap();
        map.fromSharedViewController(this, url, className);
        // Null when the URL opened nothing or a screen of another type, so check the result before
        // using it.
        return qobject_cast<T *>(Navigator::sharedInstance().openURL(url));
    }

    // The texts of a table section's rows, each with "✓" when its picture is the check mark.
    static QStringList rowsOf(const std::shared_ptr<TableDataSource> &source, int section)
    {
        QStringList rows;
        // The source is read without a table, so this suits only sources that do not use the one
        // they are given.
        TableView *none = nullptr;
        const int count = source->numberOfRowsInSection(none, section);
        for (int row = 0; row < count; ++row) {
            const TableItemPtr item =
                source->objectForRowAtIndexPath(none, IndexPath::indexPathForRow(row, section));
            // Gives entries such as "Chime ✓" or "Vibrate on". Rows of other kinds are left out,
            // so an index in the list can differ from the row number.
            if (auto *image = dynamic_cast<TableImageItem *>(item.get()))
                rows << image->text() + (image->imageURL() == u"bundle://Checkmark-32.png"_s
                                             ? u" ✓"_s
                                             : QString());
            else if (auto *control = dynamic_cast<TableControlItem *>(item.get()))
                rows << control->caption() +
                            (control->switchControl()->isOn() ? u" on"_s : u" off"_s);
        }
        return rows;
    }

    QImage windowImage() { return Application::sharedInstance().window().grab().toImage(); }

    // Created with the fixture object, which the test framework makes anew for each test, so no
    // log carries over.
    std::shared_ptr<SoundBackendLog> heard = std::make_shared<SoundBackendLog>();
    std::shared_ptr<AccountRecordingAnalytics> analytics;
};
