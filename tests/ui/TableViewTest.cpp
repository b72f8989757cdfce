// The table on its own: a data source of text rows and a recording delegate, driven by touches.
#include "TableTestSupport.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// Text rows per section; counts cells made so that reuse shows. Rows are editable.
class RowsDataSource : public SectionedDataSource
{
public:
    QList<IndexPath> committed;
    bool editable = true;

    // Each row's text is its section and row when made, so `1-5` is row 5 of section 1. The text
    // stays with the item, which lets tests follow a row after inserts and deletes have moved it.
    // A count of 0 gives an empty section.
    static std::shared_ptr<RowsDataSource> make(const QList<int> &counts,
                                                const QStringList &titles = {})
    {
        auto source = std::make_shared<RowsDataSource>();
        QList<QList<TableItemPtr>> sections;
        for (int s = 0; s < counts.size(); ++s) {
            QList<TableItemPtr> rows;
            for (int r = 0; r < counts.at(s); ++r)
                rows.append(TableTextItem::itemWithText(QStringLiteral("%1-%2").arg(s).arg(r)));
            sections.append(rows);
        }
        source->setItems(sections, titles);
        return source;
    }

    bool canEditRowAtIndexPath(TableView *, const IndexPath &) override { return editable; }
    // The item leaves the data source before the table is told, because the table holds its update
    // against the data source's new row count. The path given to the table is the one the row had
    // before it went.
    void commitEditingStyle(TableView *table, EditingStyle, const IndexPath &path) override
    {
        committed.append(path);
        m_items[path.section].removeAt(path.row);
        table->deleteRowsAtIndexPaths({path}, TableView::RowAnimation::Fade);
    }
    void removeRow(const IndexPath &path) { m_items[path.section].removeAt(path.row); }
    void insertRow(const IndexPath &path, const QString &text)
    {
        m_items[path.section].insert(path.row, TableTextItem::itemWithText(text));
    }
};

class RecordingDelegate : public TableViewDelegate
{
public:
    QList<IndexPath> selected;
    QHash<IndexPath, int> heights;
    // -1 stands for no height of its own, and the table then uses its default, 44 in these tests.
    int heightForRowAtIndexPath(TableView *, const IndexPath &path) override
    {
        return heights.value(path, -1);
    }
    void didSelectRowAtIndexPath(TableView *, const IndexPath &path) override
    {
        selected.append(path);
    }
};

// Gives a marker for a missing cell, so that a check fails with a readable difference instead of
// reading through null.
QString textOf(TableViewCell *cell)
{
    return cell ? cell->textLabel()->text() : QStringLiteral("<none>");
}

} // namespace

class TableViewTest : public UiFixture
{
protected:
    // The table is 440 points high, exactly ten default rows of 44, and many of the numbers in the
    // tests rest on that. The window is 20 points higher.
    void SetUp() override
    {
        UiFixture::SetUp();
        window = std::make_unique<QWidget>();
        window->resize(320, 460);
        table = new TableView(TableView::Style::Plain, window.get());
        table->setGeometry(0, 0, 320, 440);
        window->show();
    }

    // The delegate is set before the reload, so the row heights it gives are used from the start.
    // The source is also kept in `dataSource`, so tests can change the rows without the table
    // knowing.
    void load(std::shared_ptr<RowsDataSource> source)
    {
        dataSource = source;
        table->setDataSource(source);
        table->setDelegate(&delegate);
        table->reloadData();
    }

    // A clear table without separators over a red background view, its cells given `cells`.
    void showRedBackgroundView(const QColor &cells)
    {
        auto *background = new QWidget;
        // A child widget does not paint its palette's window colour unless this is on; without it
        // the red would not show.
        background->setAutoFillBackground(true);
        QPalette palette = background->palette();
        palette.setColor(QPalette::Window, QColor(200, 30, 30));
        background->setPalette(palette);
        table->setBackgroundView(background);
        table->setBackgroundColor(Qt::transparent);
        table->setCellBackgroundColor(cells);
        table->setSeparatorsVisible(false);
    }

