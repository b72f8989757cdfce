/*
 * Presents a flat list as a data source with a single section.
 */
#include "ListDataSource.h"

ListDataSource::ListDataSource()
{
    m_keepsEmptySections = true;
    // Creates section 0 at once, since appendItem writes to m_items[0] without checking that it
    // exists.
    setItems({});
}

std::shared_ptr<ListDataSource>
ListDataSource::dataSourceWithItems(const QList<TableItemPtr> &items)
{
    auto dataSource = std::make_shared<ListDataSource>();
    dataSource->setItems(items);
    return dataSource;
}

void ListDataSource::setItems(const QList<TableItemPtr> &items)
{
    SectionedDataSource::setItems({items}, {});
}
