/*
 * Puts the inbox on screen over the stored threads, starting each test from the same device,
 * theme, style sheet and settings. Much of that state is shared by the whole process, so it is
 * reset before a test and again after it. A test stores its threads, has the model load them, then
 * calls showInbox() and works with the screen it answers. The recording usage client and the list
 * of opened URLs stay in the fixture for checks.
 */
#pragma once

#include "InboxFixture.h"
#include "tests/conversations/ConversationScreenFixture.h"

#include "Classes/conversations/inbox/HeaderControllerExt.h"
#include "Classes/conversations/thread/BubbleMarkup.h"
#include "Classes/shell/network/NetworkOperation.h"
#include "Classes/shell/styles/Themer.h"
#include "platform/ui/tables/TableViewCell.h"
#include "tests/support/ScreenReset.h"
#include "tests/support/Screenshots.h"

#include "platform/ui/PlatformUi.h"
#include "platform/ui/styles/StyleSheet.h"

// The inbox screen over a real store and the shared model, in the window, with the real bundle
// and style sheet and a recording usage client. URLs given to recordOpenings note each opening.
class InboxScreenFixture : public InboxFixture
{
protected:
    void SetUp() override
    {
        // Comes first because it prepares the store and the model that the screens need.
        InboxFixture::SetUp();
        Animation::setDurationsDisabled(true);
        resetScreens();
        // Cleared before the bundle is reset, so that the next bundle does not see it.
        qunsetenv("KOLVO_RESOURCES");
        Bundle::resetForTesting();
        Localizer::setTable({});
        Device::current().setFacts(Device::phoneFacts());
        Device::current().setOrientation(Device::Orientation::Portrait);
        // The theme is set before the themer and the style sheet are made anew.
        Settings::sharedInstance().setTheme(u"default"_s);
        Themer::resetSharedInstanceForTesting();
        StyleSheet::resetForTesting();
        GlobalStyleSheet::install();
        BubbleMarkup::setSearchText({});
        analytics = std::make_shared<RecordingAnalyticsClient>();
        InAppTrackingController::resetSharedInstanceForTesting();
        // The client goes to the new instance; set before the reset, it would be lost.
        InAppTrackingController::sharedInstance().setClientForTesting(analytics);
        Settings::sharedInstance().setEnableInAppTracking(true);
        Settings::sharedInstance().setTeravoxPhoneNumber(u"5551234567"_s);
        registerScreen<HeaderControllerExt>(
            this, u"tt://header"_s,
            [](const QString &, const QVariantMap &) { return new HeaderControllerExt(); });
    }

    // Undoes the set-up from the outside in: screens, then network work, then the shared styles,
    // and the store last.
    void TearDown() override
    {
        // The screens go before the model they watch.
        resetScreens();
        // Operations are cancelled before the queue is resumed, so none of those waiting starts on
        // the way out.
        NetworkOperation::queue().cancelAllOperations();
        NetworkOperation::queue().setSuspended(false);
        NetworkOperation::resetQueueForTesting();
        BubbleMarkup::setSearchText({});
        InAppTrackingController::resetSharedInstanceForTesting();
        Themer::resetSharedInstanceForTesting();
        StyleSheet::resetForTesting();
        InboxFixture::TearDown();
    }

    // Can answer null, because only non-fatal checks are possible in a function that returns a
    // value. Callers assert on the result.
    HeaderControllerExt *showInbox()
    {
        Application::sharedInstance().window().makeKeyAndVisible();
        auto *inbox = qobject_cast<HeaderControllerExt *>(
            Navigator::sharedInstance().openURL(u"tt://header"_s));
        EXPECT_NE(inbox, nullptr);
        EXPECT_TRUE(waitUntil([&] { return inbox && inbox->isViewVisible(); }));
        return inbox;
    }

    void recordOpenings(const QStringList &urls)
    {
        // The handler captures this fixture and the URL by value, so opened lists the URLs in the
        // order they are opened.
        for (const QString &url : urls)
            Navigator::sharedInstance().urlMap().fromObjectOperation(
                this, url, nullptr, [this, url](const QVariantMap &) { opened << url; });
    }

    // The thread ids the table's visible rows show, top first.
    static QList<int> shownThreadIds(TableView *table)
    {
        // Rows are paired with their thread ids and sorted by row, so the order of visibleCells()
        // does not matter. Cells without a HeaderItem are left out. Only the row number is
        // compared, which suits a table with one section.
        QList<QPair<int, int>> rows;
        for (TableViewCell *cell : table->visibleCells()) {
            if (const auto item = std::dynamic_pointer_cast<HeaderItem>(cell->object()))
                rows.append({table->indexPathForCell(cell).row, item->threadId()});
        }
        std::sort(rows.begin(), rows.end());
        QList<int> ids;
        for (const auto &row : rows)
            ids << row.second;
        return ids;
    }

    static void snapshot(const QString &name)
    {
        saveScreenshot(Application::sharedInstance().window().grab().toImage(), name);
    }

    // Three conversations; answers their thread ids, newest first.
    QList<int> storeThreeThreads()
    {
        // The times 10, 20 and 30 make Cy the newest, which gives the order of the answer.
        const int ann = thread({person(u"+15550000001"_s, u"Ann"_s)});
        const int bob = thread({person(u"+15550000002"_s, u"Bob"_s)});
        const int cy = thread({person(u"+15550000003"_s, u"Cy"_s)});
        message(ann, 10, u"See you at lunch"_s, 101);
        message(bob, 20, u"The train is late"_s, 102);
        message(cy, 30, u"Lunch tomorrow?"_s, 103);
        model().loadFromDb();
        return {cy, bob, ann};
    }

    std::shared_ptr<RecordingAnalyticsClient> analytics;
    QStringList opened;
};