    // Owns the table as its parent, so `table` is a plain pointer and is not deleted by the
    // fixture.
    std::unique_ptr<QWidget> window;
    TableView *table = nullptr;
    std::shared_ptr<RowsDataSource> dataSource;
    RecordingDelegate delegate;
};

TEST_F(TableViewTest, PlainSectionsLayOutHeadersAndOnlyVisibleRowsHaveCells)
{
    load(RowsDataSource::make({3, 30}, {"First", "Second"}));
    ASSERT_EQ(table->numberOfSections(), 2);
    EXPECT_EQ(table->rectForHeaderInSection(0), QRect(0, 0, 320, 22));
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 0}), QRect(0, 22, 320, 44));
    EXPECT_EQ(table->rectForHeaderInSection(1).top(), 22 + 3 * 44);
    EXPECT_EQ(table->contentSize(), QSize(320, 22 * 2 + 33 * 44));
    auto *title = qobject_cast<QLabel *>(table->headerViewForSection(1));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), "Second");

    // 440 points show the first header, 3 rows, the second header and 6 more rows.
    const QList<IndexPath> visible = table->indexPathsForVisibleRows();
    EXPECT_EQ(visible.first(), (IndexPath{0, 0}));
    // The headers and the first three rows take 176 points, leaving 264, which is exactly six
    // rows: 0 to 5.
    EXPECT_EQ(visible.last(), (IndexPath{1, 5}));
    EXPECT_EQ(textOf(table->cellForRowAtIndexPath({1, 5})), "1-5");
    // The seventh row starts at 440, so moving by one point is enough to bring it in.
    table->setContentOffset(QPoint(0, 1));
    EXPECT_EQ(table->indexPathsForVisibleRows().last(), (IndexPath{1, 6}));
    // Cell rectangles are in content coordinates, so scrolling leaves them as they are.
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 0})->geometry(), QRect(0, 22, 320, 44));
    table->setContentOffset(QPoint(0, 0));
    // Rows out of sight have no cell, although their rectangles can still be asked for.
    EXPECT_EQ(table->cellForRowAtIndexPath({1, 20}), nullptr);
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 0})->geometry(), QRect(0, 22, 320, 44));
}

TEST_F(TableViewTest, ScrollingReusesCellsOfTheSameClass)
{
    load(RowsDataSource::make({200}));
    QSet<TableViewCell *> seen;
    for (TableViewCell *cell : table->visibleCells())
        seen.insert(cell);
    const int onScreen = int(seen.size());
    // Steps of 100 pass a little over two rows at a time. The last ones ask for more than the
    // largest offset, 8800 - 440 = 8360, and stay there.
    for (int y = 0; y <= 200 * 44; y += 100) {
        table->setContentOffset(QPoint(0, y));
        for (TableViewCell *cell : table->visibleCells())
            seen.insert(cell);
    }
    // Every row was shown by a handful of widgets.
    EXPECT_LE(seen.size(), onScreen + 3);
    EXPECT_EQ(textOf(table->visibleCells().last()), "0-199");
    EXPECT_EQ(table->contentOffset().y(), 200 * 44 - 440);
    // Scrolling past the end stops at the end.
    table->setContentOffset(QPoint(0, 100000));
    EXPECT_EQ(table->contentOffset().y(), 200 * 44 - 440);
}

