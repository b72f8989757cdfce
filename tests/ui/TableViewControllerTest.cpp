// Table screens as users meet them: opened through the navigator, rows tapped and deleted, the
// model loading, failing and changing underneath.
#include "TableTestSupport.h"

#include "platform/foundation/MainThread.h"

#include <QLineEdit>
#include <QPushButton>

#include <thread>

namespace {

// A list that loads on demand: load() only starts; finish()/fail() end the load as a network
// reply would.
class RemoteList : public ListDataSource
{
public:
    bool loaded = false;
    bool loading = false;
    int loads = 0;
    QString emptyTitle = QStringLiteral("No messages");

    bool isLoaded() const override { return loaded; }
    bool isLoading() const override { return loading; }
    // Only marks the load as running and announces it; nothing here ends it until a test calls
    // finish() or fail(). The flag is set before the announcement, so a listener that asks
    // isLoading() gets the new answer.
    void load(bool) override
    {
        ++loads;
        loading = true;
        didStartLoad();
    }
    // Items and both flags are in place before didFinishLoad(), so a listener that reads them
    // while handling it sees the finished state. An empty list is a valid result and leads to the
    // empty view.
    void finish(const QList<TableItemPtr> &items)
    {
        setItems(items);
        loading = false;
        loaded = true;
        didFinishLoad();
    }
    // `loaded` is left as it was, so after a failed first load a refresh finds nothing loaded and
    // starts again; the count goes from 1 to 2.
    void fail(const QString &error)
    {
        loading = false;
        didFailLoadWithError(error);
    }
    bool canEditRowAtIndexPath(TableView *, const IndexPath &) override { return true; }
    QString titleForEmpty() override { return emptyTitle; }
    QString subtitleForEmpty() override { return QStringLiteral("Start a conversation"); }
    // The message is not used for the title; the test finds it in the subtitle.
    QString titleForError(const QString &) override { return QStringLiteral("Oops"); }
};

class ListScreen : public TableViewController
{
public:
    explicit ListScreen(QStringList *log) : m_log(log) { setTitle("List"); }

    // Made with the screen and not in createModel(), so each screen has its own list that a test
    // can reach and drive at any time.
    std::shared_ptr<RemoteList> remote = std::make_shared<RemoteList>();
    int updates = 0;

    // The row must be a text item, as the cast gives null for any other kind.
    void didSelectObject(const TableItemPtr &object, const IndexPath &path) override
    {
        const auto *item = dynamic_cast<const TableTextItem *>(object.get());
        m_log->append(QStringLiteral("selected %1 at %2").arg(item->text()).arg(path.row));
    }
    void updateUI() override { ++updates; }

protected:
    void createModel() override
    {
        m_log->append("createModel");
        setDataSource(remote);
    }

private:
    // Borrowed from the fixture, which must outlive the screen.
    QStringList *m_log;
};

QList<TableItemPtr> rows(const QStringList &texts, const QString &url = {})
{
    QList<TableItemPtr> items;
    for (const QString &text : texts)
        items.append(TableTextItem::itemWithText(text, url.isEmpty() ? QString() : url + text));
    return items;
}

} // namespace

class TableViewControllerTest : public UiFixture
{
protected:
    // The class is registered first, since the URL map below refers to it by the name
    // `ListScreen`; the window comes last, once the URLs are mapped.
    void SetUp() override
    {
        UiFixture::SetUp();
        ViewControllerRegistry::sharedInstance().registerClass(
            "ListScreen", "",
            [this](const QString &, const QVariantMap &) { return new ListScreen(&log); });
        Navigator &navigator = Navigator::sharedInstance();
        navigator.urlMap().fromSharedViewController(this, "tt://list", "ListScreen");
        // `name` is a fresh string on each pass and is captured by value, so each operation keeps
        // its own letter after the loop has moved on.
        for (const QString name : {"a", "b"}) {
            navigator.urlMap().fromObjectOperation(
                this, "tt://open/" + name, nullptr,
                [this, name](const QVariantMap &) { log.append("opened " + name); });
        }
        shownWindow();
    }

    ListScreen *openList()
    {
        return static_cast<ListScreen *>(Navigator::sharedInstance().openURL("tt://list"));
    }

    // Shared by the screens and the URL operations, so it also shows the order between the two.
    QStringList log;
};

