#pragma once

#include "IndexPath.h"
#include "TableViewDataSource.h"
#include "platform/ui/app/DelegateLifetime.h"

#include <QString>

class QWidget;
class TableView;
class TableViewCell;

// What a table tells and asks its delegate. The table does not retain it; a destroyed
// delegate is no longer asked.
class TableViewDelegate : public DelegateLifetime
{
public:
    // A row's height; a negative answer takes the table's rowHeight.
    virtual int heightForRowAtIndexPath(TableView *tableView, const IndexPath &indexPath)
    {
        Q_UNUSED(tableView)
        Q_UNUSED(indexPath)
        return -1;
    }
    // A view for a section's header or footer, which the table takes; nullptr for the title.
    virtual QWidget *viewForHeaderInSection(TableView *tableView, int section)
    {
        Q_UNUSED(tableView)
        Q_UNUSED(section)
        return nullptr;
    }
    virtual QWidget *viewForFooterInSection(TableView *tableView, int section)
    {
        Q_UNUSED(tableView)
        Q_UNUSED(section)
        return nullptr;
    }
    virtual void willDisplayCell(TableView *tableView, TableViewCell *cell,
                                 const IndexPath &indexPath)
    {
        Q_UNUSED(tableView)
        Q_UNUSED(cell)
        Q_UNUSED(indexPath)
    }
    virtual void didSelectRowAtIndexPath(TableView *tableView, const IndexPath &indexPath)
    {
        Q_UNUSED(tableView)
        Q_UNUSED(indexPath)
    }
    virtual void accessoryButtonTappedForRowWithIndexPath(TableView *tableView,
                                                          const IndexPath &indexPath)
    {
        Q_UNUSED(tableView)
        Q_UNUSED(indexPath)
    }
    virtual TableViewDataSource::EditingStyle
    editingStyleForRowAtIndexPath(TableView *tableView, const IndexPath &indexPath)
    {
        Q_UNUSED(tableView)
        Q_UNUSED(indexPath)
        return TableViewDataSource::EditingStyle::Delete;
    }
    virtual QString titleForDeleteConfirmationButtonForRowAtIndexPath(TableView *tableView,
                                                                      const IndexPath &indexPath)
    {
        Q_UNUSED(tableView)
        Q_UNUSED(indexPath)
        return {};
    }
    virtual void scrollViewDidScroll(TableView *tableView) { Q_UNUSED(tableView) }
};
