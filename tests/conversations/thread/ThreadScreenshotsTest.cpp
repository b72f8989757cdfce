// Saves pictures of the thread screen (bubbles with the send bar, then edit mode) under the build
// folder (tests/screenshots) for a person to look at.

#include "ThreadScreenFixture.h"

#include "platform/ui/text/TextEditor.h"
#include "tests/support/Screenshots.h"

class ThreadScreenshotsTest : public ThreadScreenFixture
{
};

TEST_F(ThreadScreenshotsTest, ThreadAndEditMode)
{
    // The variable is removed before the bundle is reset, so that the bundle built next does not
    // see it. The theme is then set and refreshed before any screen is made.
    qunsetenv("KOLVO_RESOURCES");
    Bundle::resetForTesting();
    Settings::sharedInstance().setTheme(u"default"_s);
    Themer::sharedInstance().refreshTheme();
    const qint64 anna = insertRecipient(u"+15550006666"_s, 0);
    const int thread = makeThread({anna});
    // One moment serves all messages, so the gaps between them are exact: 180 and 178 minutes ago
    // lie two minutes apart.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const auto at = [&](int minutesAgo) {
        return KolvoAdditions::kolvoTimestampString(now.addSecs(-60 * minutesAgo));
    };
    addMessage(at(180), u"Hi! Are we still on for lunch? :)"_s, 1, {}, 0, thread);
    addMessage(at(178), u"Yes, see https://example.com/menu"_s, 0, 5, 2, thread);
    addMessage(at(20), u"Running 5 minutes late"_s, 0, 6, 2, thread);
    addMessage(at(19), u"No problem, I'll get a table"_s, 1, {}, 0, thread);

    BubbleController *screen = showThread(thread);
    UserInput::type(screen->sendBar()->textEditor(), u"See you soon"_s);
    QCoreApplication::processEvents();
    ApplicationWindow &window = Application::sharedInstance().window();
    EXPECT_TRUE(saveScreenshot(window.grab().toImage(), u"thread-screen"_s));

    screen->editBarButton()->trigger();
    // In edit mode a tap selects the row instead of opening anything, and the count of 1 confirms
    // it before the picture is saved.
    tapRow(screen, 2);
    QCoreApplication::processEvents();
    EXPECT_EQ(screen->selectedCount(), 1);
    EXPECT_TRUE(saveScreenshot(window.grab().toImage(), u"thread-edit-mode"_s));
}
