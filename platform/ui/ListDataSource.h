#pragma once

#include "TableDataSource.h"

#include <QList>

// One section of items.
class ListDataSource : public TableDataSource
{
public:
    static std::shared_ptr<ListDataSource> dataSourceWithItems(const QList<TableItemPtr> &items);

    QList<TableItemPtr> items() const { return m_items; }
    void setItems(const QList<TableItemPtr> &items) { m_items = items; }
    void appendItem(const TableItemPtr &item) { m_items.append(item); }

    int numberOfRowsInSection(TableView *tableView, int section) override;
    TableItemPtr objectForRowAtIndexPath(TableView *tableView, const IndexPath &indexPath) override;
    IndexPath indexPathForObject(const TableItemPtr &object) override;
    // Inserts the item at the row and answers it.
    IndexPath tableViewWillInsertObject(TableView *tableView, const TableItemPtr &object,
                                        const IndexPath &atIndexPath) override;
    // Removes the item (found by identity when the row does not hold it) and answers its row.
    IndexPath tableViewWillRemoveObject(TableView *tableView, const TableItemPtr &object,
                                        const IndexPath &atIndexPath) override;

protected:
    QList<TableItemPtr> m_items;
};
