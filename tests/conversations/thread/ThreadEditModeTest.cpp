/*
 * Drives an open thread screen through edit mode, deleting, zooming and the bubble menu, then
 * checks the screen, its data source and the message store against each other. The tests open a
 * thread of three bubbles and two separators, except the last, which makes its own thread with one
 * message. Taps go by table row, separators included, while the helpers list bubbles only, so the
 * two numberings differ. Deletes and reloads finish later than the call that starts them, so the
 * tests wait on a condition before reading results. Failed deletes are forced with a database
 * trigger that rejects the statement.
 */
#include "ThreadScreenFixture.h"

#include "Classes/engine/KolvoMessage.h"
#include "Classes/engine/Retriever.h"
#include "Classes/engine/Sender.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/app/ActionSheet.h"
#include "platform/ui/navigation/Toolbar.h"
#include "platform/ui/styles/StyledButton.h"
#include "platform/ui/text/TextEditor.h"
#include "tests/support/HeldFinger.h"
#include "tests/support/Screenshots.h"

#include <QLabel>
#include <QWindow>

namespace {

// Stands in for the compose screen: keeps the URL and query it was opened with.
class ForwardStandIn : public ViewController
{
    Q_OBJECT
};

// Casting drops the separators, so an index here is not a table row: with rows D B B D B, bubbles
// 0, 1 and 2 sit on rows 1, 2 and 4. The list is a snapshot; call again after a delete or reload.
QList<BubbleItemPtr> bubbles(BubbleController *screen)
{
    QList<BubbleItemPtr> result;
    for (const TableItemPtr &item : screen->bubbleDataSource()->allItems()) {
        if (auto bubble = std::dynamic_pointer_cast<BubbleItem>(item))
            result << bubble;
    }
    return result;
}

// "z" for a zoomed bubble, "-" for one that is not, in row order.
QString zoomState(BubbleController *screen)
{
    QString state;
    for (const BubbleItemPtr &bubble : bubbles(screen))
        state += bubble->zoomed() ? u'z' : u'-';
    return state;
}

} // namespace

// Tests work on the fixture's thread through threadId, and read the result both from the screen's
// model and from the store, since a delete has to change the two together.
class ThreadEditModeTest : public ThreadScreenFixture
{
protected:
    // Three bubbles and two separators: D B B D B.
    BubbleController *showThreeBubbles(bool underneath = false)
    {
        // The times are in seconds: 10 between the first two bubbles keeps them under one
        // separator, and 4990 before the third brings in a second one. The middle message is
        // outgoing, the others inbound.
        addMessage(stamp(0), u"one"_s);
        addMessage(stamp(10), u"two"_s, 0);
        addMessage(stamp(5000), u"three"_s);
        BubbleController *screen = showThread(threadId, underneath);
        // The row numbers used by the tests rest on this layout. It is an EXPECT because a fatal
        // assertion returns without a value, which a function returning a pointer cannot do.
        EXPECT_EQ(shape(*screen->bubbleDataSource()), u"DBBDB"_s);
        return screen;
    }

    // Counts rows in the database rather than bubbles in the model, so a delete that only changed
    // the screen would be noticed.
    int messagesLeft() const
    {
        return rows(u"SELECT count(*) FROM messages WHERE thread_id = ?"_s, {threadId})
            .value(0)
            .value(0)
            .toInt();
    }
};

