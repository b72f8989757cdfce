// The search display as a user meets it: focus the bar over a list, type, wait for the typing
// delay, tap a result, cancel. Time moves only when a test advances the manual scheduler.
#include "TableTestSupport.h"

#include "platform/foundation/ManualScheduler.h"
#include "platform/foundation/Scheduler.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Names whose rows open "tt://open/<name>"; search: keeps those containing the text, as the
// screens' searchable data sources do, and tells the model's delegates.
class NamesDataSource : public ListDataSource
{
public:
    // Fills the rows while the text is still null, so the source starts with the full list. This
    // first filtering is not entered in searches and tells no delegate.
    explicit NamesDataSource(QStringList names) : m_names(std::move(names)) { filter(); }

    QStringList searches; // "<null>" for a cleared search
    // Set by a test to play a load in progress; the source itself filters at once and does not
    // load anything.
    bool loading = false;
    int cancels = 0;

    void search(const QString &text) override
    {
        // A null text is told apart from an empty one: null is logged as "<null>", an empty string
        // as itself. Tests rely on this to see that a search was cleared and not merely run with
        // no letters.
        searches.append(text.isNull() ? QStringLiteral("<null>") : text);
        m_text = text;
        // The rows are replaced before didChange(), so a delegate that reads the source when told
        // finds the new ones.
        filter();
        didChange();
    }
    bool isLoading() const override { return loading; }
    void cancel() override
    {
        // Counts the calls and ends the pretended load, so isLoading() is false from here until a
        // test sets the flag again.
        ++cancels;
        loading = false;
    }
    QString titleForEmpty() override
    {
        // Without a search there is no title; the message belongs to a search that found nothing.
        return m_text.isEmpty() ? QString() : QStringLiteral("No names found");
    }

private:
    void filter()
    {
        // Starts from the full list each time instead of the rows of the last search, so a shorter
        // or different text can bring names back. For "an" the rows are Anna, Dana, Hannah and
        // Ivan, in the order of the names.
        QList<TableItemPtr> rows;
        for (const QString &name : std::as_const(m_names)) {
            if (m_text.isEmpty() || name.contains(m_text, Qt::CaseInsensitive))
                rows.append(TableTextItem::itemWithText(name, "tt://open/" + name));
        }
        setItems(rows);
    }

    QStringList m_names;
    QString m_text;
};

// Writes each callback into the log, then does what the framework does by default (as a
// screen's own subclass would before forwarding to its screen).
class RecordingSearchDisplay : public SearchDisplayController
{
public:
    // The log is borrowed from the fixture and must outlive this object, which still writes to it
    // while a search is being taken down.
    RecordingSearchDisplay(SearchBar *bar, TableViewController *contents, QStringList *log)
        : SearchDisplayController(bar, contents, contents), m_log(log)
    {}

    void searchDisplayControllerWillBeginSearch(SearchDisplayController *) override
    {
        m_log->append("willBegin");
    }
    void searchDisplayControllerDidEndSearch(SearchDisplayController *) override
    {
        m_log->append("didEnd");
    }
    void searchDisplayControllerDidLoadSearchResultsTableView(SearchDisplayController *,
                                                              TableView *table) override
    {
        // Compares the reported table with the one the display hands out, so a plain "didLoad" in
        // the log also proves that the display already holds the table when it reports it.
        m_log->append(table == searchResultsTableView() ? "didLoad" : "didLoad(other table)");
    }
    void searchDisplayControllerWillUnloadSearchResultsTableView(SearchDisplayController *,
                                                                 TableView *) override
    {
        m_log->append("willUnload");
    }
    void searchDisplayControllerDidShowSearchResultsTableView(SearchDisplayController *controller,
                                                              TableView *table) override
    {
        // Logged before the base call, so that whatever this call sets off, such as the results
        // screen appearing, stands after it in the log.
        m_log->append("didShow");
        SearchDisplayController::searchDisplayControllerDidShowSearchResultsTableView(controller,
                                                                                      table);
    }
    void searchDisplayControllerWillHideSearchResultsTableView(SearchDisplayController *controller,
                                                               TableView *table) override
    {
        m_log->append("willHide");
        SearchDisplayController::searchDisplayControllerWillHideSearchResultsTableView(controller,
                                                                                       table);
    }

private:
    QStringList *m_log;
};

// Writes its selections and appearances into the same list as the search display, so a single
// comparison checks the order of events across both objects.
class ResultsScreen : public TableViewController
{
public:
    explicit ResultsScreen(QStringList *log) : m_log(log) {}