TEST_F(TableViewControllerTest, AppearingCreatesTheModelAndShowsLoadingThenRows)
{
    ListScreen *screen = openList();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(log, QStringList{"createModel"});
    EXPECT_EQ(screen->remote->loads, 1);
    ASSERT_NE(screen->loadingView(), nullptr);
    EXPECT_TRUE(screen->loadingView()->isVisible());
    EXPECT_EQ(screen->loadingView()->title(), "Loading...");
    EXPECT_TRUE(screen->loadingView()->showsActivity());

    screen->remote->finish(rows({"a", "b"}));
    EXPECT_EQ(screen->loadingView(), nullptr);
    EXPECT_EQ(screen->emptyView(), nullptr);
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 2);
    EXPECT_EQ(screen->tableView()->cellForRowAtIndexPath({0, 1})->textLabel()->text(), "b");
    EXPECT_GT(screen->updates, 0);
    // Loaded: appearing again does not load again.
    screen->refresh();
    EXPECT_EQ(screen->remote->loads, 1);
}

TEST_F(TableViewControllerTest, EmptyAndErrorViewsCarryTheDataSourceTexts)
{
    ListScreen *screen = openList();
    screen->remote->fail("timed out");
    ASSERT_NE(screen->errorView(), nullptr);
    EXPECT_EQ(screen->errorView()->title(), "Oops");
    EXPECT_EQ(screen->errorView()->subtitle(), "timed out");
    EXPECT_EQ(screen->loadingView(), nullptr);
    // A failed load is not retried by itself; refresh tries again.
    EXPECT_EQ(screen->remote->loads, 1);
    screen->refresh();
    EXPECT_EQ(screen->remote->loads, 2);
    // A load that succeeds with no rows replaces the error with the empty view.
    screen->remote->finish({});
    EXPECT_EQ(screen->errorView(), nullptr);
    ASSERT_NE(screen->emptyView(), nullptr);
    EXPECT_EQ(screen->emptyView()->title(), "No messages");
    EXPECT_EQ(screen->emptyView()->subtitle(), "Start a conversation");
    EXPECT_TRUE(screen->emptyView()->isVisible());
}

TEST_F(TableViewControllerTest, TapOpensTheRowsURLThenCallsDidSelectObject)
{
    ListScreen *screen = openList();
    screen->remote->finish(rows({"a", "b"}, "tt://open/"));
    // Drops the `createModel` entry from opening the screen, so only what the tap causes is
    // compared.
    log.clear();
    touch::tapRow(screen->tableView(), {0, 1});
    EXPECT_EQ(log, (QStringList{"opened b", "selected b at 1"}));

    // A row without a URL only reports the selection and does not stay highlighted.
    screen->remote->finish(rows({"plain"}));
    log.clear();
    touch::tapRow(screen->tableView(), {0, 0});
    EXPECT_EQ(log, (QStringList{"selected plain at 0"}));
    EXPECT_FALSE(screen->tableView()->indexPathForSelectedRow().isValid());
}

TEST_F(TableViewControllerTest, SwipeDeleteGoesThroughTheModelAndLeavesTheEmptyView)
{
    ListScreen *screen = openList();
    screen->remote->finish(rows({"a", "b"}));
    struct Watcher : ModelDelegate
    {
        QList<IndexPath> deleted;
        void modelDidDeleteObject(Model *, const TableItemPtr &, const IndexPath &p) override
        {
            deleted.append(p);
        }
    } watcher;
    screen->model()->addDelegate(&watcher);

    TableView *table = screen->tableView();
    touch::swipeRow(table, {0, 0});
    // The swipe only brings up the button; the row goes when the button is tapped.
    touch::tapWidget(table->cellForRowAtIndexPath({0, 0})->deleteConfirmationButton());
    EXPECT_EQ(watcher.deleted, (QList<IndexPath>{{0, 0}}));
    EXPECT_EQ(screen->remote->items().size(), 1);
    EXPECT_EQ(table->numberOfRowsInSection(0), 1);
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 0})->textLabel()->text(), "b");

    // Edit mode through the Edit button, then the last row goes the same way.
    screen->navigationItem()->setRightBarButtonItem(screen->editButton());
    screen->editButton()->trigger();
    EXPECT_TRUE(table->isEditing());
    EXPECT_EQ(screen->navigationItem()->rightBarButtonItem(), screen->doneButton());
    // Fetched anew, since the row that was here first is gone and `b` now sits at {0, 0}.
    TableViewCell *cell = table->cellForRowAtIndexPath({0, 0});
    touch::tapWidget(cell->deleteControl());
    touch::tapWidget(cell->deleteConfirmationButton());
    EXPECT_EQ(table->numberOfRowsInSection(0), 0);
    ASSERT_NE(screen->emptyView(), nullptr);
    screen->doneButton()->trigger();
    EXPECT_FALSE(table->isEditing());
    EXPECT_EQ(screen->navigationItem()->rightBarButtonItem(), screen->editButton());
}