TEST_F(TableViewTest, ScrollToRowPlacesItAtTopMiddleOrBottom)
{
    load(RowsDataSource::make({100}));
    // Row 50 starts at 2200. Top gives 2200; Middle puts the row's centre, 2222, at the table's
    // centre, 220, giving 2002; Bottom puts its end, 2244, at 440, giving 1804.
    const struct
    {
        TableView::ScrollPosition position;
        int expectedOffset;
    } cases[] = {
        {TableView::ScrollPosition::Top, 50 * 44},
        {TableView::ScrollPosition::Middle, 50 * 44 + 22 - 220},
        {TableView::ScrollPosition::Bottom, 51 * 44 - 440},
    };
    for (const auto &c : cases) {
        table->setContentOffset(QPoint(0, 0));
        table->scrollToRowAtIndexPath({0, 50}, c.position, true);
        EXPECT_EQ(table->contentOffset().y(), c.expectedOffset);
        EXPECT_NE(table->cellForRowAtIndexPath({0, 50}), nullptr);
    }
    // Out of range: nothing moves.
    table->scrollToRowAtIndexPath({0, 500}, TableView::ScrollPosition::Top, false);
    table->scrollToRowAtIndexPath({3, 0}, TableView::ScrollPosition::Top, false);
    // Still 1804 from the Bottom case, the last one in the list above.
    EXPECT_EQ(table->contentOffset().y(), 51 * 44 - 440);
}

TEST_F(TableViewTest, ContentInsetWidensTheScrollRange)
{
    load(RowsDataSource::make({20}));
    // The margins are left, top, right, bottom: offsets now run from -30 to 880 + 50 - 440 = 490.
    table->setContentInset(QMargins(0, 30, 0, 50));
    table->setContentOffset(QPoint(0, -100));
    EXPECT_EQ(table->contentOffset().y(), -30);
    table->setContentOffset(QPoint(0, 100000));
    EXPECT_EQ(table->contentOffset().y(), 20 * 44 + 50 - 440);
}

TEST_F(TableViewTest, VariableHeightsComeFromTheDelegate)
{
    // Set before load(), so that the height is known when the rows are laid out.
    delegate.heights.insert({0, 1}, 100);
    load(RowsDataSource::make({3}));
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 1}), QRect(0, 44, 320, 100));
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 2}).top(), 144);
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 1})->height(), 100);
    // Row 1 covers 44 to 143, so this is its last point; 144 already belongs to row 2.
    EXPECT_EQ(table->indexPathForRowAtPoint(QPoint(10, 143)), (IndexPath{0, 1}));
}

TEST_F(TableViewTest, InsertAndDeleteRowsMoveTheCellsAlong)
{
    load(RowsDataSource::make({5}));
    // Kept to follow one widget through both updates: the cell showing `0-2` has to move and not
    // be made anew.
    TableViewCell *third = table->cellForRowAtIndexPath({0, 2});
    dataSource->insertRow({0, 1}, "new");
    table->insertRowsAtIndexPaths({{0, 1}}, TableView::RowAnimation::Fade);
    EXPECT_EQ(textOf(table->cellForRowAtIndexPath({0, 1})), "new");
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 3}), third);
    EXPECT_EQ(third->geometry().top(), 3 * 44);
    EXPECT_EQ(Animation::alpha(table->cellForRowAtIndexPath({0, 1})), 1.0);

    dataSource->removeRow({0, 0});
    // The path is the same as before because the rows have closed up: the two calls take out `0-0`
    // and then `new`.
    dataSource->removeRow({0, 0});
    // Both paths count from the rows as they were before this update, so they are {0, 0} and {0,
    // 1} and not {0, 0} twice.
    table->deleteRowsAtIndexPaths({{0, 0}, {0, 1}}, TableView::RowAnimation::Left);
    EXPECT_EQ(table->numberOfRowsInSection(0), 4);
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 1}), third);
    EXPECT_EQ(textOf(table->cellForRowAtIndexPath({0, 0})), "0-1");
    // Six rows less two: no cell of a deleted row is left behind.
    EXPECT_EQ(table->visibleCells().size(), 4);
    for (TableViewCell *cell : table->visibleCells())
        EXPECT_TRUE(cell->isVisible());
}

