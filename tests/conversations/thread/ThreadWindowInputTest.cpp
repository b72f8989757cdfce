#include "ThreadScreenFixture.h"

#include "platform/ui/app/Keyboard.h"
#include "platform/ui/styles/StyledButton.h"
#include "platform/ui/text/TextEditor.h"
#include "tests/support/Screenshots.h"

#include <QScrollBar>

// The thread screen in the active window, driven as a person drives it: clicks and keys go to
// the window, which hands them to whatever is under the pointer or has the keyboard focus, and
// the screen's animations run as they do for the user.
class ThreadWindowInputTest : public ThreadScreenFixture
{
protected:
    void SetUp() override
    {
        ThreadScreenFixture::SetUp();
        Animation::setDurationsDisabled(false);
        texter = insertRecipient(u"+15550003333"_s, 0);
        thread = makeThread({texter});
    }

    void TearDown() override
    {
        Animation::setDurationsDisabled(true);
        ThreadScreenFixture::TearDown();
    }

    // The thread pushed over another screen with the push's animation, as a tap on an inbox row
    // does, in the window that has the focus; answers once every move has come to rest.
    BubbleController *pushThread()
    {
        HeaderDataSource::sharedInstance().loadFromDb();
        ApplicationWindow &window = Application::sharedInstance().window();
        window.makeKeyAndVisible();
        auto *navigation = new NavigationController(new ViewController);
        window.setRootViewController(navigation);
        window.activateWindow();
        EXPECT_TRUE(waitUntil([&] { return window.isActiveWindow(); }));
        auto *screen = new BubbleController(thread);
        navigation->pushViewController(screen, true);
        EXPECT_TRUE(waitUntil([&] { return screen->isViewVisible(); }));
        settle();
        return screen;
    }

    // Longer than any of the screen's moves.
    static void settle() { UserInput::wait(600); }

    static QWidget *window() { return &Application::sharedInstance().window(); }

    // The bar's frame where it should be: across the bottom of the screen.
    static QRect barAtTheBottom(BubbleController *screen)
    {
        const QWidget *view = screen->view();
        return {0, view->height() - BubbleController::kBarHeight, view->width(),
                BubbleController::kBarHeight};
    }

    QStringList sentTexts() const
    {
        QStringList texts;
        for (const QStringList &row :
             rows(u"SELECT text FROM messages WHERE thread_id = ? ORDER BY rowid"_s, {thread}))
            texts << row.value(0);
        return texts;
    }

    qint64 texter = 0;
    int thread = 0;
};

// The screen's first layout is made before the navigation gives it its size; a move towards that
// layout must not outlast the later one and carry the bar out of sight.
TEST_F(ThreadWindowInputTest, AThreadOpenedFromAnotherScreenTakesClicksAndKeysOnItsSendBar)
{
    BubbleController *screen = pushThread();
    SendBar *bar = screen->sendBar();
    ASSERT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->geometry(), barAtTheBottom(screen));
    EXPECT_EQ(screen->tableView()->geometry(),
              QRect(0, 0, screen->view()->width(), bar->geometry().top()));

    UserInput::clickInWindow(bar->textEditor());
    ASSERT_TRUE(bar->textEditor()->hasFocus());
    UserInput::typeInWindow(window(), u"On my way"_s);
    EXPECT_EQ(bar->textEditor()->text(), u"On my way"_s);
    EXPECT_TRUE(bar->sendButton()->isEnabled());
    settle();
    EXPECT_EQ(bar->geometry(), barAtTheBottom(screen));
    EXPECT_TRUE(saveScreenshot(window()->grab().toImage(), u"thread-send-bar-typing"_s));
}

// A desktop's keyboard covers nothing: the bar stays where it is while the editor has the focus.
TEST_F(ThreadWindowInputTest, TheDesktopKeyboardLeavesTheBarInPlace)
{
    BubbleController *screen = pushThread();
    SendBar *bar = screen->sendBar();
    const QRect before = bar->geometry();
    const int tableHeight = screen->tableView()->height();
    UserInput::clickInWindow(bar->textEditor());
    ASSERT_TRUE(bar->textEditor()->hasFocus());
    ASSERT_TRUE(screen->keyboardVisible());
    settle();
    EXPECT_EQ(bar->geometry(), before);
    EXPECT_EQ(screen->tableView()->height(), tableHeight);
}

