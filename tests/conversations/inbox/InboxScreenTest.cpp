/*
 * Drives the inbox screen against a small message store and checks what a person would see: the
 * bar's buttons, the rows, search results, alerts and the background. Most tests store threads or
 * a single conversation, show the screen with `showInbox`, act through a button, the search field
 * or the model, and then read the state back from the screen, the database, the analytics events
 * or the operation queue. Settings, themes and navigation are reached through shared instances, so
 * a test puts them in the wanted state before the screen appears whenever the screen decides
 * something on appearing. Checks made straight after an action demand a synchronous effect, while
 * slower effects are polled with `waitUntil`.
 */
#include "InboxScreenFixture.h"

#include "tests/conversations/UserInput.h"

#include "Classes/conversations/thread/BubbleCell.h"
#include "Classes/conversations/thread/BubbleController.h"
#include "Classes/conversations/thread/BubbleDataSource.h"
#include "Classes/engine/Retriever.h"
#include "Classes/shell/screens/UIToolbarExt.h"
#include "Classes/shell/sync/SettingsUpdater.h"
#include "platform/foundation/ManualScheduler.h"
#include "platform/ui/tables/SearchBar.h"
#include "platform/ui/tables/TableStateView.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

using S = BarButtonItem::SystemItem;

// The kinds of a bar side's toolbar items ("space", "Edit", "Compose", "image").
QStringList toolbarKinds(BarButtonItem *container, HeaderController *screen)
{
    QStringList kinds;
    // A missing container and a container holding some other kind of view both end up null here.
    // The marker returned for them makes the caller's comparison fail with a readable value
    // instead of crashing.
    auto *toolbar = container ? qobject_cast<Toolbar *>(container->customView()) : nullptr;
    if (!toolbar)
        return {u"<no toolbar>"_s};
    for (BarButtonItem *item : toolbar->items()) {
        // The branches run from the specific to the general. Edit is recognised by identity with
        // the screen's own button, ahead of the image test, and whatever fits no branch becomes
        // "?", so that an unexpected item shows up in the comparison instead of being dropped.
        if (item->system() == S::FlexibleSpace)
            kinds << u"space"_s;
        else if (item == screen->editBarButton())
            kinds << u"Edit"_s;
        else if (item->system() == S::Compose)
            kinds << u"Compose"_s;
        else if (!item->image().isNull())
            kinds << u"image"_s;
        else
            kinds << u"?"_s;
    }
    return kinds;
}

// Types the text into the field key by key, as the keyboard does.
void typeText(QLineEdit *field, const QString &text)
{
    // QLineEdit inserts the text carried by a key press, so the key code can stay 0. `sendEvent`
    // delivers synchronously and does not take ownership, which allows the event to live on the
    // stack and means the field has handled the last character when this returns.
    field->setFocus();
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(field, &press);
    }
}

} // namespace

// The fixture is used as it is; the separate type gives these tests a suite name of their own.
class InboxScreenTest : public InboxScreenFixture
{
};

TEST_F(InboxScreenTest, AnEmptyInboxOffersComposeAloneAndSaysSo)
{
    // An empty inbox counts as loaded once the first receive has finished.
    model().loadFromDb();
    model().retrieverDidFinishLoad();
    HeaderControllerExt *inbox = showInbox();
    ASSERT_NE(inbox, nullptr);
    EXPECT_EQ(inbox->title(), Settings::sharedInstance().clientName());

    NavigationItem *item = inbox->navigationItem();
    ASSERT_NE(item->rightBarButtonItem(), nullptr);
    EXPECT_EQ(item->rightBarButtonItem()->system(), S::Compose);
    // Compose sits directly on the bar here. Once there are rows, the right item becomes a
    // container that holds Edit and Compose together, so comparing pointers tells the two states
    // apart.
    EXPECT_EQ(item->rightBarButtonItem(), inbox->composeButton());
    EXPECT_EQ(item->leftBarButtonItem(), inbox->leftContainer());
    EXPECT_EQ(toolbarKinds(inbox->leftContainer(), inbox), (QStringList{u"image"_s, u"image"_s}));

    TableStateView *empty = inbox->emptyView();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->title(), u"No Messages"_s);
    EXPECT_TRUE(empty->subtitle().contains(Settings::sharedInstance().clientName()))
        << empty->subtitle().toStdString();
    snapshot(u"inbox-empty"_s);

    // The first conversation arriving while the inbox is on screen brings Edit at once.
    storeThreeThreads();
    // Nothing waits between this load and the next check, so the screen has to exchange its bar
    // item during the call itself.
    model().loadFromDb();
    EXPECT_EQ(item->rightBarButtonItem(), inbox->editAndComposeContainer());
    // Two null pointers would also satisfy the comparison above; this rules that out.
    ASSERT_NE(inbox->editAndComposeContainer(), nullptr);
}