TEST_F(TableViewTest, SectionUpdatesAndBatchedRowUpdates)
{
    load(RowsDataSource::make({2, 2}, {"A", "B"}));
    // `auto` makes copies, so the edits below reach the data source only through setItems().
    auto sections = dataSource->items();
    auto titles = dataSource->sections();
    sections.insert(1, {TableTextItem::itemWithText("x")});
    titles.insert(1, "X");
    dataSource->setItems(sections, titles);
    table->insertSections({1}, TableView::RowAnimation::Top);
    ASSERT_EQ(table->numberOfSections(), 3);
    EXPECT_EQ(qobject_cast<QLabel *>(table->headerViewForSection(1))->text(), "X");
    // The old section 1 is now section 2, but its items keep their first texts.
    EXPECT_EQ(textOf(table->cellForRowAtIndexPath({2, 1})), "1-1");

    sections.removeAt(0);
    titles.removeAt(0);
    dataSource->setItems(sections, titles);
    table->deleteSections({0}, TableView::RowAnimation::Fade);
    EXPECT_EQ(table->numberOfSections(), 2);
    EXPECT_EQ(textOf(table->cellForRowAtIndexPath({0, 0})), "x");

    // Inside a batch the deletion counts from the rows before it and the insertion from the rows
    // after it: `1-0`, `1-1` loses row 0 and gets `y` as row 1, giving `1-1`, `y`.
    table->beginUpdates();
    dataSource->removeRow({1, 0});
    dataSource->insertRow({1, 1}, "y");
    table->deleteRowsAtIndexPaths({{1, 0}}, TableView::RowAnimation::Fade);
    table->insertRowsAtIndexPaths({{1, 1}}, TableView::RowAnimation::Fade);
    table->endUpdates();
    EXPECT_EQ(textOf(table->cellForRowAtIndexPath({1, 0})), "1-1");
    EXPECT_EQ(textOf(table->cellForRowAtIndexPath({1, 1})), "y");
}

TEST_F(TableViewTest, BadUpdatesNeverCrashAndTheTableFollowsTheDataSource)
{
    load(RowsDataSource::make({3}));
    // Paths out of range are skipped.
    table->deleteRowsAtIndexPaths({{0, 7}, {4, 0}, {-1, -1}}, TableView::RowAnimation::Fade);
    table->reloadRowsAtIndexPaths({{0, 9}}, TableView::RowAnimation::Fade);
    table->insertRowsAtIndexPaths({{0, 9}}, TableView::RowAnimation::Fade);
    EXPECT_EQ(table->numberOfRowsInSection(0), 3);
    // The data source changed under an update in a way the update does not say: reloaded.
    dataSource->removeRow({0, 0});
    // Two rows are gone but the update will name one: by its count 2 rows should be left, while
    // the data source has 1.
    dataSource->removeRow({0, 0});
    table->deleteRowsAtIndexPaths({{0, 0}}, TableView::RowAnimation::Fade);
    EXPECT_EQ(table->numberOfRowsInSection(0), 1);
    EXPECT_EQ(textOf(table->cellForRowAtIndexPath({0, 0})), "0-2");
}

TEST_F(TableViewTest, TapSelectsTheRowAndADragScrollsInstead)
{
    load(RowsDataSource::make({40}));
    touch::tapRow(table, {0, 2});
    EXPECT_EQ(delegate.selected, (QList<IndexPath>{{0, 2}}));
    EXPECT_TRUE(table->cellForRowAtIndexPath({0, 2})->isSelected());
    EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, 2}));

    // The finger moves up by 200 in four steps of 50, and the content follows by the same amount.
    touch::drag(table, QPoint(100, 300), QPoint(100, 100));
    EXPECT_EQ(table->contentOffset().y(), 200);
    EXPECT_EQ(delegate.selected.size(), 1);

    table->setAllowsSelection(false);
    // With an offset of 200 row 6 starts at 264 - 200 = 64 in the table, so the tap does land on
    // it and only the setting keeps it from being selected.
    touch::tapRow(table, {0, 6});
    EXPECT_EQ(delegate.selected.size(), 1);
}

