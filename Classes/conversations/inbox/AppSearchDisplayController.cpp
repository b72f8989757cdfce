/*
 * Relays the results table's callbacks to the contents screen, which contentsDelegate looks up
 * again on each call. For showing and hiding, the base class acts first and the screen hears of it
 * afterwards. Loading and unloading are relayed without a call to the base class.
 */
#include "AppSearchDisplayController.h"

#include "platform/ui/tables/TableViewController.h"

SearchDisplayDelegate *AppSearchDisplayController::contentsDelegate() const
{
    // The cast gives null both when there is no contents controller and when it is not a
    // SearchDisplayDelegate, so callers test the result before relaying.
    return dynamic_cast<SearchDisplayDelegate *>(searchContentsController());
}

void AppSearchDisplayController::searchDisplayControllerDidShowSearchResultsTableView(
    SearchDisplayController *controller, TableView *tableView)
{
    SearchDisplayController::searchDisplayControllerDidShowSearchResultsTableView(controller,
                                                                                  tableView);
    if (SearchDisplayDelegate *contents = contentsDelegate())
        contents->searchDisplayControllerDidShowSearchResultsTableView(controller, tableView);
}

void AppSearchDisplayController::searchDisplayControllerWillHideSearchResultsTableView(
    SearchDisplayController *controller, TableView *tableView)
{
    // resetResults clears the model's search first.
    SearchDisplayController::searchDisplayControllerWillHideSearchResultsTableView(controller,
                                                                                   tableView);
    if (SearchDisplayDelegate *contents = contentsDelegate())
        contents->searchDisplayControllerWillHideSearchResultsTableView(controller, tableView);
}

void AppSearchDisplayController::searchDisplayControllerDidLoadSearchResultsTableView(
    SearchDisplayController *controller, TableView *tableView)
{
    // An override that needs the base class's handling of this step would have to call it here, as
    // the show and hide methods do.
    if (SearchDisplayDelegate *contents = contentsDelegate())
        contents->searchDisplayControllerDidLoadSearchResultsTableView(controller, tableView);
}

void AppSearchDisplayController::searchDisplayControllerWillUnloadSearchResultsTableView(
    SearchDisplayController *controller, TableView *tableView)
{
    if (SearchDisplayDelegate *contents = contentsDelegate())
        contents->searchDisplayControllerWillUnloadSearchResultsTableView(controller, tableView);
}