TEST_F(InboxScreenTest, RowsBringEditBesideComposeAndTheSearchBarStartsHidden)
{
    // The ids come back in display order, top row first, so they can be compared directly with
    // what a table shows.
    const QList<int> threads = storeThreeThreads();
    HeaderControllerExt *inbox = showInbox();
    ASSERT_NE(inbox, nullptr);
    EXPECT_EQ(inbox->navigationItem()->rightBarButtonItem(), inbox->editAndComposeContainer());
    EXPECT_EQ(toolbarKinds(inbox->editAndComposeContainer(), inbox),
              (QStringList{u"Edit"_s, u"Compose"_s}));
    // Every button of both sides lies on its toolbar, where a tap reaches it.
    for (BarButtonItem *side : {inbox->leftContainer(), inbox->editAndComposeContainer()}) {
        auto *toolbar = qobject_cast<Toolbar *>(side->customView());
        ASSERT_NE(toolbar, nullptr);
        // A toolbar may grow beyond the standard side width but must not fall below it.
        EXPECT_GE(toolbar->width(), HeaderController::kBarSideWidth);
        for (BarButtonItem *item : toolbar->items()) {
            // Items without a widget of their own are passed over. For the others the centre of
            // the button has to lie on the toolbar, which still lets an edge stick out a little.
            if (QWidget *button = toolbar->widgetForItem(item)) {
                EXPECT_TRUE(toolbar->rect().contains(button->geometry().center()));
            }
        }
    }
    EXPECT_EQ(shownThreadIds(inbox->tableView()), threads);
    EXPECT_EQ(inbox->emptyView(), nullptr);

    SearchBar *bar = inbox->searchDisplayController()->searchBar();
    // As the table's header view the bar belongs to the scrolled content. The search test relies
    // on this same place being vacated during a search and filled again afterwards.
    EXPECT_EQ(inbox->tableView()->tableHeaderView(), bar);
    snapshot(u"inbox-rows"_s);
}

TEST_F(InboxScreenTest, TheBarButtonsOpenTheirScreensAndReportUsage)
{
    storeThreeThreads();
    recordOpenings({u"tt://features"_s, u"tt://compose/new"_s, u"tt://compose/onlinebuddies"_s,
                    u"tt://settings/chat_services"_s});
    // The button is given as a function because this table is built before the screen exists.
    // `usage` holds just the part of the event after "Clicked=". The two buddies cases press the
    // same button and expect the same event, but a ready outside service leads to the buddy list,
    // whereas without one an alert appears and the chat service settings open.
    const struct
    {
        const char *name;
        bool outsideServiceReady;
        std::function<BarButtonItem *(HeaderController *)> button;
        QStringList opened;
        QString alert;
        QString usage;
    } cases[] = {
        {"features",
         false,
         [](HeaderController *s) { return s->featuresButton(); },
         {u"tt://features"_s},
         {},
         u"Zarnik Feature"_s},
        {"compose",
         false,
         [](HeaderController *s) { return s->composeButton(); },
         {u"tt://compose/new"_s},
         {},
         u"Compose"_s},
        {"buddies, outside service ready",
         true,
         [](HeaderController *s) { return s->onlineBuddiesButton(); },
         {u"tt://compose/onlinebuddies"_s},
         {},
         u"Online Buddies"_s},
        {"buddies, only the built-in service",
         false,
         [](HeaderController *s) { return s->onlineBuddiesButton(); },
         {u"tt://settings/chat_services"_s},
         u"No Chat Services Found"_s,
         u"Online Buddies"_s},
    };
    HeaderControllerExt *inbox = showInbox();
    ASSERT_NE(inbox, nullptr);
    // The fixture's outside service (3) is ready or not as each case wants.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // One screen serves the whole table, so leftovers are cleared first: recorded addresses
        // would add up, and an alert left open by one case would be read as the result of the
        // next.
        opened.clear();
        for (DialogView *dialog : DialogView::visibleDialogs())
            dialog->dismissWithClickedButtonIndex(-1, false);
        chat->setIsReady(c.outsideServiceReady);
        // Texting stays ready throughout, so when `chat` is not ready the case has a working
        // service, just not an outside one.
        texting->setIsReady(true);
        // Events pile up across the cases. If the first two presses left two events, `before` is 2
        // in the third case and `mid(2)` yields what the third press added, which must be exactly
        // one event.
        const int before = int(analytics->events().size());
        BarButtonItem *button = c.button(inbox);
        ASSERT_NE(button, nullptr);
        button->trigger();
        EXPECT_EQ(opened, c.opened);
        AlertView *alert = AlertView::visibleAlert();
        // Having no alert reads as an empty title, so cases with and without an alert share one
        // comparison.
        EXPECT_EQ(alert ? alert->title() : QString(), c.alert);
        EXPECT_EQ(analytics->events().mid(before),
                  QStringList{u"Conversation Header|Clicked="_s + c.usage});
    }
}