TEST_F(TableViewTest, EditModeShowsDeleteControlsAndAllowsSelectionWhenAsked)
{
    load(RowsDataSource::make({4}));
    table->setEditing(true, true);
    TableViewCell *cell = table->cellForRowAtIndexPath({0, 1});
    ASSERT_TRUE(cell->showsDeleteControl());
    EXPECT_TRUE(cell->deleteControl()->isVisible());
    EXPECT_EQ(cell->contentRect().left(), TableViewCell::editControlWidth);
    EXPECT_EQ(cell->textLabel()->geometry().left(),
              TableViewCell::editControlWidth + TableViewCell::padding);

    // Without selection during editing a tap does nothing; with it, it selects.
    touch::tapRow(table, {0, 3});
    EXPECT_TRUE(delegate.selected.isEmpty());
    table->setAllowsSelectionDuringEditing(true);
    touch::tapRow(table, {0, 3});
    EXPECT_EQ(delegate.selected, (QList<IndexPath>{{0, 3}}));

    // The delete control asks for confirmation; the Delete button commits.
    touch::tapWidget(cell->deleteControl());
    EXPECT_TRUE(cell->isShowingDeleteConfirmation());
    EXPECT_EQ(table->indexPathForDeleteConfirmation(), (IndexPath{0, 1}));
    EXPECT_EQ(cell->deleteConfirmationButton()->text(), "Delete");
    touch::tapWidget(cell->deleteConfirmationButton());
    EXPECT_EQ(dataSource->committed, (QList<IndexPath>{{0, 1}}));
    EXPECT_EQ(table->numberOfRowsInSection(0), 3);
    EXPECT_EQ(textOf(table->cellForRowAtIndexPath({0, 1})), "0-2");

    table->setEditing(false, true);
    EXPECT_FALSE(table->cellForRowAtIndexPath({0, 1})->showsDeleteControl());
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 1})->contentRect().left(), 0);
}

TEST_F(TableViewTest, SwipeShowsDeleteAndATapElsewhereTakesItAway)
{
    load(RowsDataSource::make({4}));
    touch::swipeRow(table, {0, 2});
    TableViewCell *cell = table->cellForRowAtIndexPath({0, 2});
    ASSERT_TRUE(cell->isShowingDeleteConfirmation());
    // A swipe brings up the Delete button only; the delete control belongs to edit mode.
    EXPECT_FALSE(cell->showsDeleteControl());
    EXPECT_TRUE(delegate.selected.isEmpty());

    // A tap on another row only hides the button.
    touch::tapRow(table, {0, 0});
    EXPECT_FALSE(cell->isShowingDeleteConfirmation());
    EXPECT_TRUE(delegate.selected.isEmpty());

    touch::swipeRow(table, {0, 2});
    touch::tapWidget(cell->deleteConfirmationButton());
    EXPECT_EQ(dataSource->committed, (QList<IndexPath>{{0, 2}}));
    EXPECT_EQ(table->numberOfRowsInSection(0), 3);

    // Rows the data source does not let edit do not swipe.
    dataSource->editable = false;
    touch::swipeRow(table, {0, 1});
    EXPECT_FALSE(table->indexPathForDeleteConfirmation().isValid());
}

TEST_F(TableViewTest, SectionIndexScrollsToTheLettersSection)
{
    class IndexedSource : public RowsDataSource
    {
    public:
        QStringList sectionIndexTitlesForTableView(TableView *) override
        {
            return lettersForSectionsWithSearch(true);
        }
    };
    auto source = std::make_shared<IndexedSource>();
    QList<QList<TableItemPtr>> sections;
    // Four sections of 8 rows are well above the table's height, so the third can be scrolled all
    // the way to the top: it starts at 792 and the largest offset is 1100.
    for (int s = 0; s < 4; ++s) {
        QList<TableItemPtr> rows;
        for (int r = 0; r < 8; ++r)
            rows.append(TableTextItem::itemWithText(QString::number(r)));
        sections.append(rows);
    }
    source->setItems(sections, {"Alpha", "Bravo", "Charlie", "Delta"});
    table->setTableHeaderView(new QLabel("search"));
    table->tableHeaderView()->setFixedHeight(44);
    load(source);

    TableSectionIndexView *index = table->sectionIndexView();
    ASSERT_TRUE(index->isVisible());
    EXPECT_EQ(index->titles(), (QStringList{TableView::indexSearch(), "A", "B", "C", "D"}));
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 0})->width(),
              320 - TableSectionIndexView::indexWidth);

    // Entry 0 is the search mark, so entry 3 is `C`, which stands for section 2.
    touch::tap(index, index->rectForIndex(3).center());
    EXPECT_EQ(table->contentOffset().y(), table->rectForSection(2).top());
    // The search mark goes back to the top, where the table header is.
    touch::tap(index, index->rectForIndex(0).center());
    EXPECT_EQ(table->contentOffset().y(), 0);
    EXPECT_EQ(table->tableHeaderView()->geometry(), QRect(0, 0, 320, 44));
    EXPECT_EQ(table->rectForHeaderInSection(0).top(), 44);
}

