/*
 * Follows the keyboard focus through the inbox while alerts close, rows are deleted and screens
 * come and go. Keys are sent to the window rather than to a widget, so Qt itself decides who
 * receives them, and text that appears in the search field shows where the focus really was. The
 * set-up leaves an active window with three stored threads and an idle search. Tests then click
 * and type through the helpers, which also run the events that follow, and searches are waited for
 * until the model has finished.
 */
#include "InboxScreenFixture.h"

#include "platform/ui/tables/SearchBar.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>
#include <QtTest/QTest>

namespace {

// A screen with a text editor that has the focus, as a thread's send bar does.
class EditorScreen : public ViewController
{
public:
    // Null until the view is loaded; afterwards the view owns it.
    QLineEdit *editor = nullptr;

protected:
    void loadView() override
    {
        auto *view = new QWidget;
        editor = new QLineEdit(view);
        editor->setGeometry(10, 100, 200, 30);
        setView(view);
    }
    void viewDidAppear(bool animated) override
    {
        ViewController::viewDidAppear(animated);
        // Taking the focus on each appearance makes sure the inbox loses it, so a return has
        // something to restore.
        editor->setFocus(Qt::MouseFocusReason);
    }
};

} // namespace

// Where the keyboard focus goes in the inbox, with keys and clicks delivered through the window
// system as a person's are.
class InboxFocusTest : public InboxScreenFixture
{
protected:
    void SetUp() override
    {
        InboxScreenFixture::SetUp();
        threads = storeThreeThreads();
        inbox = showInbox();
        ASSERT_NE(inbox, nullptr);
        // Widgets have keyboard focus only in an active window, so typing before this would prove
        // nothing.
        ASSERT_TRUE(
            waitUntil([] { return Application::sharedInstance().window().isActiveWindow(); }));
        search = inbox->searchDisplayController();
        ASSERT_NE(search, nullptr);
        // Without the pause a search starts as soon as text is typed, and tests wait just for its
        // result.
        search->setPausesBeforeSearching(false);
        bar = search->searchBar();
    }