    void didSelectObject(const TableItemPtr &object, const IndexPath &path) override
    {
        const auto *item = dynamic_cast<const TableTextItem *>(object.get());
        // The cast relies on NamesDataSource making nothing but TableTextItem rows. The row number
        // counts within the filtered results: Carla is third among the names but is logged at 0
        // when she is the sole match.
        m_log->append(QStringLiteral("result %1 at %2").arg(item->text()).arg(path.row));
    }

protected:
    void viewWillAppear(bool animated) override
    {
        m_log->append("results.viewWillAppear");
        TableViewController::viewWillAppear(animated);
    }
    void viewDidDisappear(bool animated) override
    {
        m_log->append("results.viewDidDisappear");
        TableViewController::viewDidDisappear(animated);
    }

private:
    QStringList *m_log;
};

// A contacts list with a search bar as its table header; its results screen searches a second
// data source over the same names.
class ContactsScreen : public TableViewController
{
public:
    explicit ContactsScreen(QStringList *log) : m_log(log) { setTitle("Contacts"); }

    // Declared before results, whose initializer reads it. The fixture maps a URL for the same six
    // names, so a name added here needs its mapping there to be opened by a tap.
    const QStringList names{"Anna", "Bruno", "Carla", "Dana", "Hannah", "Ivan"};
    std::shared_ptr<NamesDataSource> results = std::make_shared<NamesDataSource>(names);
    // Null until loadView() has run.
    ResultsScreen *resultsScreen = nullptr;

protected:
    // A separate source from results, which is why filtering the results leaves the six rows of
    // this list alone.
    void createModel() override { setDataSource(std::make_shared<NamesDataSource>(names)); }
    void loadView() override
    {
        TableViewController::loadView();
        resultsScreen = new ResultsScreen(m_log);
        resultsScreen->setDataSource(results);
        // This brings the search display into being through makeSearchDisplayController(), so the
        // next line, which asks the display for its bar, has to follow it.
        setSearchViewController(resultsScreen);
        tableView()->setTableHeaderView(searchDisplayController()->searchBar());
    }
    SearchDisplayController *makeSearchDisplayController(SearchBar *bar) override
    {
        return new RecordingSearchDisplay(bar, this, m_log);
    }

private:
    QStringList *m_log;
};

// Sends the events straight to the field, which therefore gets them with or without the focus. The
// text carried by the event is what gets inserted; the key code is the upper case letter, so "a"
// goes out as 0x41, Qt::Key_A, and a character that is no letter has code 0.
void typeText(QWidget *field, const QString &text)
{
    for (const QChar c : text) {
        const int key = c.isLetter() ? int(c.toUpper().unicode()) : 0;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &release);
    }
}

void backspace(QWidget *field, int times)
{
    for (int i = 0; i < times; ++i) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
        QApplication::sendEvent(field, &press);
    }
}

// Reads the cells on screen, not the data source, so it shows what a user would see. Rows scrolled
// out of sight would be missing; the lists here are short.
QStringList rowTexts(TableView *table)
{
    QStringList texts;
    for (TableViewCell *cell : table->visibleCells())
        texts.append(cell->textLabel()->text());
    return texts;
}

} // namespace

class SearchDisplayControllerTest : public UiFixture
{
protected:
    // The order matters: the manual scheduler is shared before a screen can ask for one, the class
    // and URLs are registered before the first openURL(), and the window is shown before the
    // screen goes into it.
    void SetUp() override
    {
        UiFixture::SetUp();
        scheduler = std::make_shared<ManualScheduler>();
        Scheduler::setShared(scheduler);
        ViewControllerRegistry::sharedInstance().registerClass(
            "ContactsScreen", "",
            [this](const QString &, const QVariantMap &) { return new ContactsScreen(&log); });
        Navigator &navigator = Navigator::sharedInstance();
        navigator.urlMap().fromSharedViewController(this, "tt://contacts", "ContactsScreen");
        for (const QString name : {"Anna", "Bruno", "Carla", "Dana", "Hannah", "Ivan"}) {
            // Stands in for the screens the results lead to: opening a name's URL leaves a line in
            // the log, so its place among the callbacks can be checked.
            navigator.urlMap().fromObjectOperation(
                this, "tt://open/" + name, nullptr,
                [this, name](const QVariantMap &) { log.append("opened " + name); });
        }
        shownWindow();
        // The cast is right because the factory registered above creates a ContactsScreen for this
        // URL.
        screen = static_cast<ContactsScreen *>(navigator.openURL("tt://contacts"));
        ASSERT_NE(screen, nullptr);
        display = screen->searchDisplayController();
        ASSERT_NE(display, nullptr);
        bar = display->searchBar();
        field = bar->textField();
        // Drops whatever opening the screen has logged, so a test's expected log starts with its
        // own first action.
        log.clear();
    }

