/*
 * Runs a screen whose rows come from a data source and whose state follows a model. Changes in the
 * model arrive as delegate callbacks, and most of them mark the rows as stale or edit single rows
 * in the table. They then meet in updateView, which starts a load if one is due, reloads stale
 * rows, picks the loading, error or empty view, and lays everything out. While the screen is not
 * showing, changes are only marked and wait for viewWillAppear. The table in use is normally the
 * screen's own, but another one can be put in its place, and the state views follow it.
 */
#include "TableViewController.h"

#include <QApplication>

#include "SearchBar.h"
#include "SearchDisplayController.h"
#include "TableDataSource.h"
#include "TableLinkedItem.h"
#include "TableSectionIndexView.h"
#include "TableStateView.h"
#include "TableViewCell.h"
#include "platform/ui/navigation/BarButtonItem.h"
#include "platform/ui/navigation/LayoutView.h"
#include "platform/ui/navigation/NavigationItem.h"
#include "platform/ui/navigation/Navigator.h"

#include "platform/foundation/MainThread.h"

#include <QEvent>

TableViewController::TableViewController(TableView::Style style, QObject *parent)
    : ViewController(parent), m_style(style)
{
    setAutoresizesForKeyboard(true);
}

TableViewController::~TableViewController()
{
    // The data source (and so the model) is still held here.
    if (m_watchedModel)
        m_watchedModel->removeDelegate(this);
}

// Loads the view first, so callers can rely on the screen's own table having been made. Code that
// must not trigger loading tests m_tableView directly instead.
TableView *TableViewController::tableView()
{
    view();
    // A borrowed table that was destroyed gives way to the screen's own.
    if (!m_tableView)
        m_tableView = m_ownTableView;
    return m_tableView;
}

// Null goes back to the screen's own table. The call to tableView() comes first because
// m_ownTableView exists only once the view is loaded.
void TableViewController::setTableView(TableView *table)
{
    TableView *current = tableView();
    TableView *next = table ? table : m_ownTableView;
    if (next == current)
        return;
    // Only a borrowed table is detached. The screen's own table keeps its delegate while another
    // stands in for it.
    if (current && current != m_ownTableView) {
        current->removeEventFilter(this);
        current->setDelegate(nullptr);
        current->setDataSource(nullptr);
    }
    // The state views lie over the table they describe; they are made again for the new one.
    showStateView(m_loadingView, false);
    showStateView(m_emptyView, false);
    showStateView(m_errorView, false);
    m_tableView = next;
    // A borrowed table is moved by its owner, so its geometry has to be watched for the state
    // views to follow. The own table needs no filter, since layoutTable sets its frame and places
    // the state views itself.
    if (next != m_ownTableView)
        next->installEventFilter(this);
    next->setDelegate(this);
    next->setDataSource(m_dataSource);
    invalidateView();
}

bool TableViewController::eventFilter(QObject *watched, QEvent *event)
{
    // Only geometry events: others also arrive while the table is being destroyed.
    if ((event->type() == QEvent::Resize || event->type() == QEvent::Move) &&
        watched == m_tableView.data())
        placeStateViews();
    return ViewController::eventFilter(watched, event);
}

// Builds the container and the table inside it. The layout callback can run before the table
// exists, which is why layoutTable checks for it.
void TableViewController::loadView()
{
    auto *container = new LayoutView([this] { layoutTable(); });
    container->setAutoFillBackground(true);
    QPalette palette = container->palette();
    palette.setColor(QPalette::Window, Qt::white);
    container->setPalette(palette);
    m_ownTableView = new TableView(m_style, container);
    m_ownTableView->setDelegate(this);
    if (m_dataSource)
        m_ownTableView->setDataSource(m_dataSource);
    m_tableView = m_ownTableView;
    // Must come before layoutTable, which reaches the container through view().
    setView(container);
    layoutTable();
}

// Gives the own table the container's area less the part under the keyboard: a container 480 high
// with an overlap of 216 leaves a table 264 high. A borrowed table keeps its frame, but the state
// views over it are still placed.
void TableViewController::layoutTable()
{
    if (!m_ownTableView)
        return;
    QWidget *container = view();
    const QRect frame(0, 0, container->width(), qMax(0, container->height() - m_keyboardOverlap));
    m_ownTableView->setGeometry(frame);
    placeStateViews();
    if (m_searchController)
        m_searchController->layoutSearchResultsTableView();
}

