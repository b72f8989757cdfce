// The model's delegate list: not retaining, skipping destroyed delegates, on the main thread.
#include "TableTestSupport.h"

#include "platform/foundation/MainThread.h"

#include <thread>

namespace {

// Writes every call it receives to a list owned by the test, under its own name. Several recorders
// can share one list, which then shows the order in which delegates were told. The list must
// outlive the recorder.
class Recorder : public ModelDelegate
{
public:
    explicit Recorder(QStringList *log, const QString &name) : m_log(log), m_name(name) {}
    void modelDidStartLoad(Model *) override { m_log->append(m_name + ".start"); }
    void modelDidChange(Model *) override { m_log->append(m_name + ".change"); }
    // Logs the row and leaves out the section, so a path of {0, 3} reads "delete 3".
    void modelDidDeleteObject(Model *, const TableItemPtr &, const IndexPath &p) override
    {
        m_log->append(QStringLiteral("%1.delete %2").arg(m_name).arg(p.row));
    }
    void refresh() override { m_log->append(m_name + ".refresh"); }

private:
    QStringList *m_log;
    QString m_name;
};

} // namespace

class ModelTest : public UiFixture
{
};

TEST_F(ModelTest, DelegatesAreToldInOrderOnceEachAndDestroyedOnesAreSkipped)
{
    QStringList log;
    Model model;
    Recorder first(&log, "first");
    auto second = std::make_unique<Recorder>(&log, "second");
    model.addDelegate(&first);
    model.addDelegate(second.get());
    // Adding the same delegate again must have no effect: the log below holds "first.start" once,
    // and in the place of the first adding.
    model.addDelegate(&first);
    model.didStartLoad();
    EXPECT_EQ(log, (QStringList{"first.start", "second.start"}));

    // Destroyed without a call to removeDelegate(). The model has to notice by itself, and
    // delegates() then counts one entry.
    second.reset();
    log.clear();
    model.didChange();
    model.refreshDelegates();
    model.didDeleteObject(TableTextItem::itemWithText("x"), {0, 3});
    EXPECT_EQ(log, (QStringList{"first.change", "first.refresh", "first.delete 3"}));
    EXPECT_EQ(model.delegates().size(), 1);

    // One removal is enough, although first was added twice.
    model.removeDelegate(&first);
    log.clear();
    model.didChange();
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(ModelTest, CallsFromOtherThreadsArePostedWithoutWaitingAndDropAfterTheModelDies)
{
    QStringList log;
    Recorder recorder(&log, "r");
    auto model = std::make_unique<Model>();
    model->addDelegate(&recorder);
    // Joining before the check makes sure that didChange() has already returned on the worker. The
    // log is still empty then, and the call is delivered only while waitUntil() lets the main
    // thread run.
    std::thread worker([&] { model->didChange(); });
    worker.join();
    // Nothing ran on the worker: the call waits for the main thread.
    EXPECT_TRUE(log.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return log == QStringList{"r.change"}; }));

    // The call is queued while the model lives, and the model is destroyed before the main thread
    // gets to it. Running the events afterwards must neither reach the recorder nor touch the dead
    // model.
    std::thread late([&] { model->didStartLoad(); });
    late.join();
    model.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(log, QStringList{"r.change"});
}