    void TearDown() override
    {
        // The fixture goes first, so anything torn down there still meets the manual scheduler and
        // not the real one.
        UiFixture::TearDown();
        Scheduler::resetShared();
    }

    // Puts the focus into the search field, as a tap does.
    void tapSearchField()
    {
        field->setFocus(Qt::MouseFocusReason);
        // A failed ASSERT leaves this helper only, not the test that called it, though the failure
        // is still recorded.
        ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }));
    }

    // Focus, type and let the typing delay pass.
    void searchFor(const QString &text)
    {
        // The focus is left alone if the field already has it. The text is typed in addition to
        // what the bar holds and does not replace it.
        if (!field->hasFocus())
            tapSearchField();
        typeText(field, text);
        scheduler->advance(SearchDisplayController::defaultSearchResultsDelay);
    }

    std::shared_ptr<ManualScheduler> scheduler;
    // Screens and search displays hold a pointer to this list. It lives as long as the fixture
    // object, so they can write to it even during TearDown().
    QStringList log;
    // This and the pointers below do not own what they point to. A test that removes the search
    // must stop using display afterwards.
    ContactsScreen *screen = nullptr;
    SearchDisplayController *display = nullptr;
    SearchBar *bar = nullptr;
    QLineEdit *field = nullptr;
};

TEST_F(SearchDisplayControllerTest, TheSearchBarIsTheTablesHeaderAndTheResultsScreenIsKept)
{
    TableView *table = screen->tableView();
    EXPECT_EQ(table->tableHeaderView(), bar);
    EXPECT_EQ(bar->geometry(), QRect(0, 0, table->width(), SearchBar::barHeight));
    // The header is part of the scrolled content, so the first row starts where the bar ends and
    // an offset of one bar height hides the bar.
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 0}).top(), SearchBar::barHeight);
    EXPECT_EQ(screen->searchViewController(), screen->resultsScreen);
    EXPECT_EQ(display->searchResultsViewController(), screen->resultsScreen);
    EXPECT_EQ(display->searchContentsController(), screen);
    EXPECT_EQ(screen->resultsScreen->superController(), screen);
    EXPECT_FALSE(display->isActive());
    // The results table is made when the first search needs it, not together with the display.
    EXPECT_FALSE(display->isSearchResultsTableViewLoaded());
    EXPECT_FALSE(bar->cancelButton()->isVisible());
}

TEST_F(SearchDisplayControllerTest, ResultsAppearOnlyAfterTheTypingDelay)
{
    screen->tableView()->setContentOffset(QPoint(0, SearchBar::barHeight));
    tapSearchField();
    EXPECT_TRUE(display->isActive());
    EXPECT_TRUE(bar->cancelButton()->isVisible());
    // The bar scrolled out of sight comes back to be typed in.
    EXPECT_EQ(screen->tableView()->contentOffset(), QPoint(0, 0));
    EXPECT_EQ(log, QStringList{"willBegin"});

    typeText(field, "an");
    // Stops a hundredth of a second short of the delay; the same hundredth, added below, is what
    // lets the search run. Together the two steps pin down the moment from both sides.
    scheduler->advance(SearchDisplayController::defaultSearchResultsDelay - 0.01);
    EXPECT_TRUE(screen->results->searches.isEmpty());
    EXPECT_FALSE(display->isShowingSearchResults());

    scheduler->advance(0.01);
    EXPECT_EQ(screen->results->searches, QStringList{"an"});
    ASSERT_TRUE(display->isShowingSearchResults());
    TableView *results = display->searchResultsTableView();
    EXPECT_TRUE(results->isVisible());
    EXPECT_EQ(rowTexts(results), (QStringList{"Anna", "Dana", "Hannah", "Ivan"}));
    // The results lie over the contents, right below the bar.
    EXPECT_EQ(results->parentWidget(), screen->view());
    EXPECT_EQ(results->geometry().top(), SearchBar::barHeight);
    // The results screen has taken over the display's table as its own, so its rows are drawn in
    // the table that lies over the contents.
    EXPECT_EQ(screen->resultsScreen->tableView(), results);
    EXPECT_TRUE(screen->resultsScreen->isViewVisible());
    // The table is loaded and shown before the results screen is told that it will appear.
    EXPECT_EQ(log, (QStringList{"willBegin", "didLoad", "didShow", "results.viewWillAppear"}));
    // The contents list is left as it was.
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 6);
}