TEST_F(InboxScreenTest, EditModeDeletesTheChosenThreadAndDoneRestoresTheBar)
{
    const QList<int> threads = storeThreeThreads();
    HeaderControllerExt *inbox = showInbox();
    ASSERT_NE(inbox, nullptr);
    TableView *table = inbox->tableView();

    inbox->editBarButton()->trigger();
    EXPECT_TRUE(inbox->isEditing());
    EXPECT_EQ(inbox->navigationItem()->rightBarButtonItem(), inbox->doneBarButton());
    // Editing clears the left side completely, leaving Done as the sole way on from the bar.
    EXPECT_EQ(inbox->navigationItem()->leftBarButtonItem(), nullptr);
    // The whole event list is compared, so merely showing the inbox must not have reported
    // anything.
    EXPECT_EQ(analytics->events(), QStringList{u"Conversation Header|Clicked=Edit"_s});
    snapshot(u"inbox-editing"_s);

    // Delete the middle row as a user does: its delete control, then the confirmation.
    TableViewCell *middle = table->cellForRowAtIndexPath({0, 1});
    ASSERT_NE(middle, nullptr);
    ASSERT_NE(middle->deleteControl(), nullptr);
    middle->deleteControl()->click();
    // The confirmation button is looked up after the first click, since deleting takes two steps
    // and the first must not remove the row by itself.
    ASSERT_NE(middle->deleteConfirmationButton(), nullptr);
    middle->deleteConfirmationButton()->click();
    // The row has to be gone at once, before the request to delete the thread has been counted;
    // the request is then given a generous limit.
    EXPECT_EQ(shownThreadIds(table), (QList<int>{threads[0], threads[2]}));
    EXPECT_TRUE(waitUntil([&] { return deleteRequests == 1; }, 30000));
    EXPECT_TRUE(rows(u"SELECT thread_id FROM threads WHERE thread_id=?"_s, {threads[1]}).isEmpty());
    // Lookup by id must still find the right neighbour after an entry in the middle of the list
    // has gone.
    EXPECT_EQ(model().itemForThreadId(threads[0])->threadId(), threads[0]);

    inbox->doneBarButton()->trigger();
    EXPECT_FALSE(inbox->isEditing());
    EXPECT_EQ(inbox->navigationItem()->rightBarButtonItem(), inbox->editAndComposeContainer());
    EXPECT_EQ(inbox->navigationItem()->leftBarButtonItem(), inbox->leftContainer());
}

TEST_F(InboxScreenTest, DeletingTheLastRowLeavesComposeAlone)
{
    const int ann = thread({person(u"+15550000001"_s, u"Ann"_s)});
    message(ann, 10, u"Hello"_s, 101);
    model().loadFromDb();
    HeaderControllerExt *inbox = showInbox();
    ASSERT_NE(inbox, nullptr);
    // The starting state is asserted so that the change to Compose alone further down is known to
    // come from the deletion.
    ASSERT_EQ(inbox->navigationItem()->rightBarButtonItem(), inbox->editAndComposeContainer());

    // Deleting through the model, not through a row's controls, shows that the bar follows the
    // model's news whatever caused the deletion.
    model().deleteThread(ann);
    EXPECT_EQ(inbox->navigationItem()->rightBarButtonItem(), inbox->composeButton());
    EXPECT_EQ(inbox->navigationItem()->rightBarButtonItem()->system(), S::Compose);
    EXPECT_TRUE(waitUntil([&] { return deleteRequests == 1; }, 30000));
    // The bar is checked immediately but the empty view is polled, so it may arrive a little later
    // than the button change.
    EXPECT_TRUE(waitUntil([&] { return inbox->emptyView() != nullptr; }));
}