TEST_F(ModelTest, ListAndSectionedDataSourcesAnswerForTheirRows)
{
    auto a = TableTextItem::itemWithText("a");
    auto b = TableTextItem::itemWithText("b");
    auto c = TableTextItem::itemWithText("c");
    auto list = ListDataSource::dataSourceWithItems({a, b});
    EXPECT_EQ(list->model(), list.get());
    EXPECT_TRUE(list->isLoaded());
    EXPECT_EQ(list->indexPathForObject(b), (IndexPath{0, 1}));
    // Neither row 5 nor section 1 exists in a list of two rows, and both answer null.
    EXPECT_EQ(list->objectForRowAtIndexPath(nullptr, {0, 5}), nullptr);
    EXPECT_EQ(list->objectForRowAtIndexPath(nullptr, {1, 0}), nullptr);
    // Row 9 lies past the end, so the insertion is refused with a default IndexPath and c is not
    // added. The next call inserts c at row 0, giving c, a, b, which is why b is found at row 2
    // below.
    EXPECT_EQ(list->tableViewWillInsertObject(nullptr, c, {0, 9}), IndexPath());
    EXPECT_EQ(list->tableViewWillInsertObject(nullptr, c, {0, 0}), (IndexPath{0, 0}));
    // A stale row is found by the item itself.
    EXPECT_EQ(list->tableViewWillRemoveObject(nullptr, b, {0, 0}), (IndexPath{0, 2}));
    EXPECT_EQ(list->items(), (QList<TableItemPtr>{c, a}));
    // A list keeps its one section when the last row goes.
    EXPECT_EQ(list->tableViewWillRemoveObject(nullptr, c, {0, 0}), (IndexPath{0, 0}));
    EXPECT_EQ(list->tableViewWillRemoveObject(nullptr, a, {0, 0}), (IndexPath{0, 0}));
    EXPECT_EQ(list->numberOfSectionsInTableView(nullptr), 1);
    EXPECT_TRUE(list->isEmpty());
    list->setItems({c, a});

    auto sectioned = SectionedDataSource::dataSourceWithItems({{a}, {b, c}}, {"Bob", "bart"});
    // "Bob" and "bart" share one letter, since case is ignored and a letter is listed once. The
    // search entry comes first when asked for.
    EXPECT_EQ(sectioned->lettersForSectionsWithSearch(true),
              (QStringList{TableView::indexSearch(), "B"}));
    // The search entry belongs to no section and answers -1. "B" answers the first section that
    // starts with it, 0 for "Bob".
    EXPECT_EQ(sectioned->sectionForSectionIndexTitle(nullptr, TableView::indexSearch(), 0), -1);
    EXPECT_EQ(sectioned->sectionForSectionIndexTitle(nullptr, "B", 1), 0);
    // Section 1 still holds b afterwards, so the answer is the path of the row. When a section
    // empties, the answer carries row -1 instead, which tells the two cases apart.
    EXPECT_EQ(sectioned->tableViewWillRemoveObject(nullptr, c, {1, 1}), (IndexPath{1, 1}));
    // Removing the last row of a section removes the section.
    EXPECT_EQ(sectioned->tableViewWillRemoveObject(nullptr, a, {0, 0}), (IndexPath{0, -1}));
    EXPECT_EQ(sectioned->sections(), QStringList{"bart"});
    EXPECT_FALSE(sectioned->isEmpty());

    // A separate model replaces the data source as the one the screen watches.
    auto remote = std::make_shared<Model>();
    list->setModel(remote);
    EXPECT_EQ(list->model(), remote.get());
}

// A changed item's row is found by the item itself, unless the data source answers the paths its
// model reports.
TEST_F(ModelTest, AnUpdatedRowIsLookedUpOrTakenAsReported)
{
    class ReportedPaths : public ListDataSource
    {
    public:
        // A data source opts in to reported paths by setting this member in its own constructor.
        ReportedPaths() { m_answersGivenPaths = true; }
    };
    auto a = TableTextItem::itemWithText("a");
    auto b = TableTextItem::itemWithText("b");
    auto gone = TableTextItem::itemWithText("gone");
    auto lookedUp = ListDataSource::dataSourceWithItems({a, b});
    ReportedPaths reported;
    reported.setItems({a, b});
    // b sits at row 1, so the stale {0, 0} is corrected to {0, 1}. An item that is not in the list
    // cannot be looked up, and its path comes back as given. With the flag set, even the stale
    // path for b is returned unchanged.
    EXPECT_EQ(lookedUp->tableViewWillUpdateObject(nullptr, b, {0, 0}), (IndexPath{0, 1}));
    EXPECT_EQ(lookedUp->tableViewWillUpdateObject(nullptr, gone, {0, 1}), (IndexPath{0, 1}));
    EXPECT_EQ(reported.tableViewWillUpdateObject(nullptr, b, {0, 0}), (IndexPath{0, 0}));
}