TEST_F(SearchDisplayControllerTest, FastTypingSearchesOnceForTheLastText)
{
    tapSearchField();
    typeText(field, "a");
    // A pause of 0.3 is shorter than the delay, but the three add up to 0.9, which is longer.
    // Nothing may have been searched by then, since each key starts the wait afresh.
    scheduler->advance(0.3);
    typeText(field, "n");
    scheduler->advance(0.3);
    typeText(field, "n");
    scheduler->advance(0.3);
    EXPECT_TRUE(screen->results->searches.isEmpty());
    // A little over the rest of the delay: sums of tenths are not exact in binary.
    scheduler->advance(0.11);
    EXPECT_EQ(screen->results->searches, QStringList{"ann"});
    EXPECT_EQ(rowTexts(display->searchResultsTableView()), (QStringList{"Anna", "Hannah"}));

    // Further typing filters the shown results after the next pause.
    typeText(field, "ah");
    scheduler->advance(0.41);
    // The two letters are added to the text already there, so "ann" becomes "annah", which just
    // one of the names contains.
    EXPECT_EQ(screen->results->searches, (QStringList{"ann", "annah"}));
    EXPECT_EQ(rowTexts(display->searchResultsTableView()), QStringList{"Hannah"});
    // The second search refreshes the table in place; it is not shown a second time.
    EXPECT_EQ(log.count("didShow"), 1);
}

TEST_F(SearchDisplayControllerTest, TheDelayIsConfigurableAndCanBeSkipped)
{
    display->setSearchResultsDelay(0);
    tapSearchField();
    typeText(field, "iv");
    // Even without a delay the search waits for the scheduler's next turn.
    EXPECT_TRUE(screen->results->searches.isEmpty());
    // Advancing by zero moves no time but runs what is already due.
    scheduler->advance(0);
    EXPECT_EQ(screen->results->searches, QStringList{"iv"});

    display->setPausesBeforeSearching(false);
    // A single letter on purpose: with the pause off, the search runs inside the key event, so two
    // letters would have logged two searches.
    typeText(field, "a");
    EXPECT_EQ(screen->results->searches, (QStringList{"iv", "iva"}));
    EXPECT_EQ(rowTexts(display->searchResultsTableView()), QStringList{"Ivan"});
}

TEST_F(SearchDisplayControllerTest, TappingAResultOpensItsURLThenReportsIt)
{
    searchFor("ar");
    TableView *results = display->searchResultsTableView();
    ASSERT_EQ(rowTexts(results), QStringList{"Carla"});
    log.clear();
    touch::tapRow(results, {0, 0});
    // The order is the point: the row's URL is opened first and the screen hears of the selection
    // afterwards.
    EXPECT_EQ(log, (QStringList{"opened Carla", "result Carla at 0"}));
}

TEST_F(SearchDisplayControllerTest, CancelHidesTheResultsAndClearsTheSearch)
{
    searchFor("da");
    ASSERT_TRUE(display->isShowingSearchResults());
    TableView *results = display->searchResultsTableView();
    log.clear();
    touch::tapWidget(bar->cancelButton());
    // The table is hidden and the results screen has disappeared before the end of the search is
    // reported.
    EXPECT_EQ(log, (QStringList{"willHide", "results.viewDidDisappear", "didEnd"}));
    EXPECT_FALSE(display->isActive());
    EXPECT_FALSE(display->isShowingSearchResults());
    EXPECT_FALSE(results->isVisible());
    EXPECT_EQ(bar->text(), "");
    EXPECT_FALSE(bar->cancelButton()->isVisible());
    EXPECT_TRUE(waitUntil([&] { return !field->hasFocus(); }));
    // The results' search is cleared with a null text and the screen lets go of the table.
    EXPECT_EQ(screen->results->searches, (QStringList{"da", "<null>"}));
    // A null text matches all six names, so the next search does not begin with leftovers of "da".
    EXPECT_EQ(screen->results->items().size(), 6);
    EXPECT_FALSE(screen->resultsScreen->isViewVisible());
    EXPECT_NE(screen->resultsScreen->tableView(), results);
    // With no delegate left, the hidden table cannot call back into the results screen, which by
    // now has another table.
    EXPECT_EQ(results->delegate(), nullptr);
    // The contents show again with the bar as their header.
    EXPECT_TRUE(screen->tableView()->isVisible());
    EXPECT_EQ(screen->tableView()->tableHeaderView(), bar);
    // A typing delay still pending when Cancel is tapped does nothing afterwards.
    tapSearchField();
    typeText(field, "x");
    touch::tapWidget(bar->cancelButton());
    scheduler->advance(1);
    // Neither "x" nor a second "<null>" is added: the letter's search was dropped while waiting,
    // so there was no search to clear either.
    EXPECT_EQ(screen->results->searches, (QStringList{"da", "<null>"}));
}