// State views share the table's parent, so the table's geometry can be used for them unchanged.
// With a table at 0,0 of 320 by 480 and a header 44 high, they get 0,44 and 320 by 436.
void TableViewController::placeStateViews()
{
    TableView *table = tableView();
    // The state views cover the rows but leave the table header (a search bar) usable.
    const int headerHeight = table->tableHeaderView() ? table->tableHeaderView()->height() : 0;
    for (TableStateView *state : {m_loadingView, m_emptyView, m_errorView}) {
        if (state)
            state->setGeometry(table->geometry().adjusted(0, headerHeight, 0, 0));
    }
}

// Calls createModel at most once. The flag is set before the call, so a nested call from inside
// createModel returns at once.
void TableViewController::ensureModel()
{
    if (m_modelCreated)
        return;
    m_modelCreated = true;
    createModel();
}

void TableViewController::setDataSource(std::shared_ptr<TableDataSource> dataSource)
{
    Q_ASSERT(MainThread::isMainThread());
    // A data source given from outside counts as the model having been made, so ensureModel will
    // not call createModel later and replace it. This holds even when null is passed.
    m_modelCreated = true;
    if (m_dataSource == dataSource)
        return;
    // Done before m_dataSource is replaced, because letting go of the old data source may destroy
    // its model.
    if (m_watchedModel)
        m_watchedModel->removeDelegate(this);
    m_dataSource = std::move(dataSource);
    m_watchedModel = m_dataSource ? m_dataSource->model() : nullptr;
    if (m_watchedModel)
        m_watchedModel->addDelegate(this);
    // The error and the load attempt belonged to the old model; clearing both lets updateView load
    // the new one.
    m_modelError.clear();
    m_loadAttempted = false;
    if (m_tableView)
        m_tableView->setDataSource(m_dataSource);
    invalidateView();
}

Model *TableViewController::model() const
{
    return m_dataSource ? m_dataSource->model() : nullptr;
}

// True from viewWillAppear until viewDidDisappear, so a screen still moving in or out is updated
// as well. A view that was never loaded does not count, which keeps model callbacks from loading
// it through this test.
bool TableViewController::isShowingScreen() const
{
    return isViewLoaded() && (m_appearing || isViewVisible());
}

void TableViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    // Set before ensureModel, so that a data source set by createModel already finds the screen
    // showing if its view is loaded.
    m_appearing = true;
    ensureModel();
    if (m_tableView && m_tableView->indexPathForSelectedRow().isValid())
        m_tableView->deselectRowAtIndexPath(m_tableView->indexPathForSelectedRow(), animated);
    updateView();
}

void TableViewController::viewDidDisappear(bool animated)
{
    ViewController::viewDidDisappear(animated);
    m_appearing = false;
}

// Marks the rows for a full reload. Off screen nothing else happens, and the mark stays until
// updateView runs from viewWillAppear.
void TableViewController::invalidateView()
{
    m_viewInvalid = true;
    if (isShowingScreen())
        updateView();
}

// Allows one more load attempt. The error is dropped only when the model is neither loaded nor
// loading, the case in which updateView can start a load; a loaded model keeps the error of a
// failed reload.
void TableViewController::refresh()
{
    m_loadAttempted = false;
    Model *current = model();
    if (current && !current->isLoaded() && !current->isLoading())
        m_modelError.clear();
    invalidateView();
}