TEST_F(InboxScreenTest, AStalePathNeverTakesAnotherThreadsRowAway)
{
    const QList<int> threads = storeThreeThreads();
    HeaderControllerExt *inbox = showInbox();
    ASSERT_NE(inbox, nullptr);
    TableView *table = inbox->tableView();
    // The item is fetched while the model still has it; the shared pointer keeps it alive after
    // the deletion so that it can be passed to the screen by hand.
    const HeaderItemPtr middle = model().itemForThreadId(threads[1]);
    ASSERT_NE(middle, nullptr);

    // The middle thread's row goes, but the news of it names the top row's path.
    model().removeDelegate(inbox);
    model().deleteThread(threads[1]);
    model().addDelegate(inbox);
    // The item belongs to row 1 but the path says row 0. A screen that followed the path would
    // keep threads[1] and threads[2]; the expected rows are threads[0] and threads[2], so the item
    // has to decide.
    inbox->modelDidDeleteObject(&model(), middle, IndexPath{0, 0});

    EXPECT_EQ(shownThreadIds(table), (QList<int>{threads[0], threads[2]}));
    EXPECT_TRUE(waitUntil([&] { return deleteRequests == 1; }, 30000));
}

TEST_F(InboxScreenTest, TypingSearchesTheStoreAndHighlightsTheText)
{
    const QList<int> threads = storeThreeThreads();
    HeaderControllerExt *inbox = showInbox();
    ASSERT_NE(inbox, nullptr);
    SearchDisplayController *search = inbox->searchDisplayController();
    ASSERT_NE(search, nullptr);
    // Without the pause the search starts as the text is typed, and the test need not sit out a
    // typing delay.
    search->setPausesBeforeSearching(false);
    SearchBar *bar = search->searchBar();

    typeText(bar->textField(), u"LUNCH"_s);
    // Both conditions are needed: the results table can be up while the model is still searching,
    // and its rows would then be unfinished.
    ASSERT_TRUE(
        waitUntil([&] { return search->isShowingSearchResults() && !model().isSearching(); }));
    // The typed capitals are kept as the search text, although the search itself finds the word
    // regardless of case.
    EXPECT_EQ(model().searchText(), u"LUNCH"_s);
    // The markup keeps its own static copy of the search text for highlighting bubbles. It has to
    // be set along with the model's copy and emptied again on cancel, or threads opened later
    // would go on highlighting an old search.
    EXPECT_EQ(BubbleMarkup::searchText(), u"LUNCH"_s);
    TableView *results = search->searchResultsTableView();
    EXPECT_TRUE(results->isVisible());
    EXPECT_EQ(shownThreadIds(results), (QList<int>{threads[0], threads[2]}));
    // The inbox's own table steps aside; the bar and the background move over to the results.
    EXPECT_FALSE(inbox->tableView()->isVisible());
    // A widget has one parent at a time, so the bar cannot stay the inbox table's header while it
    // is shown above the results.
    EXPECT_EQ(inbox->tableView()->tableHeaderView(), nullptr);
    EXPECT_EQ(bar->parentWidget(), results->parentWidget());
    EXPECT_TRUE(bar->isVisible());
    ASSERT_NE(inbox->spoofBackgroundImageView(), nullptr);
    EXPECT_FALSE(inbox->spoofBackgroundImageView()->image().isNull());
    snapshot(u"inbox-searching"_s);

    // A row of the results opens its thread.
    EXPECT_EQ(
        std::dynamic_pointer_cast<HeaderItem>(results->cellForRowAtIndexPath({0, 0})->object())
            ->URL(),
        HeaderItem::urlForThreadId(threads[0]));

    ASSERT_NE(bar->cancelButton(), nullptr);
    // Cancelling has to undo each of the changes checked above: both search texts, the table's
    // visibility, the bar's place and the extra background view, with the full list of rows back
    // in order.
    bar->cancelButton()->click();
    EXPECT_TRUE(waitUntil([&] { return !search->isShowingSearchResults(); }));
    EXPECT_TRUE(model().searchText().isEmpty());
    EXPECT_TRUE(BubbleMarkup::searchText().isEmpty());
    EXPECT_TRUE(inbox->tableView()->isVisible());
    EXPECT_EQ(inbox->tableView()->tableHeaderView(), bar);
    EXPECT_EQ(inbox->spoofBackgroundImageView(), nullptr);
    EXPECT_EQ(shownThreadIds(inbox->tableView()), threads);
}

