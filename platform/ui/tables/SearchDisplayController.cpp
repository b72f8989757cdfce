/*
 * Runs a search over a contents table: focus or typing in the search bar starts it, and a second
 * table laid over the contents shows the results. setActive opens and closes the search, while
 * searchAfterPause shows the table and passes the text to the results controller's data source.
 * The object starts out as its own delegate, and its show and hide callbacks attach the results
 * controller to the table and detach it again. m_active and m_showingResults are separate:
 * emptying the field hides the results but leaves the search active.
 */
#include "SearchDisplayController.h"

#include "SearchBar.h"
#include "TableDataSource.h"
#include "TableView.h"
#include "TableViewController.h"

#include "platform/foundation/Scheduler.h"

namespace {

const QString pauseRequest = QStringLiteral("searchAfterPause");

} // namespace

SearchDisplayController::SearchDisplayController(SearchBar *searchBar,
                                                 TableViewController *contentsController,
                                                 QObject *parent)
    : QObject(parent), m_searchBar(searchBar), m_contents(contentsController)
{
    setDelegate(this);
    if (m_searchBar) {
        m_searchBar->setDelegate(this);
        // The bar moves between the contents table's header and other views; replacing the
        // header must not destroy it.
        TableView::retainView(m_searchBar);
    }
}

SearchDisplayController::~SearchDisplayController()
{
    // The delayed call captures this and must not outlive the object.
    Scheduler::shared().cancelPreviousPerformRequests(this);
    if (m_resultsTable)
        m_resultsTable->deleteLater();
    // A bar inside a parent is destroyed by that parent; only one left without a parent is deleted
    // here.
    if (m_searchBar && !m_searchBar->parentWidget())
        m_searchBar->deleteLater();
}

TableViewController *SearchDisplayController::searchContentsController() const
{
    return m_contents;
}

TableViewController *SearchDisplayController::searchResultsViewController() const
{
    return m_results;
}

void SearchDisplayController::setSearchResultsViewController(TableViewController *controller)
{
    if (controller == m_results)
        return;
    // Hiding comes first, while m_results is still the old controller, so that the hide callback
    // detaches the right one.
    if (m_showingResults)
        hideResults();
    // Ownership goes by the QObject parent: a controller that has since been given another parent
    // is left alone.
    if (m_results && m_results->parent() == this)
        m_results->deleteLater();
    m_results = controller;
    if (controller)
        controller->setParent(this);
}

SearchDisplayDelegate *SearchDisplayController::delegate() const
{
    return liveDelegate();
}

void SearchDisplayController::setDelegate(SearchDisplayDelegate *delegate)
{
    m_delegate.set(delegate);
}

SearchDisplayDelegate *SearchDisplayController::liveDelegate() const
{
    return m_delegate.get();
}

void SearchDisplayController::setActive(bool visible, bool animated)
{
    if (visible == m_active)
        return;
    if (visible) {
        // Set before the focus is taken below, because that reports back through
        // searchBarTextDidBeginEditing, which calls setActive again and must find nothing to do.
        m_active = true;
        if (auto *delegate = liveDelegate())
            delegate->searchDisplayControllerWillBeginSearch(this);
        if (!m_searchBar)
            return;
        m_searchBar->setShowsCancelButton(true, animated);
        // The bar may be scrolled out of sight in the contents table's header.
        if (m_contents && m_contents->isViewLoaded()) {
            TableView *table = m_contents->tableView();
            if (table->tableHeaderView() == m_searchBar)
                table->setContentOffset(QPoint(0, -table->contentInset().top()), animated);
        }
        if (!m_searchBar->isFirstResponder())
            m_searchBar->becomeFirstResponder();
        return;
    }
    // A waiting search left alone could fire in a new search started soon after this one.
    Scheduler::shared().cancelPreviousPerformRequests(this, pauseRequest);
    if (m_showingResults)
        hideResults();
    m_active = false;
    if (m_searchBar) {
        // setText does not report back, so clearing the field does not run searchBarTextDidChange.
        m_searchBar->setText(QString());
        m_searchBar->setShowsCancelButton(false, animated);
        m_searchBar->resignFirstResponder();
    }
    if (auto *delegate = liveDelegate())
        delegate->searchDisplayControllerDidEndSearch(this);
}

TableView *SearchDisplayController::searchResultsTableView()
{
    // The table is created on first use, and again after an unload, as a hidden child of the
    // contents view.
    if (!m_resultsTable && m_contents) {
        m_resultsTable = new TableView(TableView::Style::Plain, m_contents->view());
        m_resultsTable->hide();
        if (auto *delegate = liveDelegate())
            delegate->searchDisplayControllerDidLoadSearchResultsTableView(this, m_resultsTable);
    }
    return m_resultsTable;
}