TEST_F(ThreadEditModeTest, SelectionCountsBubblesOnlyAndEnablesDelete)
{
    BubbleController *screen = showThreeBubbles();
    screen->editBarButton()->trigger();
    EXPECT_TRUE(screen->isEditing());
    EXPECT_EQ(screen->navigationItem()->rightBarButtonItem(), screen->doneBarButton());
    EXPECT_TRUE(screen->actionToolbar()->isVisible());
    EXPECT_EQ(visibleBar(screen), u"none"_s);
    // QRect's bottom() is top + height - 1, so this means the toolbar sits flush with the lower
    // edge of the view.
    EXPECT_EQ(screen->actionToolbar()->geometry().bottom(), screen->view()->height() - 1);
    // Separator cells are visible too; the cast passes over them, as only bubble cells have a
    // multi-edit state.
    for (TableViewCell *cell : screen->tableView()->visibleCells()) {
        if (auto *bubbleCell = qobject_cast<BubbleCell *>(cell)) {
            EXPECT_TRUE(bubbleCell->isMultiEditing());
        }
    }
    EXPECT_FALSE(screen->deleteButton()->isEnabled());

    UserInput::click(screen->selectAllButton());
    EXPECT_EQ(screen->selectedCount(), 3);
    EXPECT_TRUE(screen->deleteButton()->isEnabled());

    tapRow(screen, 0); // a separator
    EXPECT_EQ(screen->selectedCount(), 3);
    // Each pair is a row and the count expected after tapping it. With all three marked, rows 1, 2
    // and 4 are unmarked in turn, giving 2, 1 and 0, and Delete goes off only at 0.
    const QList<QPair<int, int>> taps = {{1, 2}, {2, 1}, {4, 0}};
    for (const auto &[row, count] : taps) {
        tapRow(screen, row);
        EXPECT_EQ(screen->selectedCount(), count) << row;
        EXPECT_EQ(screen->deleteButton()->isEnabled(), count > 0) << row;
    }
    // Marks row 2, which is bubble 1, so that leaving edit mode has a mark to clear.
    tapRow(screen, 2);
    EXPECT_TRUE(bubbles(screen).at(1)->selected());

    screen->doneBarButton()->trigger();
    EXPECT_FALSE(screen->isEditing());
    EXPECT_EQ(screen->selectedCount(), 0);
    EXPECT_FALSE(bubbles(screen).at(1)->selected());
    EXPECT_EQ(visibleBar(screen), u"send"_s);
    EXPECT_FALSE(screen->actionToolbar()->isVisible());
}

TEST_F(ThreadEditModeTest, DeletingEveryBubbleDeletesTheThreadAndGoesBack)
{
    // The extra screen underneath gives the thread screen something to go back to: the navigation
    // stack holds two screens before the delete and one after.
    BubbleController *screen = showThreeBubbles(true);
    // Taken before the delete, because the thread screen leaves the stack when its thread goes and
    // should not be asked for its controller afterwards.
    NavigationController *navigation = screen->navigationController();
    screen->editBarButton()->trigger();
    UserInput::click(screen->selectAllButton());
    UserInput::click(screen->deleteButton());
    // Checked before the wait for the store: the selection is given up when the delete starts, not
    // when it ends.
    EXPECT_EQ(screen->selectedCount(), 0);
    ASSERT_TRUE(waitUntil([&] { return !threadExists(threadId); }));
    EXPECT_EQ(messagesLeft(), 0);
    EXPECT_EQ(navigation->viewControllers().size(), 1);
    EXPECT_EQ(HeaderDataSource::sharedInstance().itemForThreadId(threadId), nullptr);
}

