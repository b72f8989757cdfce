#pragma once

#include "platform/ui/app/DelegateLifetime.h"

#include <QString>

class SearchBar;

// What a search bar tells its delegate. The bar does not retain it; a destroyed delegate is no
// longer told anything.
class SearchBarDelegate : public DelegateLifetime
{
public:
    // The field took the keyboard focus.
    virtual void searchBarTextDidBeginEditing(SearchBar *searchBar) { Q_UNUSED(searchBar) }
    // The field lost the keyboard focus.
    virtual void searchBarTextDidEndEditing(SearchBar *searchBar) { Q_UNUSED(searchBar) }
    // The user changed the text (typing, deleting, pasting); setText does not report here.
    virtual void searchBarTextDidChange(SearchBar *searchBar, const QString &searchText)
    {
        Q_UNUSED(searchBar)
        Q_UNUSED(searchText)
    }
    // Return was pressed in the field.
    virtual void searchBarSearchButtonClicked(SearchBar *searchBar) { Q_UNUSED(searchBar) }
    virtual void searchBarCancelButtonClicked(SearchBar *searchBar) { Q_UNUSED(searchBar) }
};