TEST_F(TableViewTest, TheSectionIndexLeavesTheSearchBarsCancelButtonUncovered)
{
    class IndexedSource : public RowsDataSource
    {
    public:
        QStringList sectionIndexTitlesForTableView(TableView *) override
        {
            return lettersForSectionsWithSearch(true);
        }
    };
    class CancelCounter : public SearchBarDelegate
    {
    public:
        void searchBarCancelButtonClicked(SearchBar *) override { ++cancels; }
        int cancels = 0;
    };
    auto source = std::make_shared<IndexedSource>();
    QList<QList<TableItemPtr>> sections;
    for (int s = 0; s < 3; ++s)
        sections.append({TableTextItem::itemWithText(QString::number(s))});
    auto *bar = new SearchBar;
    CancelCounter counter;
    bar->setDelegate(&counter);
    table->setTableHeaderView(bar);
    bar->setShowsCancelButton(true, false);
    source->setItems(sections, {"Alpha", "Bravo", "Charlie"});
    load(source);

    TableSectionIndexView *index = table->sectionIndexView();
    ASSERT_TRUE(index->isVisible());
    // The bar still spans the table; only its field and button keep clear of the index.
    EXPECT_EQ(bar->geometry(), QRect(0, 0, 320, SearchBar::barHeight));
    // Both rectangles are mapped to the table, so that they can be compared with the index's
    // geometry.
    const QRect cancel(bar->cancelButton()->mapTo(table, QPoint(0, 0)),
                       bar->cancelButton()->size());
    const QRect field(bar->textField()->mapTo(table, QPoint(0, 0)), bar->textField()->size());
    EXPECT_FALSE(cancel.intersects(index->geometry())) << cancel.right() << " " << index->x();
    EXPECT_FALSE(field.intersects(index->geometry()));
    EXPECT_GT(field.width(), 100);
    // The tap goes to the table by position, so an index lying over the button would get it in the
    // button's place.
    touch::tap(table, cancel.center());
    EXPECT_EQ(counter.cancels, 1);
    saveScreenshot(window->grab().toImage(), "table-index-beside-search-bar");

    // Without an index the bar uses its whole width again.
    load(RowsDataSource::make({1}, {""}));
    EXPECT_FALSE(index->isVisible());
    // QRect::right() is the last point inside the rectangle, so the table's own right is 319; 6
    // points of margin leave 313.
    EXPECT_EQ(bar->cancelButton()->geometry().right(), 320 - 1 - 6);
}

