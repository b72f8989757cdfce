#pragma once

#include "platform/ui/app/DelegateLifetime.h"

class SearchDisplayController;
class TableView;

// What a search display controller tells its delegate about the search and its results table.
// The controller does not retain its delegate; a destroyed delegate is no longer told anything.
class SearchDisplayDelegate : public DelegateLifetime
{
public:
    // The search bar took the focus and the search became active.
    virtual void searchDisplayControllerWillBeginSearch(SearchDisplayController *controller)
    {
        Q_UNUSED(controller)
    }
    // The search ended (Cancel): the text is cleared and the results table is gone.
    virtual void searchDisplayControllerDidEndSearch(SearchDisplayController *controller)
    {
        Q_UNUSED(controller)
    }
    // The results table was made (once, before it first shows).
    virtual void
    searchDisplayControllerDidLoadSearchResultsTableView(SearchDisplayController *controller,
                                                         TableView *tableView)
    {
        Q_UNUSED(controller)
        Q_UNUSED(tableView)
    }
    // The results table is about to be destroyed.
    virtual void
    searchDisplayControllerWillUnloadSearchResultsTableView(SearchDisplayController *controller,
                                                            TableView *tableView)
    {
        Q_UNUSED(controller)
        Q_UNUSED(tableView)
    }
    // The results table now shows over the contents.
    virtual void
    searchDisplayControllerDidShowSearchResultsTableView(SearchDisplayController *controller,
                                                         TableView *tableView)
    {
        Q_UNUSED(controller)
        Q_UNUSED(tableView)
    }
    // The results table is about to be hidden (the text was emptied or the search ended).
    virtual void
    searchDisplayControllerWillHideSearchResultsTableView(SearchDisplayController *controller,
                                                          TableView *tableView)
    {
        Q_UNUSED(controller)
        Q_UNUSED(tableView)
    }
};