TEST_F(InboxScreenTest, AThreadOpenedFromASearchResultStartsAtTheMatchingMessage)
{
    // A working thread screen is registered because this test looks inside it; recording the
    // opened address would not show where the thread is scrolled to.
    registerScreen<BubbleController>(this, u"tt://thread/(initWithThreadIdString:)"_s,
                                     [](const QString &threadId, const QVariantMap &) {
                                         return BubbleController::initWithThreadIdString(threadId);
                                     },
                                     {ScreenKind::Shared, u"tt://header"_s});
    // A long conversation whose only mention of lunch is near its start.
    const int ann = thread({person(u"+15550000001"_s, u"Ann"_s)});
    message(ann, 10, u"Good morning"_s, 100);
    message(ann, 20, u"Shall we have lunch on Friday?"_s, 101);
    // Forty later notes leave the match as the second of 42 messages, so a thread that opened at
    // its newest end would not have it on screen.
    for (int i = 0; i < 40; ++i)
        message(ann, 30 + i, u"Note number %1 of the day"_s.arg(i), 200 + i);
    model().loadFromDb();

    HeaderControllerExt *inbox = showInbox();
    ASSERT_NE(inbox, nullptr);
    SearchDisplayController *search = inbox->searchDisplayController();
    ASSERT_NE(search, nullptr);
    search->setPausesBeforeSearching(false);
    typeText(search->searchBar()->textField(), u"Lunch"_s);
    ASSERT_TRUE(
        waitUntil([&] { return search->isShowingSearchResults() && !model().isSearching(); }));
    TableView *results = search->searchResultsTableView();
    ASSERT_EQ(shownThreadIds(results), QList<int>{ann});

    // The person taps the result.
    const QRect row = results->rectForRowAtIndexPath({0, 0});
    // Row rectangles are in content coordinates and a click needs widget coordinates, hence the
    // subtraction. With a centre at y = 100 and the table scrolled by 44, the click lands at y =
    // 56.
    UserInput::click(results, row.center() - results->contentOffset());
    BubbleController *thread = nullptr;
    // Until the push has happened the top controller is another kind of screen, the cast gives
    // null and the wait goes on. The lambda leaves the found controller in `thread` for the rest
    // of the test.
    ASSERT_TRUE(waitUntil([&] {
        thread = qobject_cast<BubbleController *>(Navigator::sharedInstance().topViewController());
        return thread && thread->isViewVisible();
    }));
    // The thread's rows come from its worker.
    ASSERT_TRUE(waitUntil([&] {
        return thread->bubbleDataSource()->isLoaded() &&
               !thread->tableView()->visibleCells().isEmpty();
    }));
    UserInput::wait(100);
    snapshot(u"thread-opened-from-search"_s);

    // The matching bubble is on show with its highlight; the newest message is not.
    TableView *table = thread->tableView();
    BubbleCell *matching = nullptr;
    bool lastShown = false;
    const int rows = table->numberOfRowsInSection(0);
    // Just the cells on show are examined. Finding the match among them proves the scroll
    // position, and meeting the last row index, `rows - 1`, would mean the thread opened near its
    // end.
    for (TableViewCell *cell : table->visibleCells()) {
        auto *bubble = qobject_cast<BubbleCell *>(cell);
        if (!bubble)
            continue;
        const auto item = std::dynamic_pointer_cast<BubbleItem>(bubble->object());
        ASSERT_TRUE(item);
        if (item->message().text.contains(u"lunch"_s))
            matching = bubble;
        if (table->indexPathForCell(cell).row == rows - 1)
            lastShown = true;
    }
    ASSERT_NE(matching, nullptr) << "the thread opened elsewhere than at the match";
    EXPECT_FALSE(lastShown);
    // A cell can count as visible with just a sliver showing, so its rectangle is moved into
    // viewport coordinates and its centre must lie inside the table.
    const QRect shown = table->rectForRowAtIndexPath(table->indexPathForCell(matching))
                            .translated(-table->contentOffset());
    EXPECT_TRUE(table->rect().contains(shown.center()));
    QStringList highlighted;
    // Highlighted pieces are collected and joined, so a match split over several nodes would still
    // count. The result has the message's spelling, "lunch", not the typed "Lunch", and no other
    // text may be highlighted.
    for (const StyledTextNode &node : matching->styledTextView()->text()->nodes()) {
        if (node.className == u"matchingText"_s)
            highlighted << node.text;
    }
    EXPECT_EQ(highlighted.join(QString()), u"lunch"_s);
}