void SearchDisplayController::unloadSearchResultsTableView()
{
    if (!m_resultsTable)
        return;
    setActive(false, false);
    // The delegate may destroy the table in the callback, so a QPointer tells whether it is still
    // there.
    QPointer<TableView> table = m_resultsTable;
    if (auto *delegate = liveDelegate())
        delegate->searchDisplayControllerWillUnloadSearchResultsTableView(this, table);
    if (!table)
        return;
    if (m_results && m_results->tableView() == table)
        m_results->setTableView(nullptr);
    m_resultsTable = nullptr;
    table->hide();
    table->deleteLater();
}

void SearchDisplayController::layoutSearchResultsTableView()
{
    if (!m_resultsTable || !m_contents || !m_contents->isViewLoaded())
        return;
    const QRect contents = m_contents->tableView()->geometry();
    // The results leave room for the search bar. QRect::bottom() is top plus height minus 1, hence
    // the 1 added back: contents at 0 with height 480 and a 44 high bar give top 44 and height
    // 436.
    const int top = contents.top() + (m_searchBar ? m_searchBar->height() : 0);
    m_resultsTable->setGeometry(contents.left(), top, contents.width(),
                                qMax(0, contents.bottom() + 1 - top));
}

void SearchDisplayController::resetResults()
{
    if (!m_results)
        return;
    if (Model *model = m_results->model(); model && model->isLoading())
        model->cancel();
    if (auto dataSource = m_results->dataSource())
        dataSource->search(QString());
    // Balances the appearance calls made when the results were shown, and runs before the table is
    // taken away.
    m_results->beginAppearance(false, false);
    m_results->endAppearance(false, false);
    m_results->setTableView(nullptr);
}

void SearchDisplayController::searchDisplayControllerDidShowSearchResultsTableView(
    SearchDisplayController *controller, TableView *tableView)
{
    Q_UNUSED(controller)
    if (!m_results)
        return;
    m_results->setTableView(tableView);
    m_results->beginAppearance(true, false);
    m_results->endAppearance(true, false);
}

void SearchDisplayController::searchDisplayControllerWillHideSearchResultsTableView(
    SearchDisplayController *controller, TableView *tableView)
{
    Q_UNUSED(controller)
    Q_UNUSED(tableView)
    resetResults();
}

void SearchDisplayController::searchBarTextDidBeginEditing(SearchBar *searchBar)
{
    Q_UNUSED(searchBar)
    setActive(true, true);
}

void SearchDisplayController::searchBarTextDidChange(SearchBar *searchBar,
                                                     const QString &searchText)
{
    Q_UNUSED(searchBar)
    if (!m_active)
        setActive(true, true);
    // Without text a waiting search is dropped and the table hidden, but the Cancel button and the
    // active state stay.
    if (searchText.isEmpty()) {
        Scheduler::shared().cancelPreviousPerformRequests(this, pauseRequest);
        if (m_showingResults)
            hideResults();
        return;
    }
    if (m_pausesBeforeSearching)
        restartPauseTimer();
    else
        searchAfterPause();
}

void SearchDisplayController::searchBarSearchButtonClicked(SearchBar *searchBar)
{
    // Return puts the keyboard away so that the whole list of results shows.
    searchBar->resignFirstResponder();
}

void SearchDisplayController::searchBarCancelButtonClicked(SearchBar *searchBar)
{
    Q_UNUSED(searchBar)
    setActive(false, true);
}

void SearchDisplayController::restartPauseTimer()
{
    Scheduler &scheduler = Scheduler::shared();
    // Each edit cancels the request before it, so only a pause of the full delay starts a search.
    scheduler.cancelPreviousPerformRequests(this, pauseRequest);
    scheduler.performAfterDelay(m_searchResultsDelay, this, pauseRequest,
                                [this] { searchAfterPause(); });
}

void SearchDisplayController::searchAfterPause()
{
    if (!m_searchBar || !m_active)
        return;
    // Read now rather than when the timer started, so the search uses the latest text.
    const QString text = m_searchBar->text();
    if (text.isEmpty())
        return;
    // showResults calls the delegate, which may destroy this object; `self` is checked before a
    // member is read again.
    QPointer<SearchDisplayController> self(this);
    if (!m_showingResults)
        showResults();
    if (self && m_results) {
        if (auto dataSource = m_results->dataSource())
            dataSource->search(text);
    }
}

void SearchDisplayController::showResults()
{
    TableView *table = searchResultsTableView();
    if (!table)
        return;
    // Set before the delegate is told, so that ending the search from its callback also hides the
    // table.
    m_showingResults = true;
    layoutSearchResultsTableView();
    table->show();
    table->raise();
    if (auto *delegate = liveDelegate())
        delegate->searchDisplayControllerDidShowSearchResultsTableView(this, table);
}

void SearchDisplayController::hideResults()
{
    // The callback runs while the table is still shown and may destroy it, hence the second check
    // before hiding.
    QPointer<TableView> table = m_resultsTable;
    if (auto *delegate = liveDelegate(); delegate && table)
        delegate->searchDisplayControllerWillHideSearchResultsTableView(this, table);
    m_showingResults = false;
    if (table)
        table->hide();
}