// Each message typed and sent with a click on Send goes on its own, with the button held down
// as long as a person holds it; also where a keyboard on the screen lifts the bar, since the
// press on Send leaves the focus (and so the keyboard and the bar) where it is.
TEST_F(ThreadWindowInputTest, EveryClickOnSendSendsWhatWasTypedSinceTheLast)
{
    struct Case
    {
        const char *name;
        int keyboardHeight;
    };
    for (const Case c : {Case{"desktop keyboard", 0}, Case{"keyboard on the screen", 216}}) {
        SCOPED_TRACE(c.name);
        resetScreens();
        exec(u"DELETE FROM messages"_s);
        Keyboard::sharedInstance().setSizes(QSize(320, c.keyboardHeight),
                                            QSize(480, c.keyboardHeight * 3 / 4));
        BubbleController *screen = pushThread();
        SendBar *bar = screen->sendBar();
        QStringList typed;
        for (int run = 1; run <= 3; ++run) {
            const QString text = u"Latency run %1"_s.arg(run);
            UserInput::clickInWindow(bar->textEditor());
            ASSERT_TRUE(bar->textEditor()->hasFocus());
            settle();
            UserInput::typeInWindow(window(), text);
            ASSERT_EQ(bar->textEditor()->text(), text);
            UserInput::clickInWindow(bar->sendButton(), 120);
            typed << text;
            ASSERT_EQ(sentTexts(), typed);
            EXPECT_TRUE(bar->textEditor()->text().isEmpty());
            settle();
        }
    }
}

// Return starts a new line; Ctrl+Return sends the text, lines and all, as Send does.
TEST_F(ThreadWindowInputTest, CtrlReturnSendsAndReturnAddsALine)
{
    BubbleController *screen = pushThread();
    SendBar *bar = screen->sendBar();
    UserInput::clickInWindow(bar->textEditor());
    ASSERT_TRUE(bar->textEditor()->hasFocus());

    // Nothing typed: nothing to send, and no line either.
    UserInput::keyInWindow(window(), Qt::Key_Return, u"\r"_s, Qt::ControlModifier);
    EXPECT_TRUE(bar->textEditor()->text().isEmpty());
    EXPECT_TRUE(sentTexts().isEmpty());

    UserInput::typeInWindow(window(), u"First line\nsecond"_s);
    EXPECT_EQ(bar->textEditor()->text(), u"First line\nsecond"_s);
    EXPECT_TRUE(sentTexts().isEmpty());
    UserInput::keyInWindow(window(), Qt::Key_Return, u"\r"_s, Qt::ControlModifier);
    EXPECT_EQ(sentTexts(), QStringList{u"First line\nsecond"_s});
    EXPECT_TRUE(bar->textEditor()->text().isEmpty());

    // The keypad's Enter with Ctrl sends too.
    UserInput::clickInWindow(bar->textEditor());
    UserInput::typeInWindow(window(), u"again"_s);
    UserInput::keyInWindow(window(), Qt::Key_Enter, u"\r"_s,
                           Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(sentTexts(), (QStringList{u"First line\nsecond"_s, u"again"_s}));
}

// Past three lines the editor scrolls inside its rounded box without a scroll bar over it.
TEST_F(ThreadWindowInputTest, ALongTextScrollsWithoutAScrollBar)
{
    BubbleController *screen = pushThread();
    SendBar *bar = screen->sendBar();
    UserInput::clickInWindow(bar->textEditor());
    UserInput::typeInWindow(window(), u"one\ntwo\nthree\nfour\nfive"_s);
    settle();
    TextEditor *editor = bar->textEditor();
    EXPECT_EQ(editor->numberOfVisibleLines(), SendBar::kMaximumNumberOfLines);
    EXPECT_FALSE(editor->verticalScrollBar()->isVisible());
    EXPECT_GT(editor->verticalScrollBar()->value(), 0);
    EXPECT_TRUE(editor->viewport()->rect().contains(editor->cursorRect()));
    EXPECT_EQ(bar->geometry().bottom(), screen->view()->height() - 1);
    EXPECT_TRUE(saveScreenshot(window()->grab().toImage(), u"thread-send-bar-long-text"_s));
}