void TableViewController::updateView()
{
    view();
    Model *current = model();
    if (current && !current->isLoaded() && !current->isLoading() && !m_loadAttempted &&
        m_modelError.isEmpty()) {
        // Set before load, because the callbacks can re-enter updateView during the call. It also
        // stops a failed or cancelled load from being started again on every update, until refresh
        // or a new data source resets it.
        m_loadAttempted = true;
        // The model reports its start (and maybe its end) through the delegate callbacks,
        // which come back here.
        current->load(false);
    }
    if (m_viewInvalid) {
        // Cleared before the reload, so that an invalidateView during reloadData is not lost.
        m_viewInvalid = false;
        tableView()->reloadData();
    }
    const bool loaded = current && current->isLoaded();
    // Loading more rows does not count as loading here, so the rows already present stay
    // uncovered.
    const bool loading = current && current->isLoading() && !current->isLoadingMore();
    const bool empty = !m_dataSource || m_dataSource->isEmpty();
    // A loaded model with rows that loads again keeps showing its rows; the loading view appears
    // only if there is nothing to show or the first load has not finished. The error view likewise
    // needs an empty table, so a failed reload does not hide old rows.
    showStateView(m_loadingView, loading && (!loaded || empty));
    showStateView(m_errorView, !loading && !m_modelError.isEmpty() && empty);
    // The empty view needs a finished load without error and at least one text or image from the
    // data source; otherwise the bare table is shown.
    showStateView(m_emptyView, !loading && m_modelError.isEmpty() && loaded && empty &&
                                   m_dataSource &&
                                   (!m_dataSource->titleForEmpty().isEmpty() ||
                                    !m_dataSource->subtitleForEmpty().isEmpty() ||
                                    !m_dataSource->imageForEmpty().isNull()));
    if (m_loadingView) {
        m_loadingView->setTitle(m_dataSource->titleForLoading(loaded));
        m_loadingView->setShowsActivity(true);
    }
    if (m_errorView) {
        m_errorView->setTitle(m_dataSource->titleForError(m_modelError));
        m_errorView->setSubtitle(m_dataSource->subtitleForError(m_modelError));
        m_errorView->setImage(m_dataSource->imageForError(m_modelError));
    }
    if (m_emptyView) {
        m_emptyView->setTitle(m_dataSource->titleForEmpty());
        m_emptyView->setSubtitle(m_dataSource->subtitleForEmpty());
        m_emptyView->setImage(m_dataSource->imageForEmpty());
    }
    // Views made by showStateView above have no geometry yet and get it here.
    layoutTable();
    updateUI();
}

// Creates or removes one state view. The slot is a reference so that the member itself is set or
// cleared; if the view is already in the wanted state nothing changes. Deletion waits for the
// event loop, so the view is hidden at once.
void TableViewController::showStateView(TableStateView *&slot, bool show)
{
    if (show && !slot) {
        slot = new TableStateView(tableView()->parentWidget());
        slot->setBackgroundColor(tableView()->backgroundColor());
        slot->show();
        slot->raise();
    } else if (!show && slot) {
        slot->hide();
        slot->deleteLater();
        slot = nullptr;
    }
}

BarButtonItem *TableViewController::editButton()
{
    if (!m_editButton) {
        m_editButton = BarButtonItem::systemItem(BarButtonItem::SystemItem::Edit, this);
        connect(m_editButton, &BarButtonItem::triggered, this, [this] { setEditing(true, true); });
    }
    return m_editButton;
}

BarButtonItem *TableViewController::doneButton()
{
    if (!m_doneButton) {
        m_doneButton = BarButtonItem::systemItem(BarButtonItem::SystemItem::Done, this);
        connect(m_doneButton, &BarButtonItem::triggered, this, [this] { setEditing(false, true); });
    }
    return m_doneButton;
}

TableViewController *TableViewController::searchViewController() const
{
    return m_searchController ? m_searchController->searchResultsViewController() : nullptr;
}

void TableViewController::setSearchViewController(TableViewController *searchViewController)
{
    // Null takes the search apart: the results table is unloaded while the results controller is
    // still attached, and only then is the link cut.
    if (!searchViewController) {
        if (m_searchController) {
            m_searchController->unloadSearchResultsTableView();
            m_searchController->setSearchResultsViewController(nullptr);
            m_searchController->deleteLater();
            m_searchController = nullptr;
        }
        return;
    }
    if (!m_searchController) {
        auto *searchBar = new SearchBar;
        searchBar->sizeToFit();
        m_searchController = makeSearchDisplayController(searchBar);
        // An override of makeSearchDisplayController may return an object without a parent; it is
        // then owned by this controller.
        if (!m_searchController->parent())
            m_searchController->setParent(this);
    }
    searchViewController->setSuperController(this);
    m_searchController->setSearchResultsViewController(searchViewController);
}

SearchDisplayController *TableViewController::makeSearchDisplayController(SearchBar *searchBar)
{
    return new SearchDisplayController(searchBar, this, this);
}

// Asks without loading the view; a screen with no table yet is not editing.
bool TableViewController::isEditing() const
{
    return m_tableView && m_tableView->isEditing();
}

