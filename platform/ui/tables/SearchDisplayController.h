#pragma once

#include "SearchBarDelegate.h"
#include "SearchDisplayDelegate.h"
#include "platform/ui/app/DelegateLifetime.h"

#include <QObject>
#include <QPointer>

class SearchBar;
class TableView;
class TableViewController;

// Puts a search over a table screen (the contents controller): the search bar, usually the
// contents table's header, and a results table laid over the contents below the bar, drawn by a
// second table screen (the results controller) over its own data source.
//
// Focusing the bar makes the search active (Cancel shows); each edit of the text restarts the
// typing delay (searchResultsDelay seconds on the shared Scheduler), after which the results
// table shows and the results controller's data source is asked to `search:` the text.
// Emptying the text hides the results; Cancel hides them, clears the text and ends the search.
//
// The controller is its own delegate unless given another: its handlers give the results
// controller the results table and make it appear when the table shows, and reset the results
// (the data source's search cleared, the controller disappears and lets go of the table) when
// it hides. Subclasses override them to add to that.
class SearchDisplayController : public QObject,
                                public SearchBarDelegate,
                                public SearchDisplayDelegate
{
    Q_OBJECT

public:
    static constexpr double defaultSearchResultsDelay = 0.4;

    // The controller becomes the bar's delegate. A bar without a parent widget is destroyed with
    // the controller; one placed in a view belongs to that view.
    SearchDisplayController(SearchBar *searchBar, TableViewController *contentsController,
                            QObject *parent = nullptr);
    ~SearchDisplayController() override;

    SearchBar *searchBar() const { return m_searchBar; }
    TableViewController *searchContentsController() const;
    // The screen that draws the results; the controller keeps it (as a child object).
    TableViewController *searchResultsViewController() const;
    void setSearchResultsViewController(TableViewController *controller);

    // The controller itself unless another delegate was set.
    SearchDisplayDelegate *delegate() const;
    void setDelegate(SearchDisplayDelegate *delegate);

    // Whether searching waits for a pause in typing (on by default) and how long, in seconds.
    bool pausesBeforeSearching() const { return m_pausesBeforeSearching; }
    void setPausesBeforeSearching(bool pauses) { m_pausesBeforeSearching = pauses; }
    double searchResultsDelay() const { return m_searchResultsDelay; }
    void setSearchResultsDelay(double seconds) { m_searchResultsDelay = seconds; }

    bool isActive() const { return m_active; }
    // Starting gives the bar the focus; ending hides the results and clears the text.
    void setActive(bool visible, bool animated);

    // The results table, made on first use (the delegate hears of it) in the contents view.
    TableView *searchResultsTableView();
    bool isSearchResultsTableViewLoaded() const { return !m_resultsTable.isNull(); }
    bool isShowingSearchResults() const { return m_showingResults; }
    // Ends the search and destroys the results table, telling the delegate first.
    void unloadSearchResultsTableView();
    // Places the results table over the contents table, below the search bar.
    void layoutSearchResultsTableView();

    // Lets the results controller go of its search: a running load is cancelled, its data
    // source's search cleared (a null text), it disappears and gives back the results table.
    virtual void resetResults();

    // SearchDisplayDelegate: the default handling described above.
    void searchDisplayControllerDidShowSearchResultsTableView(SearchDisplayController *controller,
                                                              TableView *tableView) override;
    void searchDisplayControllerWillHideSearchResultsTableView(SearchDisplayController *controller,
                                                               TableView *tableView) override;

    // SearchBarDelegate
    void searchBarTextDidBeginEditing(SearchBar *searchBar) override;
    void searchBarTextDidChange(SearchBar *searchBar, const QString &searchText) override;
    void searchBarSearchButtonClicked(SearchBar *searchBar) override;
    void searchBarCancelButtonClicked(SearchBar *searchBar) override;

private:
    SearchDisplayDelegate *liveDelegate() const;
    void restartPauseTimer();
    void searchAfterPause();
    void showResults();
    void hideResults();

    QPointer<SearchBar> m_searchBar;
    QPointer<TableViewController> m_contents;
    QPointer<TableViewController> m_results;
    QPointer<TableView> m_resultsTable;
    WeakDelegate<SearchDisplayDelegate> m_delegate;
    bool m_pausesBeforeSearching = true;
    double m_searchResultsDelay = defaultSearchResultsDelay;
    bool m_active = false;
    bool m_showingResults = false;
};