TEST_F(TableViewControllerTest, UpdatesAndInsertsReachTheRowsAndWaitWhileHidden)
{
    ListScreen *screen = openList();
    screen->remote->finish(rows({"a", "b"}));
    TableView *table = screen->tableView();

    // The list holds shared pointers, so setText() changes the model's own item; didUpdateObject()
    // then tells the table which row to redraw.
    auto item = std::static_pointer_cast<TableTextItem>(screen->remote->items().at(1));
    item->setText("b2");
    screen->remote->didUpdateObject(item, {0, 1});
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 1})->textLabel()->text(), "b2");

    // The item was not put into the list beforehand: this one call is enough to give `new`, `a`,
    // `b2`.
    screen->remote->didInsertObject(TableTextItem::itemWithText("new"), {0, 0});
    EXPECT_EQ(table->numberOfRowsInSection(0), 3);
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 0})->textLabel()->text(), "new");

    // Changes while another screen covers this one are drawn when it shows again.
    Navigator::sharedInstance().urlMap().fromSharedViewController(this, "tt://list2", "ListScreen");
    Navigator::sharedInstance().openURL("tt://list2");
    EXPECT_FALSE(screen->isViewVisible());
    screen->remote->setItems(rows({"x"}));
    screen->remote->didChange();
    // Still the three old rows: the screen is covered, so the new list of one row waits.
    EXPECT_EQ(table->numberOfRowsInSection(0), 3);
    Navigator::sharedInstance().visibleNavigationController()->popViewControllerAnimated(false);
    EXPECT_EQ(table->numberOfRowsInSection(0), 1);
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 0})->textLabel()->text(), "x");
}

TEST_F(TableViewControllerTest, ModelCallsFromAnotherThreadArriveOnTheMainThread)
{
    ListScreen *screen = openList();
    bool onMain = false;
    // A local struct cannot use the variables of the function around it, so the flag is reached
    // through a pointer set before the watcher is added.
    struct Watcher : ModelDelegate
    {
        bool *onMain;
        void modelDidFinishLoad(Model *) override { *onMain = MainThread::isMainThread(); }
    } watcher;
    watcher.onMain = &onMain;
    screen->model()->addDelegate(&watcher);
    // The list and flags are filled here, before the thread starts, so the worker does nothing but
    // announce; finish() would change them on the worker.
    screen->remote->setItems(rows({"late"}));
    screen->remote->loaded = true;
    screen->remote->loading = false;
    std::thread worker([&] { screen->remote->didFinishLoad(); });
    worker.join();
    // Joining proves only that the worker's call has returned. The news may reach the main thread
    // later, so the row count is polled.
    ASSERT_TRUE(waitUntil([&] { return screen->tableView()->numberOfRowsInSection(0) == 1; }));
    // Starts as false, so this fails too if the watcher was never called.
    EXPECT_TRUE(onMain);
}

// A desktop's keyboard covers nothing: the table keeps its height while a field has the focus.
TEST_F(TableViewControllerTest, ADesktopKeyboardLeavesTheTableWhole)
{
    ListScreen *screen = openList();
    auto field = TableTextFieldItem::itemWithCaption("Name", "", "Your name");
    screen->remote->finish({field});
    const int fullHeight = screen->tableView()->height();
    ASSERT_GT(fullHeight, 0);
    field->textField()->setFocus();
    ASSERT_TRUE(waitUntil([] { return Keyboard::sharedInstance().isVisible(); }));
    // Lets queued events run first, so that an unchanged height is not just one that has not
    // changed yet.
    QCoreApplication::processEvents();
    EXPECT_EQ(screen->keyboardOverlap(), 0);
    EXPECT_EQ(screen->tableView()->height(), fullHeight);
}

TEST_F(TableViewControllerTest, TheTableShrinksAboveTheKeyboard)
{
    // A keyboard on the screen, as a touch device has.
    Keyboard::sharedInstance().setSizes(QSize(320, 216), QSize(480, 162));
    ListScreen *screen = openList();
    auto field = TableTextFieldItem::itemWithCaption("Name", "", "Your name");
    screen->remote->finish({field});
    const int fullHeight = screen->tableView()->height();
    TableViewCell *cell = screen->tableView()->cellForRowAtIndexPath({0, 0});
    // The cell holds the item's own text field, so focusing that field edits this row.
    ASSERT_EQ(static_cast<TableControlCell *>(cell)->control(), field->textField());
    field->textField()->setFocus();
    ASSERT_TRUE(waitUntil([&] { return screen->keyboardOverlap() > 0; }));
    EXPECT_EQ(screen->tableView()->height(), fullHeight - screen->keyboardOverlap());
    // This is the full height of the 320 x 216 size set above, so the whole keyboard lies over
    // what was the table's area.
    EXPECT_EQ(screen->keyboardOverlap(), 216);
    field->textField()->clearFocus();
    ASSERT_TRUE(waitUntil([&] { return screen->keyboardOverlap() == 0; }));
    EXPECT_EQ(screen->tableView()->height(), fullHeight);
}