void TableViewController::setEditing(bool editing, bool animated)
{
    tableView()->setEditing(editing, animated);
    NavigationItem *item = navigationItem();
    BarButtonItem *right = item->rightBarButtonItem();
    // Swaps the button only if it is this controller's own Edit or Done, leaving a screen's other
    // button alone. The null test matters: an empty slot would otherwise equal a button that has
    // not been made yet.
    if (right && (right == m_editButton || right == m_doneButton))
        item->setRightBarButtonItem(editing ? doneButton() : editButton());
}

void TableViewController::didSelectObject(const TableItemPtr &object, const IndexPath &atIndexPath)
{
    Q_UNUSED(object)
    Q_UNUSED(atIndexPath)
}

bool TableViewController::shouldOpenURL(const QString &url)
{
    Q_UNUSED(url)
    return true;
}

// The width left for row content: a grouped table 320 wide without a section index gives 320 - 2 *
// 10 = 300.
int TableViewController::contentWidthForRows() const
{
    int width = m_tableView->width();
    if (!m_tableView->sectionIndexView()->titles().isEmpty())
        width -= TableSectionIndexView::indexWidth;
    if (m_style == TableView::Style::Grouped)
        width -= 2 * TableViewCell::groupedMargin;
    return width;
}

// Returns -1 when there is no height to give: variable heights are off, or the data source, the
// item or its cell class is missing.
int TableViewController::heightForRowAtIndexPath(TableView *tableView, const IndexPath &indexPath)
{
    if (!m_variableHeightRows || !m_dataSource)
        return -1;
    const TableItemPtr object = m_dataSource->objectForRowAtIndexPath(tableView, indexPath);
    if (!object)
        return -1;
    const TableCellClass cellClass = m_dataSource->cellClassForObject(tableView, object);
    return cellClass.isValid() ? cellClass.rowHeight(object, contentWidthForRows()) : -1;
}

void TableViewController::didSelectRowAtIndexPath(TableView *tableView, const IndexPath &indexPath)
{
    if (!m_dataSource)
        return;
    const TableItemPtr object = m_dataSource->objectForRowAtIndexPath(tableView, indexPath);
    if (!object)
        return;
    // Opening a URL or a subclass's didSelectObject may destroy this controller, so the pointer is
    // checked after each before any member is touched.
    QPointer<TableViewController> self(this);
    bool opened = false;
    if (const auto *linked = dynamic_cast<const TableLinkedItem *>(object.get())) {
        const QString url = linked->URL();
        if (!url.isEmpty() && shouldOpenURL(url)) {
            Navigator::sharedInstance().openURL(url);
            opened = true;
        }
    }
    if (!self)
        return;
    didSelectObject(object, indexPath);
    // Without a new screen over it the row would stay highlighted.
    if (self && !opened && m_tableView && !m_tableView->isEditing())
        m_tableView->deselectRowAtIndexPath(indexPath, true);
}

void TableViewController::accessoryButtonTappedForRowWithIndexPath(TableView *tableView,
                                                                   const IndexPath &indexPath)
{
    if (!m_dataSource)
        return;
    const TableItemPtr object = m_dataSource->objectForRowAtIndexPath(tableView, indexPath);
    if (const auto *linked = dynamic_cast<const TableLinkedItem *>(object.get())) {
        if (!linked->accessoryURL().isEmpty() && shouldOpenURL(linked->accessoryURL()))
            Navigator::sharedInstance().openURL(linked->accessoryURL());
    }
}

void TableViewController::modelDidStartLoad(Model *model)
{
    Q_UNUSED(model)
    m_modelError.clear();
    // The rows are not marked as stale, since starting a load changes only which state view is
    // due.
    if (isShowingScreen())
        updateView();
}

void TableViewController::modelDidFinishLoad(Model *model)
{
    Q_UNUSED(model)
    m_modelError.clear();
    // The data source hears of the finished load before the rows are reloaded from it.
    if (m_dataSource)
        m_dataSource->tableViewDidLoadModel(tableView());
    invalidateView();
}

void TableViewController::modelDidFailLoadWithError(Model *model, const QString &error)
{
    Q_UNUSED(model)
    m_modelError = error.isEmpty() ? QStringLiteral("Error") : error;
    invalidateView();
}

void TableViewController::modelDidCancelLoad(Model *model)
{
    Q_UNUSED(model)
    invalidateView();
}