TEST_F(TableViewTest, GroupedStyleRoundsSectionsAndClearBackgroundShowsTheBackgroundView)
{
    // The style is given at construction, so the plain table from SetUp() has to make way.
    // deleteLater() only marks it for removal by the event loop; until then the new table lies
    // over it.
    table->deleteLater();
    table = new TableView(TableView::Style::Grouped, window.get());
    table->setGeometry(0, 0, 320, 440);
    // A child added to a window already on screen stays hidden until it is shown.
    table->show();
    load(RowsDataSource::make({1, 3}, {"One", ""}));
    using Position = TableViewCell::GroupPosition;
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 0})->groupPosition(), Position::Single);
    EXPECT_EQ(table->cellForRowAtIndexPath({1, 0})->groupPosition(), Position::Top);
    EXPECT_EQ(table->cellForRowAtIndexPath({1, 1})->groupPosition(), Position::Middle);
    EXPECT_EQ(table->cellForRowAtIndexPath({1, 2})->groupPosition(), Position::Bottom);
    // The margin of 10 on each side leaves 300 of the 320 points, and the rectangle is relative to
    // the cell.
    EXPECT_EQ(table->cellForRowAtIndexPath({1, 1})->contentRect(), QRect(10, 0, 300, 44));
    // A titled section starts with its title, an untitled one with a gap.
    EXPECT_EQ(table->rectForHeaderInSection(0).height(), 36);
    EXPECT_EQ(table->rectForHeaderInSection(1).height(), 10);

    showRedBackgroundView(Qt::transparent);
    const QImage image = table->grab().toImage();
    // Beside the rounded rows and inside them the background view shows.
    EXPECT_EQ(QColor(image.pixel(3, 100)), QColor(200, 30, 30));
    // x 200 is inside the row but past its short text, so with clear cells the red behind comes
    // through.
    EXPECT_EQ(QColor(image.pixel(200, table->rectForRowAtIndexPath({1, 1}).center().y())),
              QColor(200, 30, 30));
    EXPECT_FALSE(table->cellForRowAtIndexPath({1, 1})->isSeparatorVisible());
}

namespace {

// A cell that draws its own background, as a themed row does: a picture under a clear fill.
class PictureBackedCell : public TableTextItemCell
{
public:
    // The clear colour is set on the cell itself, which marks it as one with a background of its
    // own.
    PictureBackedCell() { setBackgroundColor(Qt::transparent); }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // The painter is a temporary and ends with this statement, so the base class can open its
        // own on the same widget. The fill covers the left half only, leaving the right half for
        // whatever lies behind.
        QPainter(this).fillRect(rect().adjusted(0, 0, -width() / 2, 0), QColor(20, 40, 90));
        TableTextItemCell::paintEvent(event);
    }
};

class PictureRowsDataSource : public RowsDataSource
{
public:
    TableCellClass cellClassForObject(TableView *, const TableItemPtr &) override
    {
        return TableCellClass::of<PictureBackedCell>();
    }
};

} // namespace

// The table's cell colour is for the cells that have none of their own: a cell that draws its
// own background keeps its clear fill, so its picture and the table's background show.
TEST_F(TableViewTest, ACellsOwnBackgroundIsNotPaintedOverByTheTablesCellColour)
{
    auto source = std::make_shared<PictureRowsDataSource>();
    source->setItems({{TableTextItem::itemWithText(u"themed"_s)}}, {});
    showRedBackgroundView(Qt::white);
    table->setDataSource(source);
    table->reloadData();
    ASSERT_EQ(table->cellForRowAtIndexPath({0, 0})->backgroundColor(), QColor(Qt::transparent));

    const QImage image = table->grab().toImage();
    saveScreenshot(image, u"TableOwnCellBackground"_s);
    const int y = table->rectForRowAtIndexPath({0, 0}).center().y();
    EXPECT_EQ(QColor(image.pixel(5, y)), QColor(20, 40, 90));
    // x 300 is in the right half, where the cell adds no picture. Red and not white shows that the
    // table's cell colour was kept off it.
    EXPECT_EQ(QColor(image.pixel(300, y)), QColor(200, 30, 30));

    // A later colour for the table's cells leaves it too; plain rows take it.
    table->setCellBackgroundColor(Qt::yellow);
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 0})->backgroundColor(), QColor(Qt::transparent));
    load(RowsDataSource::make({1}));
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 0})->backgroundColor(), QColor(Qt::yellow));
}

