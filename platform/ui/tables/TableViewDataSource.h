#pragma once

#include "IndexPath.h"

#include <QString>
#include <QStringList>

class TableView;
class TableViewCell;

// What a table asks for its rows. The table keeps its data source alive (shared).
class TableViewDataSource
{
public:
    enum class EditingStyle { None, Delete, Insert };

    virtual ~TableViewDataSource() = default;

    virtual int numberOfSectionsInTableView(TableView *tableView)
    {
        Q_UNUSED(tableView)
        return 1;
    }
    virtual int numberOfRowsInSection(TableView *tableView, int section) = 0;
    // A cell for a row, usually taken from the table's reuse queue.
    virtual TableViewCell *cellForRowAtIndexPath(TableView *tableView,
                                                 const IndexPath &indexPath) = 0;
    virtual QString titleForHeaderInSection(TableView *tableView, int section)
    {
        Q_UNUSED(tableView)
        Q_UNUSED(section)
        return {};
    }
    virtual QString titleForFooterInSection(TableView *tableView, int section)
    {
        Q_UNUSED(tableView)
        Q_UNUSED(section)
        return {};
    }
    // Letters of the section index; TableView::indexSearch() stands for the search mark.
    virtual QStringList sectionIndexTitlesForTableView(TableView *tableView)
    {
        Q_UNUSED(tableView)
        return {};
    }
    // The section an index letter leads to; -1 for the top of the table (the search bar).
    virtual int sectionForSectionIndexTitle(TableView *tableView, const QString &title, int atIndex)
    {
        Q_UNUSED(tableView)
        Q_UNUSED(title)
        return atIndex;
    }
    virtual bool canEditRowAtIndexPath(TableView *tableView, const IndexPath &indexPath)
    {
        Q_UNUSED(tableView)
        Q_UNUSED(indexPath)
        return false;
    }
    // The user deleted (or inserted) a row; the data source updates itself and the table.
    virtual void commitEditingStyle(TableView *tableView, EditingStyle style,
                                    const IndexPath &indexPath)
    {
        Q_UNUSED(tableView)
        Q_UNUSED(style)
        Q_UNUSED(indexPath)
    }
};