TEST_F(ThreadEditModeTest, AFailedDeleteKeepsTheThread)
{
    BubbleController *screen = showThreeBubbles(true);
    NavigationController *navigation = screen->navigationController();
    // RAISE(ABORT) makes SQLite undo the statement and report an error, so the delete really runs
    // and fails in the database instead of being simulated.
    exec(u"CREATE TRIGGER keep_messages BEFORE DELETE ON messages "
         "BEGIN SELECT RAISE(ABORT, 'kept'); END"_s);
    screen->editBarButton()->trigger();
    UserInput::click(screen->selectAllButton());
    UserInput::click(screen->deleteButton());
    // The error is awaited first, as proof that the delete was tried; then the model has to leave
    // its deleting state. The events turned after that would let a late removal or a step back
    // show up before the checks.
    ASSERT_TRUE(waitUntil([&] { return !engineHooks->errors().empty(); }));
    ASSERT_TRUE(waitUntil([&] { return !screen->bubbleDataSource()->isDeleting(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(screen->bubbleDataSource()->bubbleCount(), 3);
    EXPECT_EQ(messagesLeft(), 3);
    EXPECT_TRUE(threadExists(threadId));
    EXPECT_EQ(navigation->viewControllers().size(), 2);
}

TEST_F(ThreadEditModeTest, AFailedDeleteKeepsTheMarksAndTheirCountTogether)
{
    BubbleController *screen = showThreeBubbles(true);
    exec(u"CREATE TRIGGER keep_messages BEFORE DELETE ON messages "
         "BEGIN SELECT RAISE(ABORT, 'kept'); END"_s);
    // Waits for the end of a delete, whether it succeeded or failed, then runs the queued events
    // so that marks and counts are read in their final state.
    auto settle = [&] {
        EXPECT_TRUE(waitUntil([&] { return !screen->bubbleDataSource()->isDeleting(); }));
        QCoreApplication::processEvents();
    };
    // One character for each bubble in row order, so "x-x" means that rows 1 and 4 are marked and
    // row 2 is not.
    auto marks = [&] {
        QString state;
        for (const BubbleItemPtr &bubble : bubbles(screen))
            state += bubble->selected() ? u'x' : u'-';
        return state;
    };

    // In edit mode the marks stay, counted, so that Delete can be tried again.
    screen->editBarButton()->trigger();
    tapRow(screen, 1);
    tapRow(screen, 4);
    UserInput::click(screen->deleteButton());
    settle();
    EXPECT_EQ(engineHooks->errors().size(), 1u);
    EXPECT_EQ(marks(), u"x-x"_s);
    EXPECT_EQ(screen->selectedCount(), 2);
    EXPECT_TRUE(screen->deleteButton()->isEnabled());
    EXPECT_TRUE(saveScreenshot(screen->view()->grab().toImage(), u"thread-failed-delete-marks"_s));
    // Goes on from the two marks that survived: unmarking row 1 leaves 1, unmarking row 4 leaves
    // 0, and marking row 2 gives 1 again. A count that had drifted from the marks during the
    // failure would be off here.
    const QList<QPair<int, int>> taps = {{1, 1}, {4, 0}, {2, 1}};
    for (const auto &[row, count] : taps) {
        tapRow(screen, row);
        EXPECT_EQ(screen->selectedCount(), count) << row;
        EXPECT_EQ(screen->deleteButton()->isEnabled(), count > 0) << row;
    }
    EXPECT_EQ(marks(), u"-x-"_s);
    screen->doneBarButton()->trigger();
    EXPECT_EQ(marks(), u"---"_s);

    // Out of edit mode nothing shows a mark: the menu's failed Delete leaves none behind to be
    // taken by the next one.
    screen->bubbleCellDoAction(nullptr, bubbles(screen).at(0), BubbleCellDelegate::Delete);
    settle();
    // The errors add up over the test: one from the toolbar's delete and one from the menu's.
    EXPECT_EQ(engineHooks->errors().size(), 2u);
    EXPECT_EQ(marks(), u"---"_s);
    EXPECT_EQ(screen->selectedCount(), 0);
    exec(u"DROP TRIGGER keep_messages"_s);
    // With the trigger gone this delete succeeds and must take bubble 2 alone. A mark left on
    // bubble 0 by the failed attempt would take that one as well, leaving one message instead of
    // two.
    screen->bubbleCellDoAction(nullptr, bubbles(screen).at(2), BubbleCellDelegate::Delete);
    ASSERT_TRUE(waitUntil([&] { return screen->bubbleDataSource()->bubbleCount() == 2; }));
    settle();
    EXPECT_EQ(messagesLeft(), 2);
    EXPECT_EQ(bubbles(screen).at(0)->message().text, u"one"_s);
}

TEST_F(ThreadEditModeTest, LongPressInEditModeOpensNoMenu)
{
    SharedManualScheduler scheduler;
    BubbleController *screen = showThreeBubbles();
    screen->editBarButton()->trigger();
    tapRow(screen, 1);
    tapRow(screen, 4);
    ASSERT_EQ(screen->selectedCount(), 2);

    // A finger held on the unmarked bubble, as the window system delivers it.
    TableView *table = screen->tableView();
    // Brings the row on screen first, since a row out of view may have no cell. The press point is
    // worked out after the scroll, because scrolling moves the cell within the window.
    table->scrollToRowAtIndexPath({0, 2}, TableView::ScrollPosition::Middle, false);
    auto *cell = qobject_cast<BubbleCell *>(table->cellForRowAtIndexPath({0, 2}));
    ASSERT_NE(cell, nullptr);
    QWidget *window = &Application::sharedInstance().window();
    const QPoint at = cell->mapTo(window, cell->rect().center());
    HeldFinger finger(*scheduler,
                      [&](QEvent::Type type) { UserInput::mouseInWindow(window, type, at); });
    // Press and hold are separate steps, so the test can see between them whether a long press was
    // armed at all. In edit mode it is not, and holding on then has nothing to set off.
    finger.press();
    EXPECT_FALSE(cell->isLongPressPending());
    finger.hold();
    EXPECT_EQ(cell->menu(), nullptr);
    EXPECT_TRUE(ActionSheet::visibleActionSheets().isEmpty());
    EXPECT_TRUE(saveScreenshot(window->grab().toImage(), u"thread-edit-mode-long-press"_s));
    finger.release();
    // Runs anything the press or release may have queued, so that a delete started by mistake
    // would be seen in the counts.
    QCoreApplication::processEvents();
    EXPECT_EQ(messagesLeft(), 3);
    EXPECT_EQ(screen->bubbleDataSource()->bubbleCount(), 3);

    // A press already held when edit mode starts opens nothing either.
    screen->doneBarButton()->trigger();
    // Looked up again, as the table may show the row with another cell after the mode change.
    cell = qobject_cast<BubbleCell *>(table->cellForRowAtIndexPath({0, 2}));
    ASSERT_NE(cell, nullptr);
    finger.press();
    // Outside edit mode the same press does arm the long press, which shows that the earlier
    // refusal came from the mode and not from a press that missed the cell.
    EXPECT_TRUE(cell->isLongPressPending());
    screen->editBarButton()->trigger();
    finger.hold();
    EXPECT_TRUE(ActionSheet::visibleActionSheets().isEmpty());
    finger.release();

    // Delete reached by code in edit mode takes nothing either.
    tapRow(screen, 1);
    // Bubble 0 is marked and the action names bubble 1, so the unchanged count of 3 covers both
    // the marked bubble and the named one.
    screen->bubbleCellDoAction(nullptr, bubbles(screen).at(1), BubbleCellDelegate::Delete);
    QCoreApplication::processEvents();
    EXPECT_FALSE(screen->bubbleDataSource()->isDeleting());
    EXPECT_EQ(messagesLeft(), 3);
}

TEST_F(ThreadEditModeTest, MenuDeleteRemovesOneBubbleAndTheLastOneTheThread)
{
    BubbleController *screen = showThreeBubbles(true);
    NavigationController *navigation = screen->navigationController();
    const QList<BubbleItemPtr> all = bubbles(screen);
    // Removes "two", leaving "one" and "three". Each wait lets a delete finish before the next
    // starts.
    screen->bubbleCellDoAction(nullptr, all.at(1), BubbleCellDelegate::Delete);
    ASSERT_TRUE(waitUntil([&] { return screen->bubbleDataSource()->bubbleCount() == 2; }));
    EXPECT_EQ(messagesLeft(), 2);
    EXPECT_TRUE(threadExists(threadId));

    // The bubbles are read afresh for each delete because indexes shift: at(0) is "one" here and
    // "three" on the next call, which empties the thread.
    screen->bubbleCellDoAction(nullptr, bubbles(screen).at(0), BubbleCellDelegate::Delete);
    ASSERT_TRUE(waitUntil([&] { return screen->bubbleDataSource()->bubbleCount() == 1; }));
    screen->bubbleCellDoAction(nullptr, bubbles(screen).at(0), BubbleCellDelegate::Delete);
    ASSERT_TRUE(waitUntil([&] { return !threadExists(threadId); }));
    EXPECT_EQ(messagesLeft(), 0);
    EXPECT_EQ(navigation->viewControllers().size(), 1);
}

TEST_F(ThreadEditModeTest, TapZoomsOneBubbleAtATime)
{
    BubbleController *screen = showThreeBubbles();
    // The height before zooming is kept for comparison, since zooming has to make the row taller
    // and not just set a flag.
    const int before = screen->tableView()->rectForRowAtIndexPath({0, 1}).height();
    tapRow(screen, 1);
    EXPECT_EQ(zoomState(screen), u"z--"_s);
    EXPECT_EQ(screen->zoomedBubbleItem(), bubbles(screen).at(0));
    EXPECT_GT(screen->tableView()->rectForRowAtIndexPath({0, 1}).height(), before);
    // Tapping another bubble moves the zoom, "z--" to "-z-", and tapping that same one again
    // clears it.
    tapRow(screen, 2);
    EXPECT_EQ(zoomState(screen), u"-z-"_s);
    EXPECT_EQ(screen->zoomedBubbleItem(), bubbles(screen).at(1));
    tapRow(screen, 2);
    EXPECT_EQ(zoomState(screen), u"---"_s);
    EXPECT_EQ(screen->zoomedBubbleItem(), nullptr);

    // Edit mode starts with nothing zoomed.
    tapRow(screen, 4);
    EXPECT_EQ(zoomState(screen), u"--z"_s);
    screen->editBarButton()->trigger();
    EXPECT_EQ(zoomState(screen), u"---"_s);
}

TEST_F(ThreadEditModeTest, ShakeZoomsEveryBubbleUnlessEditingOrTyping)
{
    BubbleController *screen = showThreeBubbles();
    Application &application = Application::sharedInstance();
    EXPECT_TRUE(application.sendShakeMotion());
    EXPECT_TRUE(screen->allZoomed());
    EXPECT_EQ(zoomState(screen), u"zzz"_s);
    // The cross-fade has ended and taken its two pictures away.
    EXPECT_EQ(screen->fadeFromView(), nullptr);
    EXPECT_EQ(screen->fadeToView(), nullptr);
    // A tap while all are zoomed un-zooms them all.
    tapRow(screen, 1);
    EXPECT_FALSE(screen->allZoomed());
    EXPECT_EQ(zoomState(screen), u"---"_s);

    screen->editBarButton()->trigger();
    application.sendShakeMotion();
    EXPECT_EQ(zoomState(screen), u"---"_s);
    screen->doneBarButton()->trigger();

    screen->sendBar()->textEditor()->becomeFirstResponder();
    // The shake is refused because of typing, so the keyboard has to be up before it is sent.
    ASSERT_TRUE(waitUntil([&] { return screen->keyboardVisible(); }));
    application.sendShakeMotion();
    EXPECT_EQ(zoomState(screen), u"---"_s);
}

TEST_F(ThreadEditModeTest, BubblesLoadedOrAddedWhileAllAreZoomedComeZoomed)
{
    BubbleController *screen = showThreeBubbles();
    ASSERT_TRUE(Application::sharedInstance().sendShakeMotion());
    ASSERT_EQ(zoomState(screen), u"zzz"_s);

    // A receive pass reloads the thread; a sent message is added to its rows.
    addMessage(stamp(5010), u"four"_s);
    // The new row is in the store already; the notification makes the screen read it. The reload
    // builds its rows on a worker, hence the wait for a fourth zoomed bubble.
    NotificationCenter::defaultCenter().post(Retriever::kGotMessagesNotification);
    EXPECT_TRUE(waitUntil([&] { return zoomState(screen) == u"zzzz"_s; }));
    // This message is not written to the store. It reaches the screen only inside the
    // notification, so it tests the path that adds a single row, apart from the reload above.
    auto sent = std::make_shared<KolvoMessage>();
    sent->setThreadId(threadId);
    sent->setClientMessageId(9001);
    sent->setText(u"five"_s);
    sent->setTimeStamp(KolvoAdditions::dateFromKolvoTimestamp(stamp(5020)));
    NotificationCenter::defaultCenter().post(Sender::kMessageAddedNotification, nullptr,
                                             {{u"message"_s, QVariant::fromValue(sent)}});
    QCoreApplication::processEvents();
    EXPECT_EQ(zoomState(screen), u"zzzzz"_s);
    EXPECT_TRUE(screen->allZoomed());
    // Taken from the item list and not from the bubble count, as separators take up rows too.
    const int last = int(screen->bubbleDataSource()->allItems().size()) - 1;
    TableView *table = screen->tableView();
    // A row far from the screen may still have an estimated height, so it is scrolled into view
    // before its zoomed height is noted for the comparison at the end.
    table->scrollToRowAtIndexPath({0, last}, TableView::ScrollPosition::Bottom, false);
    QCoreApplication::processEvents();
    const int zoomedHeight = table->rectForRowAtIndexPath({0, last}).height();
    EXPECT_TRUE(saveScreenshot(screen->view()->grab().toImage(), u"thread-all-zoomed-reload"_s));

    // One tap un-zooms every bubble, the new ones too.
    tapRow(screen, 1);
    EXPECT_FALSE(screen->allZoomed());
    EXPECT_EQ(zoomState(screen), u"-----"_s);
    EXPECT_LT(table->rectForRowAtIndexPath({0, last}).height(), zoomedHeight);
}

TEST_F(ThreadEditModeTest, MenuActionsByCode)
{
    // Filled by the screen factory below, which captures it by reference. While it is empty, no
    // forward screen has been opened.
    QVariantMap forwardQuery;
    registerScreen<ForwardStandIn>(this, u"tt://compose/forward"_s,
                                   [&](const QString &, const QVariantMap &query) {
                                       forwardQuery = query;
                                       return new ForwardStandIn;
                                   },
                                   {ScreenKind::Modal, {}});
    // The contact actions further down concern one party, so this thread has a single recipient,
    // unlike the fixture's thread of two.
    const qint64 texter = insertRecipient(u"+15550003333"_s, 0);
    const int thread = makeThread({texter});
    // The text holds spaces, an ampersand and a question mark, characters that would break up a
    // URL query unless escaped.
    addMessage(stamp(0), u"lunch & a walk?"_s, 1, {}, 0, thread);
    BubbleController *screen = showThread(thread);
    const BubbleItemPtr bubble = bubbles(screen).value(0);
    // value(0) gives a null pointer for an empty list, so a thread that failed to load stops the
    // test here.
    ASSERT_TRUE(bubble);

    Pasteboard::setString(u"before"_s);
    // Codes without an action must do nothing. The pasteboard text set beforehand, the alerts and
    // the forward query would each give away a Copy, a Call or a Forward.
    for (const int code : {0, 7, -1}) {
        screen->bubbleCellDoAction(nullptr, bubble, code);
        EXPECT_EQ(Pasteboard::string(), u"before"_s) << code;
        EXPECT_TRUE(AlertView::visibleAlerts().isEmpty()) << code;
        EXPECT_TRUE(forwardQuery.isEmpty()) << code;
    }

    screen->bubbleCellDoAction(nullptr, bubble, BubbleCellDelegate::Copy);
    EXPECT_EQ(Pasteboard::string(), u"lunch & a walk?"_s);

    screen->bubbleCellDoAction(nullptr, bubble, BubbleCellDelegate::Forward);
    // The query arrives decoded, while the URL checked below keeps the escaped form: %20 for a
    // space, %26 for the ampersand and %3F for the question mark. A bare ampersand would have cut
    // message_text short after "lunch ".
    EXPECT_EQ(forwardQuery.value(u"message_text"_s), u"lunch & a walk?"_s);
    EXPECT_EQ(forwardQuery.value(u"initial_thread_id"_s), QString::number(thread));
    ViewController *compose = Navigator::sharedInstance().topViewController();
    ASSERT_TRUE(compose && compose->isKindOfClass("ForwardStandIn"));
    EXPECT_TRUE(compose->navigatorURL().startsWith(
        u"tt://compose/forward?message_text=lunch%20%26%20a%20walk%3F&initial_thread_id="_s))
        << compose->navigatorURL().toStdString();
    // Closes the modal screen without animation, so that the contact actions start from the thread
    // screen again.
    compose->dismissModalViewControllerAnimated(false);

    // The contact actions: an unlinked party has no card, Call asks first, and Add to Contacts
    // offers the party's number on the new-person screen.
    screen->bubbleCellDoAction(nullptr, bubble, BubbleCellDelegate::ContactInfo);
    EXPECT_EQ(screen->navigationController()->topViewController(), screen);
    EXPECT_FALSE(AlertView::visibleAlert());
    screen->bubbleCellDoAction(nullptr, bubble, BubbleCellDelegate::Call);
    ASSERT_TRUE(AlertView::visibleAlert());
    EXPECT_EQ(AlertView::visibleAlert()->title(), u"Call"_s);
    // The alert is closed before the next action, so the number is offered with no question left
    // open.
    AlertView::visibleAlert()->dismissWithClickedButtonIndex(0, false);
    screen->bubbleCellDoAction(nullptr, bubble, BubbleCellDelegate::AddToContacts);
    auto *person = qobject_cast<UnknownPersonViewController *>(
        screen->navigationController()->topViewController());
    ASSERT_TRUE(person);
    EXPECT_TRUE(person->allowsAddingToAddressBook());
    ASSERT_EQ(person->displayedPerson().phones.size(), 1);
    EXPECT_EQ(person->displayedPerson().phones.first().label, u"mobile"_s);
    // Only digits are compared, because the shown number may carry a plus sign or other
    // formatting.
    EXPECT_EQ(KolvoAdditions::digitsOnly(person->displayedPerson().phones.first().value),
              u"15550003333"_s);
    // Offering the number must not store it: the address book stays empty until the user adds the
    // person.
    EXPECT_TRUE(AddressBook::sharedInstance().allPeople().isEmpty());
}

#include "ThreadEditModeTest.moc"