// A grouped section title too long for the width is shown whole over two lines; one that fits
// keeps the one-line height.
TEST_F(TableViewTest, AGroupedTitleTooLongForOneLineShowsWhole)
{
    table->deleteLater();
    table = new TableView(TableView::Style::Grouped, window.get());
    table->setGeometry(0, 0, 320, 440);
    table->show();
    load(RowsDataSource::make({1, 1}, {"Short", "International Text Preference Of This Account"}));
    EXPECT_EQ(table->rectForHeaderInSection(0).height(), 36);
    auto *title = qobject_cast<QLabel *>(table->headerViewForSection(1));
    ASSERT_NE(title, nullptr);
    // Taken from the label's own font, so the line count holds whichever font the system supplies.
    const QFontMetrics metrics(title->font());
    // Two lines at least, each within the label's padded width, all inside the header.
    EXPECT_GT(metrics.horizontalAdvance(title->text()), title->width() - 40);
    EXPECT_GE(table->rectForHeaderInSection(1).height(), 2 * metrics.lineSpacing());
    // The height the wrapped text needs at this width fits in the label, so no line is cut off.
    EXPECT_LE(title->heightForWidth(title->width()), title->height());
    saveScreenshot(window->grab().toImage(), "table-grouped-long-title");
}

TEST_F(TableViewTest, PlainSectionHeadersStickToTheTopUntilTheirSectionEnds)
{
    // Section 0 spans 0..154 (a 22-point header and three rows), section 1 starts at 154.
    load(RowsDataSource::make({3, 30}, {"First", "Second"}));
    // Fetched once and used for all offsets: the header widgets are expected to move and not be
    // replaced while scrolling.
    QWidget *first = table->headerViewForSection(0);
    QWidget *second = table->headerViewForSection(1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    struct Case
    {
        int offset;
        int firstTop; // in table coordinates
        int secondTop;
    };
    // At 140 the second header is at 154 - 140 = 14 and the first, 22 high, must end there, so it
    // sits at -8. At 200 section 0 has ended at -46, which puts its header at -68, and the second
    // header, which would also be at -46, is held at 0.
    const Case cases[] = {
        {0, 0, 154},   // both where the rows put them
        {50, 0, 104},  // the first stays at the top while its rows pass under it
        {140, -8, 14}, // the end of its section pushes it up
        {200, -68, 0}, // the second has reached the top and stays there
        {0, 0, 154},   // scrolling back puts both in place again
    };
    for (const Case &c : cases) {
        // Adds the offset to failure messages, so they say which case went wrong.
        SCOPED_TRACE(c.offset);
        table->setContentOffset(QPoint(0, c.offset));
        EXPECT_EQ(first->mapTo(table, QPoint(0, 0)).y(), c.firstTop);
        EXPECT_EQ(second->mapTo(table, QPoint(0, 0)).y(), c.secondTop);
    }
    // The natural header rectangles do not move.
    table->setContentOffset(QPoint(0, 200));
    EXPECT_EQ(table->rectForHeaderInSection(1), QRect(0, 154, 320, 22));

    // A pinned header lies over the rows and takes taps itself.
    EXPECT_TRUE(table->grab().toImage().pixel(100, 10) == second->grab().toImage().pixel(100, 10));
    // Row {1, 0} lies under the header at this point, covering 176 to 220 of the content while the
    // tap is at 210, yet it must not be selected.
    touch::tap(table, QPoint(100, 10));
    EXPECT_TRUE(delegate.selected.isEmpty());
    // Below the header, at 230 in the content: rows of section 1 start at 176, so 54 points in is
    // row 1.
    touch::tap(table, QPoint(100, 30));
    EXPECT_EQ(delegate.selected, (QList<IndexPath>{{1, 1}}));
}

TEST_F(TableViewTest, GroupedSectionHeadersScrollWithTheirRows)
{
    table->deleteLater();
    table = new TableView(TableView::Style::Grouped, window.get());
    table->setGeometry(0, 0, 320, 440);
    table->show();
    load(RowsDataSource::make({3, 30}, {"First", "Second"}));
    QWidget *first = table->headerViewForSection(0);
    ASSERT_NE(first, nullptr);
    table->setContentOffset(QPoint(0, 100));
    // The full offset of 100 is taken off its natural place at 0; a pinned header would still be
    // at 0.
    EXPECT_EQ(first->mapTo(table, QPoint(0, 0)).y(), -100);
}