    static QWindow *windowHandle() { return Application::sharedInstance().window().windowHandle(); }
    static void type(const QString &text)
    {
        // toLatin1() turns characters outside Latin-1 into 0, so the text must stay within that
        // set.
        for (const QChar c : text)
            QTest::keyClick(windowHandle(), c.toLatin1());
        QCoreApplication::processEvents();
    }
    static void press(Qt::Key key)
    {
        QTest::keyClick(windowHandle(), key);
        QCoreApplication::processEvents();
    }
    // The assertions leave only this helper, so a test goes on after a failed click and its own
    // checks must notice.
    static void click(QWidget *widget)
    {
        ASSERT_TRUE(widget);
        ASSERT_TRUE(widget->isVisible());
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
        QCoreApplication::processEvents();
        // processEvents() alone may leave deleteLater() requests pending. Sending them here
        // removes what the click closed, and the last turn then handles any move of the focus that
        // follows.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    // No search started behind the user's back: the field has no focus, no Cancel shows, and
    // what is typed next does not land in the field.
    void expectSearchLeftAlone(const char *when)
    {
        SCOPED_TRACE(when);
        // The state is read before typing, since typing into a focused field would itself start a
        // search.
        EXPECT_FALSE(bar->textField()->hasFocus());
        EXPECT_FALSE(search->isActive());
        EXPECT_FALSE(bar->showsCancelButton());
        type(u"ab"_s);
        EXPECT_TRUE(bar->text().isEmpty()) << bar->text().toStdString();
        EXPECT_FALSE(search->isShowingSearchResults());
    }

    // Newest first: Cy, Bob, Ann. Tests use these positions as the expected rows.
    QList<int> threads;
    HeaderControllerExt *inbox = nullptr;
    SearchDisplayController *search = nullptr;
    SearchBar *bar = nullptr;
};

TEST_F(InboxFocusTest, AClosedAlertLeavesTheSearchFieldAlone)
{
    auto *alert = new AlertView(u"Notice"_s, u"Something happened."_s, nullptr, u"OK"_s);
    alert->show();
    ASSERT_TRUE(AlertView::visibleAlert());
    click(alert->button(0));
    ASSERT_TRUE(AlertView::visibleAlerts().isEmpty());
    snapshot(u"inbox-focus-after-alert"_s);
    expectSearchLeftAlone("after the alert");
}

TEST_F(InboxFocusTest, ADeletedRowLeavesTheSearchFieldAlone)
{
    // Rows offer their delete control in edit mode, so this comes before the clicks on the row.
    inbox->editBarButton()->trigger();
    TableViewCell *middle = inbox->tableView()->cellForRowAtIndexPath({0, 1});
    ASSERT_NE(middle, nullptr);
    click(middle->deleteControl());
    // The first click only brings up the confirmation; this one deletes. The cell must not be used
    // after it.
    click(middle->deleteConfirmationButton());
    ASSERT_EQ(shownThreadIds(inbox->tableView()), (QList<int>{threads[0], threads[2]}));
    inbox->doneBarButton()->trigger();
    QCoreApplication::processEvents();
    expectSearchLeftAlone("after the delete");
}

TEST_F(InboxFocusTest, ReturningFromAScreenLeavesTheSearchFieldAlone)
{
    auto *other = new EditorScreen;
    inbox->navigationController()->pushViewController(other, false);
    ASSERT_TRUE(waitUntil([&] { return other->isViewVisible(); }));
    // Proves that the focus has left the inbox, without which the return would test nothing.
    ASSERT_TRUE(other->editor->hasFocus());

    click(inbox->navigationController()->navigationBar()->backButton());
    ASSERT_TRUE(waitUntil([&] { return inbox->isViewVisible(); }));
    snapshot(u"inbox-focus-after-return"_s);
    // The focus came back to the inbox, not to a bar button or nowhere.
    QWidget *focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    EXPECT_TRUE(focused == inbox->view() || inbox->view()->isAncestorOf(focused))
        << focused->metaObject()->className() << " " << focused->objectName().toStdString();
    expectSearchLeftAlone("on return");
}

TEST_F(InboxFocusTest, ReturningGivesTheFocusBackToTheSearchFieldThatHadIt)
{
    // Scrolls to the top so that the search bar is in view; click() needs a visible widget.
    inbox->tableView()->setContentOffset(QPoint(0, 0));
    click(bar->textField());
    ASSERT_TRUE(bar->textField()->hasFocus());
    type(u"lunch"_s);
    ASSERT_TRUE(
        waitUntil([&] { return search->isShowingSearchResults() && !model().isSearching(); }));

    auto *other = new EditorScreen;
    inbox->navigationController()->pushViewController(other, false);
    ASSERT_TRUE(waitUntil([&] { return other->isViewVisible(); }));
    click(inbox->navigationController()->navigationBar()->backButton());
    ASSERT_TRUE(waitUntil([&] { return inbox->isViewVisible(); }));
    EXPECT_TRUE(bar->textField()->hasFocus());
    // The new character has to be added at the end. If the return had selected the old text, the
    // field would hold just "!".
    type(u"!"_s);
    EXPECT_EQ(bar->text(), u"lunch!"_s);
}

TEST_F(InboxFocusTest, EmptyingTheSearchWithBackspaceKeepsTheFocusInTheField)
{
    inbox->tableView()->setContentOffset(QPoint(0, 0));
    click(bar->textField());
    ASSERT_TRUE(bar->textField()->hasFocus());
    type(u"tr"_s);
    ASSERT_TRUE(
        waitUntil([&] { return search->isShowingSearchResults() && !model().isSearching(); }));
    // Only "The train is late" contains "tr", and that is Bob's thread, the middle one.
    EXPECT_EQ(shownThreadIds(search->searchResultsTableView()), QList<int>{threads[1]});

    press(Qt::Key_Backspace);
    press(Qt::Key_Backspace);
    EXPECT_TRUE(bar->text().isEmpty());
    // Every row again, the search still open and the field still taking keys.
    EXPECT_FALSE(search->isShowingSearchResults());
    EXPECT_TRUE(inbox->tableView()->isVisible());
    EXPECT_EQ(shownThreadIds(inbox->tableView()), threads);
    EXPECT_TRUE(bar->textField()->hasFocus());
    EXPECT_TRUE(bar->isVisible());
    // A negative y would mean the bar had scrolled off above the top of the inbox.
    EXPECT_GE(bar->mapTo(inbox->view(), QPoint(0, 0)).y(), 0);
    snapshot(u"inbox-search-emptied"_s);

    // Lower-case "see" has to find "See you at lunch", so the search ignores case.
    type(u"see"_s);
    EXPECT_EQ(bar->text(), u"see"_s);
    ASSERT_TRUE(
        waitUntil([&] { return search->isShowingSearchResults() && !model().isSearching(); }));
    EXPECT_EQ(shownThreadIds(search->searchResultsTableView()), QList<int>{threads[2]});
}
