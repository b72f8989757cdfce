/*
 * Drives the shared Keyboard by moving focus between Qt widgets and checks the two routes by which
 * a change is told: callbacks on the screen and posted notifications. SetUp puts two editable
 * inputs, a button and a read-only editor on one RecordingScreen. The tests move focus, wait for
 * isVisible() to flip and then compare. Screen callbacks land in log, notifications in posted and
 * infos, so a test can show that one route spoke while the other stayed silent.
 */
#include "RecordingScreen.h"
#include "UiFixture.h"

#include "platform/foundation/NotificationCenter.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>

class KeyboardTest : public UiFixture
{
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        screen = new RecordingScreen("send", &log);
        field = new QLineEdit(screen->view());
        editor = new QTextEdit(screen->view());
        button = new QPushButton("x", screen->view());
        readOnly = new QTextEdit(screen->view());
        readOnly->setReadOnly(true);
        screen->setAutoresizesForKeyboard(true);
        shownWindow().setRootViewController(new NavigationController(screen));
        // Drops whatever was logged while the screen was installed, so that tests can compare log
        // with an exact list.
        log.clear();
        // The observer pointer is the key that TearDown hands to removeObserver(). Each willShow
        // adds one entry to both lists, so infos.value(0) belongs to the first showing.
        NotificationCenter::defaultCenter().addObserver(
            this, Keyboard::willShowNotification(),
            [this](const Notification &n) { posted.append("willShow"), infos.append(n.userInfo); });
        NotificationCenter::defaultCenter().addObserver(
            this, Keyboard::didHideNotification(),
            [this](const Notification &) { posted.append("didHide"); });
    }
    void TearDown() override
    {
        // The observers capture this, so they must be gone before the fixture is destroyed.
        NotificationCenter::defaultCenter().removeObserver(this);
        UiFixture::TearDown();
    }

    QStringList log;
    QStringList posted;
    QList<QVariantMap> infos;
    RecordingScreen *screen = nullptr;
    QLineEdit *field = nullptr;
    QTextEdit *editor = nullptr;
    QTextEdit *readOnly = nullptr;
    QPushButton *button = nullptr;
};

TEST_F(KeyboardTest, FocusOnATextInputShowsTheKeyboardAndLeavingHidesIt)
{
    // A keyboard on the screen, as a touch device has.
    Keyboard::sharedInstance().setSizes(QSize(320, 216), QSize(480, 162));
    field->setFocus();
    ASSERT_TRUE(waitUntil([&] { return Keyboard::sharedInstance().isVisible(); }));
    EXPECT_EQ(log, (QStringList{"send.keyboardWillAppear", "send.keyboardDidAppear"}));
    // On the 320 by 480 portrait screen the top edge is 480 - 216 = 264, and the keyboard reaches
    // down to the bottom.
    const QRect expected(0, 480 - 216, 320, 216);
    EXPECT_EQ(screen->keyboardBounds.value(0), expected);
    EXPECT_EQ(Keyboard::sharedInstance().bounds(), expected);
    EXPECT_EQ(infos.value(0).value("bounds").toRect(), expected);

    // Moving between text inputs keeps the keyboard up.
    log.clear();
    editor->setFocus();
    // Lets queued work run first, so that a hide followed by a new show would be in log before it
    // is checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(log.isEmpty());
    EXPECT_TRUE(Keyboard::sharedInstance().isVisible());

    button->setFocus();
    ASSERT_TRUE(waitUntil([&] { return !Keyboard::sharedInstance().isVisible(); }));
    EXPECT_EQ(log, (QStringList{"send.keyboardWillDisappear", "send.keyboardDidDisappear"}));
    // Unlike log, posted was not cleared midway. One willShow and one didHide for the whole test
    // prove that going from field to editor posted nothing.
    EXPECT_EQ(posted, (QStringList{"willShow", "didHide"}));

    // Read-only text does not bring the keyboard.
    readOnly->setFocus();
    QCoreApplication::processEvents();
    EXPECT_FALSE(Keyboard::sharedInstance().isVisible());
}

TEST_F(KeyboardTest, SizesAreSettableAndHiddenScreensHearNothing)
{
    Keyboard::sharedInstance().setSizes(QSize(320, 100), QSize(480, 80));
    // Turning this off silences the screen's callbacks only: the notification is still posted,
    // with its top at 480 - 100 = 380.
    screen->setAutoresizesForKeyboard(false);
    field->setFocus();
    ASSERT_TRUE(waitUntil([&] { return Keyboard::sharedInstance().isVisible(); }));
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(infos.value(0).value("bounds").toRect(), QRect(0, 380, 320, 100));
    field->clearFocus();
    ASSERT_TRUE(waitUntil([&] { return !Keyboard::sharedInstance().isVisible(); }));
}

// The desktop's keyboard takes no room: it is reported, with bounds of no height at the bottom of
// the screen, in either orientation.
TEST_F(KeyboardTest, ADesktopKeyboardCoversNothing)
{
    EXPECT_EQ(Keyboard::sharedInstance().size(), QSize(320, 0));
    field->setFocus();
    ASSERT_TRUE(waitUntil([&] { return Keyboard::sharedInstance().isVisible(); }));
    EXPECT_EQ(log, (QStringList{"send.keyboardWillAppear", "send.keyboardDidAppear"}));
    const QRect expected(0, 480, 320, 0);
    EXPECT_EQ(screen->keyboardBounds.value(0), expected);
    EXPECT_EQ(Keyboard::sharedInstance().bounds(), expected);
    EXPECT_EQ(infos.value(0).value("bounds").toRect(), expected);
    field->clearFocus();
    ASSERT_TRUE(waitUntil([&] { return !Keyboard::sharedInstance().isVisible(); }));

    ASSERT_TRUE(
        Application::sharedInstance().setDeviceOrientation(Device::Orientation::LandscapeLeft));
    // The width now comes from the landscape size, 480, while the height stays 0.
    EXPECT_EQ(Keyboard::sharedInstance().size(), QSize(480, 0));
}