TEST_F(InboxScreenTest, ThePicturesSettingRedrawsTheRowsOnReturn)
{
    const int ann = thread({person(u"+15550000001"_s, u"Ann"_s)});
    message(ann, 10, u"Hello"_s, 101);
    // The picture address and the setting are both in place before the load, so the first drawing
    // of the row already has a picture to show.
    exec(u"UPDATE recipients SET image_url='bundle://checkmark-32.png'"_s);
    Settings::sharedInstance().setShowPicturesInHeaderView(true);
    model().loadFromDb();
    HeaderControllerExt *inbox = showInbox();
    ASSERT_NE(inbox, nullptr);
    // The cell is looked up on each call because a redraw may put another one in its place.
    // `isVisibleTo(cell)` asks whether the picture is hidden within its cell, independently of
    // whether the window is on screen.
    const auto pictureShown = [&] {
        TableViewCell *cell = inbox->tableView()->cellForRowAtIndexPath({0, 0});
        return cell && cell->imageView()->isVisibleTo(cell);
    };
    ASSERT_TRUE(pictureShown());

    Settings::sharedInstance().setShowPicturesInHeaderView(false);
    // Covering the inbox and returning makes it appear a second time, which is when it has to
    // notice the changed setting. Both moves are waited for, so the last check cannot read the row
    // too early.
    auto *other = new ViewController;
    inbox->navigationController()->pushViewController(other, false);
    ASSERT_TRUE(waitUntil([&] { return other->isViewVisible(); }));
    inbox->navigationController()->popViewControllerAnimated(false);
    ASSERT_TRUE(waitUntil([&] { return inbox->isViewVisible(); }));
    EXPECT_FALSE(pictureShown());
}

TEST_F(InboxScreenTest, AThemeChangeRedrawsTheBackgroundAndKeepsTheButtonsWorking)
{
    storeThreeThreads();
    recordOpenings({u"tt://compose/new"_s});
    HeaderControllerExt *inbox = showInbox();
    ASSERT_NE(inbox, nullptr);
    // QImage compares by content, so the wait below ends when the picture differs, not merely when
    // a new image object is made.
    const QImage before = inbox->backgroundImage();
    Settings::sharedInstance().setTheme(u"whiteout"_s);
    Themer::sharedInstance().refreshTheme();
    EXPECT_TRUE(waitUntil([&] { return inbox->backgroundImage() != before; }));
    // The Edit button made for the new theme is the one on the bar, and it works.
    EXPECT_EQ(toolbarKinds(inbox->editAndComposeContainer(), inbox),
              (QStringList{u"Edit"_s, u"Compose"_s}));
    // The button is fetched from the screen again after the theme change; a pointer taken earlier
    // could refer to a replaced button.
    inbox->editBarButton()->trigger();
    EXPECT_TRUE(inbox->isEditing());
}

TEST_F(InboxScreenTest, TheAwayReminderAsksUnlessItWasJustGiven)
{
    Settings &settings = Settings::sharedInstance();
    settings.setAway(true);
    // Both flags are set before the screen is shown because the reminder is decided as it appears.
    // The issued flag works once: it suppresses this one reminder and must be cleared by it, so
    // the next appearance asks.
    settings.setAwayWarningIssued(true);
    model().loadFromDb();
    HeaderControllerExt *inbox = showInbox();
    ASSERT_NE(inbox, nullptr);
    // The screen that turned away mode on has warned already.
    EXPECT_EQ(AlertView::visibleAlert(), nullptr);
    EXPECT_FALSE(settings.awayWarningIssued());

    // The next return asks; "No" changes nothing.
    auto *other = new ViewController;
    inbox->navigationController()->pushViewController(other, false);
    ASSERT_TRUE(waitUntil([&] { return other->isViewVisible(); }));
    inbox->navigationController()->popViewControllerAnimated(false);
    ASSERT_TRUE(waitUntil([&] { return inbox->isViewVisible(); }));
    AlertView *alert = AlertView::visibleAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), u"Notice: Tarnel is ON"_s);
    ASSERT_TRUE(alert->pressButtonWithTitle(u"No"_s));
    // Away mode must survive the "No"; the Yes path has a test of its own.
    EXPECT_TRUE(settings.away());
}

