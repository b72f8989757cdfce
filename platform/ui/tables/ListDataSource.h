#pragma once

#include "SectionedDataSource.h"

#include <QList>

// One untitled section of items, which stays (empty) when its last item is removed.
class ListDataSource : public SectionedDataSource
{
public:
    ListDataSource();
    static std::shared_ptr<ListDataSource> dataSourceWithItems(const QList<TableItemPtr> &items);

    QList<TableItemPtr> items() const { return m_items.value(0); }
    void setItems(const QList<TableItemPtr> &items);
    void appendItem(const TableItemPtr &item) { m_items[0].append(item); }
};