TEST_F(SearchDisplayControllerTest, EmptyingTheTextHidesTheResultsUntilTheNextSearch)
{
    searchFor("br");
    ASSERT_TRUE(display->isShowingSearchResults());
    log.clear();
    // The results go away with the last letter, before the scheduler is advanced: hiding does not
    // wait for the typing delay.
    backspace(field, 2);
    EXPECT_FALSE(display->isShowingSearchResults());
    // There is no "didEnd" here, unlike after Cancel, because emptying the text does not end the
    // search.
    EXPECT_EQ(log, (QStringList{"willHide", "results.viewDidDisappear"}));
    // Still searching: the bar keeps the focus and Cancel.
    EXPECT_TRUE(display->isActive());
    EXPECT_TRUE(bar->cancelButton()->isVisible());
    scheduler->advance(1);
    // The "b" left after the first backspace was not searched, as no time passed before the second
    // one. The full second shows that no late search for it follows.
    EXPECT_EQ(screen->results->searches, (QStringList{"br", "<null>"}));

    typeText(field, "ca");
    scheduler->advance(0.4);
    EXPECT_TRUE(display->isShowingSearchResults());
    EXPECT_EQ(rowTexts(display->searchResultsTableView()), QStringList{"Carla"});
    // The results table is made once.
    EXPECT_EQ(log.count("didLoad"), 0);
    // The log was cleared after the first search, so this counts the second showing alone.
    EXPECT_EQ(log.count("didShow"), 1);
}

TEST_F(SearchDisplayControllerTest, NoMatchesShowTheResultsEmptyViewOverTheResults)
{
    searchFor("zz");
    ResultsScreen *results = screen->resultsScreen;
    ASSERT_NE(results->emptyView(), nullptr);
    EXPECT_TRUE(results->emptyView()->isVisible());
    EXPECT_EQ(results->emptyView()->title(), "No names found");
    // The empty view is placed in the contents screen's view, where the results table also lies,
    // so that it can cover the table.
    EXPECT_EQ(results->emptyView()->parentWidget(), screen->view());
    EXPECT_TRUE(
        display->searchResultsTableView()->geometry().contains(results->emptyView()->geometry()));

    touch::tapWidget(bar->cancelButton());
    EXPECT_EQ(results->emptyView(), nullptr);
}

TEST_F(SearchDisplayControllerTest, EndingASearchCancelsAResultsLoadStillRunning)
{
    searchFor("an");
    // Set after the search has finished, so the source reports a running load at the moment Cancel
    // is tapped.
    screen->results->loading = true;
    touch::tapWidget(bar->cancelButton());
    EXPECT_EQ(screen->results->cancels, 1);
    searchFor("an");
    touch::tapWidget(bar->cancelButton());
    // The first cancel() turned loading off, so the second search ends with nothing to stop and
    // the count stays at 1.
    EXPECT_EQ(screen->results->cancels, 1);
}

TEST_F(SearchDisplayControllerTest, TheResultsStayAboveTheKeyboard)
{
    // A keyboard on the screen, as a touch device has.
    Keyboard::sharedInstance().setSizes(QSize(320, 216), QSize(480, 162));
    searchFor("a");
    // The overlap is waited for and not read at once, since the geometry checked below depends on
    // the keyboard having arrived.
    ASSERT_TRUE(waitUntil([&] { return screen->keyboardOverlap() > 0; }));
    TableView *results = display->searchResultsTableView();
    QWidget *window = results->window();
    const int bottom = results->mapTo(window, QPoint(0, results->height())).y();
    EXPECT_LE(bottom, Keyboard::sharedInstance().bounds().top());
    // The results table ends where the contents table beneath it ends, so both give way to the
    // keyboard alike.
    EXPECT_EQ(results->geometry().bottom(), screen->tableView()->geometry().bottom());

    // Return puts the keyboard away; the results grow to the bottom of the screen again.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(field, &enter);
    ASSERT_TRUE(waitUntil([&] { return screen->keyboardOverlap() == 0; }));
    // Return puts away the keyboard but not the search: the results have to stay.
    EXPECT_TRUE(display->isShowingSearchResults());
    EXPECT_EQ(results->geometry().bottom(), screen->view()->rect().bottom());
}

