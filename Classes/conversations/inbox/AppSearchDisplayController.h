#pragma once

// SearchDisplayController.h uses the bar inline.
#include "platform/ui/tables/SearchBar.h"
#include "platform/ui/tables/SearchDisplayController.h"

// The inbox's search display: the framework's handling of the results table, then the same
// callback passed on to the contents screen (the inbox) when that listens to them, so that the
// inbox can hide its own table and lay the background under the results. Main thread only.
class AppSearchDisplayController : public SearchDisplayController
{
    Q_OBJECT

public:
    using SearchDisplayController::SearchDisplayController;

    void searchDisplayControllerDidShowSearchResultsTableView(SearchDisplayController *controller,
                                                              TableView *tableView) override;
    void searchDisplayControllerWillHideSearchResultsTableView(SearchDisplayController *controller,
                                                               TableView *tableView) override;
    void searchDisplayControllerDidLoadSearchResultsTableView(SearchDisplayController *controller,
                                                              TableView *tableView) override;
    void
    searchDisplayControllerWillUnloadSearchResultsTableView(SearchDisplayController *controller,
                                                            TableView *tableView) override;

private:
    // The contents screen as a search display delegate, or nullptr.
    SearchDisplayDelegate *contentsDelegate() const;
};