TEST_F(InboxScreenTest, ADeleteAfterTheRowsMovedTakesTheThreadTheUserChose)
{
    const QList<int> threads = storeThreeThreads(); // Cy, Bob, Ann
    HeaderControllerExt *inbox = showInbox();
    ASSERT_NE(inbox, nullptr);
    TableView *table = inbox->tableView();
    inbox->editBarButton()->trigger();

    // Ann writes while the list is in edit mode: her row moves to the top.
    message(threads[2], 40, u"Me again"_s, 104);
    bool rebuilt = false;
    // The rebuild runs in the background and reports through the callback, so the new order may be
    // read only after `rebuilt` is set.
    model().reloadInBackground([&] { rebuilt = true; });
    ASSERT_TRUE(waitUntil([&] { return rebuilt; }, 30000));
    ASSERT_EQ(shownThreadIds(table), (QList<int>{threads[2], threads[0], threads[1]}));

    // The user deletes the row that now shows Bob.
    TableViewCell *bob = table->cellForRowAtIndexPath({0, 2});
    ASSERT_NE(bob, nullptr);
    ASSERT_EQ(std::dynamic_pointer_cast<HeaderItem>(bob->object())->threadId(), threads[1]);
    bob->deleteControl()->click();
    bob->deleteConfirmationButton()->click();
    EXPECT_TRUE(waitUntil([&] { return deleteRequests == 1; }, 30000));
    EXPECT_EQ(shownThreadIds(table), (QList<int>{threads[2], threads[0]}));
    EXPECT_TRUE(rows(u"SELECT thread_id FROM threads WHERE thread_id=?"_s, {threads[1]}).isEmpty());
    // Two threads left of three shows that nothing besides Bob's was removed.
    EXPECT_EQ(rows(u"SELECT thread_id FROM threads"_s).size(), 2);
}

TEST_F(InboxScreenTest, AnsweringYesTurnsAwayOffUploadsItAndFetchesASecondLater)
{
    // Queued operations stay in the queue and time moves only when the test says.
    auto scheduler = std::make_shared<ManualScheduler>();
    Scheduler::setShared(scheduler);
    NetworkOperation::resetQueueForTesting();
    // The queue is suspended after the reset, so the suspension holds for the queue this test goes
    // on to read. Operations then stay listed instead of running and disappearing.
    NetworkOperation::queue().setSuspended(true);
    // Operations of other kinds are left out, so the comparisons below concern these two and their
    // order in the queue.
    const auto queued = [] {
        QStringList kinds;
        for (const auto &operation : NetworkOperation::queue().operations()) {
            if (std::dynamic_pointer_cast<SettingsUpdater>(operation))
                kinds << u"SettingsUpdater"_s;
            else if (std::dynamic_pointer_cast<Retriever>(operation))
                kinds << u"Retriever"_s;
        }
        return kinds;
    };

    // The issued flag is not set here, so the alert comes with the first appearance.
    Settings::sharedInstance().setAway(true);
    model().loadFromDb();
    HeaderControllerExt *inbox = showInbox();
    ASSERT_NE(inbox, nullptr);
    AlertView *alert = AlertView::visibleAlert();
    ASSERT_NE(alert, nullptr);
    ASSERT_TRUE(alert->pressButtonWithTitle(u"Yes"_s));
    EXPECT_FALSE(Settings::sharedInstance().away());
    EXPECT_EQ(queued(), QStringList{u"SettingsUpdater"_s});
    // At 0.9 seconds the upload still stands alone, and at 1.1 the fetch has joined it. Stepping
    // to either side of the second avoids depending on what happens at exactly 1.0.
    scheduler->advance(0.9);
    EXPECT_EQ(queued(), QStringList{u"SettingsUpdater"_s});
    scheduler->advance(0.2);
    EXPECT_EQ(queued(), (QStringList{u"SettingsUpdater"_s, u"Retriever"_s}));
}