TEST_F(SearchDisplayControllerTest, TheBarSurvivesLeavingTheTableHeaderAndComesBack)
{
    // A screen that moves the bar while results show: out of the header, then back.
    searchFor("an");
    TableView *contents = screen->tableView();
    bar->setParent(screen->view());
    // QWidget::setParent() hides the widget it moves, so the bar has to be shown again by hand.
    bar->show();
    contents->setTableHeaderView(nullptr);
    contents->hide();
    // Clearing the header must not touch a bar that has already moved to another parent: it keeps
    // its place and stays visible.
    EXPECT_EQ(bar->parentWidget(), screen->view());
    EXPECT_TRUE(bar->isVisible());

    // Cancel still has to work while the bar is outside the table; the search is ended before the
    // bar goes back into the header.
    touch::tapWidget(bar->cancelButton());
    contents->show();
    contents->setTableHeaderView(bar);
    EXPECT_EQ(contents->tableHeaderView(), bar);
    EXPECT_TRUE(bar->isVisible());
    // Replacing the header hides the bar instead of destroying it.
    QPointer<SearchBar> guard(bar);
    contents->setTableHeaderView(nullptr);
    EXPECT_FALSE(guard.isNull());
    EXPECT_FALSE(bar->isVisible());
    contents->setTableHeaderView(bar);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(contents->rectForRowAtIndexPath({0, 0}).top(), SearchBar::barHeight);
}

TEST_F(SearchDisplayControllerTest, RemovingTheSearchUnloadsTheResultsTable)
{
    searchFor("an");
    // The guarded pointers are taken while the objects still exist. They turn null on destruction,
    // which a plain pointer could not show.
    QPointer<TableView> results = display->searchResultsTableView();
    QPointer<SearchDisplayController> guard(display);
    QPointer<ResultsScreen> resultsScreen(screen->resultsScreen);
    log.clear();
    screen->setSearchViewController(nullptr);
    // Removing the search in the middle of one ends it first, with the same three steps as Cancel,
    // and unloads the table last.
    EXPECT_EQ(log, (QStringList{"willHide", "results.viewDidDisappear", "didEnd", "willUnload"}));
    EXPECT_EQ(screen->searchDisplayController(), nullptr);
    EXPECT_EQ(screen->searchViewController(), nullptr);
    // Objects released with deleteLater() go away when their deferred delete event is handled. No
    // event loop runs here, so those events are sent by hand before the pointers are checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(results.isNull());
    EXPECT_TRUE(guard.isNull());
    EXPECT_TRUE(resultsScreen.isNull());
    // The bar stays where the screen put it, with no one to tell.
    EXPECT_EQ(screen->tableView()->tableHeaderView(), bar);
    // The field still accepts text, but its display is gone. Typing and letting a second pass must
    // leave the contents list with its six rows.
    typeText(field, "an");
    scheduler->advance(1);
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 6);
}

TEST_F(SearchDisplayControllerTest, ADestroyedDelegateIsNotTold)
{
    struct Listener : SearchDisplayDelegate
    {
        int shows = 0;
        void searchDisplayControllerDidShowSearchResultsTableView(SearchDisplayController *,
                                                                  TableView *) override
        {
            ++shows;
        }
    };
    {
        // The inner block ends the listener's life while the display still has it as its delegate;
        // nothing resets the delegate by hand.
        Listener listener;
        display->setDelegate(&listener);
        EXPECT_EQ(display->delegate(), &listener);
        searchFor("an");
        EXPECT_EQ(listener.shows, 1);
        touch::tapWidget(bar->cancelButton());
    }
    // The display notices the destruction by itself and reports no delegate, so the next search
    // has no dead object to call.
    EXPECT_EQ(display->delegate(), nullptr);
    searchFor("an");
    EXPECT_TRUE(display->isShowingSearchResults());
}