void TableViewController::modelDidChange(Model *model)
{
    Q_UNUSED(model)
    invalidateView();
}

void TableViewController::modelDidUpdateObject(Model *model, const TableItemPtr &object,
                                               const IndexPath &atIndexPath)
{
    Q_UNUSED(model)
    if (!m_dataSource)
        return;
    // Off screen the data source is not asked for a path, since the full reload on return reads
    // the item anew.
    if (!isShowingScreen()) {
        invalidateView();
        return;
    }
    const IndexPath path =
        m_dataSource->tableViewWillUpdateObject(tableView(), object, atIndexPath);
    if (path.isValid())
        m_tableView->reloadRowsAtIndexPaths({path}, TableView::RowAnimation::Fade);
    updateView();
}

void TableViewController::modelDidInsertObject(Model *model, const TableItemPtr &object,
                                               const IndexPath &atIndexPath)
{
    Q_UNUSED(model)
    if (!m_dataSource)
        return;
    // Unlike an update, an insertion or removal is passed to the data source even off screen; only
    // the table animation is skipped there, and a full reload is marked instead.
    const IndexPath path =
        m_dataSource->tableViewWillInsertObject(tableView(), object, atIndexPath);
    if (!isShowingScreen()) {
        invalidateView();
        return;
    }
    if (path.isValid())
        m_tableView->insertRowsAtIndexPaths({path}, TableView::RowAnimation::Top);
    updateView();
}

void TableViewController::modelDidDeleteObject(Model *model, const TableItemPtr &object,
                                               const IndexPath &atIndexPath)
{
    Q_UNUSED(model)
    if (!m_dataSource)
        return;
    const IndexPath path =
        m_dataSource->tableViewWillRemoveObject(tableView(), object, atIndexPath);
    if (!isShowingScreen()) {
        invalidateView();
        return;
    }
    // A path with a section but a negative row, such as section 2 and row -1, means that the whole
    // section goes. This is tested before the single-row case.
    if (path.section >= 0 && path.row < 0)
        m_tableView->deleteSections({path.section}, TableView::RowAnimation::Fade);
    else if (path.isValid())
        m_tableView->deleteRowsAtIndexPaths({path}, TableView::RowAnimation::Left);
    updateView();
}

// Groups the row changes that follow into one table update. Off screen no rows are edited one by
// one, so no group is opened.
void TableViewController::modelDidBeginUpdates(Model *model)
{
    Q_UNUSED(model)
    if (isShowingScreen())
        tableView()->beginUpdates();
}

void TableViewController::modelDidEndUpdates(Model *model)
{
    Q_UNUSED(model)
    if (isShowingScreen())
        tableView()->endUpdates();
}

void TableViewController::keyboardWillAppear(bool animated, const QRect &withBounds)
{
    ViewController::keyboardWillAppear(animated, withBounds);
    QWidget *container = view();
    QWidget *window = container->window();
    const int bottom = container->mapTo(window, QPoint(0, container->height())).y();
    // The overlap is how far the container reaches below the keyboard's top edge. With the
    // container's bottom at 460 and the keyboard's top at 264 it is 196; a keyboard wholly below
    // the container gives a negative number, which becomes 0.
    m_keyboardOverlap = qBound(0, bottom - withBounds.top(), container->height());
    // The table is shortened before the scroll below, so that the scroll works with the visible
    // height.
    layoutTable();
    // The row being edited stays above the keyboard.
    TableView *table = tableView();
    QWidget *focused = QApplication::focusWidget();
    if (!table || !focused || !table->isAncestorOf(focused))
        return;
    // The focused widget may be nested deep in a cell, so each visible cell is tested as an
    // ancestor. Focus in the table but outside its cells, as in a header, causes no scroll.
    for (TableViewCell *cell : table->visibleCells()) {
        if (cell->isAncestorOf(focused)) {
            table->scrollToRowAtIndexPath(table->indexPathForCell(cell),
                                          TableView::ScrollPosition::None, false);
            return;
        }
    }
}

void TableViewController::keyboardWillDisappear(bool animated, const QRect &withBounds)
{
    ViewController::keyboardWillDisappear(animated, withBounds);
    m_keyboardOverlap = 0;
    layoutTable();
}

SearchDisplayController *TableViewController::searchDisplayController() const
{
    return m_searchController;
}
