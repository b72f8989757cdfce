#pragma once

#include "platform/ui/app/DelegateLifetime.h"

class PagingScrollView;
class QWidget;

// The pages of a paging scroll view, made on demand.
class PagingScrollViewDataSource : public DelegateLifetime
{
public:
    virtual int numberOfPagesInPagingScrollView(PagingScrollView *scrollView) = 0;
    // A new view for the page; the scroll view takes ownership and destroys it once it is two
    // or more pages away from the current one.
    virtual QWidget *pagingScrollViewPageAtIndex(PagingScrollView *scrollView, int index) = 0;
    // The current page changed (by a swipe or in code).
    virtual void pagingScrollViewDidChangePage(PagingScrollView *scrollView)
    {
        Q_UNUSED(scrollView)
    }
};
