/*
 * Keeps a flat list of rows as section 0 and translates between row positions and items. Lookups
 * that match nothing answer null or a default index path. Insertion and removal change the list
 * themselves and answer the position they used, or a default path when they changed nothing.
 */
#include "ListDataSource.h"

std::shared_ptr<ListDataSource>
ListDataSource::dataSourceWithItems(const QList<TableItemPtr> &items)
{
    auto dataSource = std::make_shared<ListDataSource>();
    dataSource->setItems(items);
    return dataSource;
}

int ListDataSource::numberOfRowsInSection(TableView *tableView, int section)
{
    Q_UNUSED(tableView)
    return section == 0 ? int(m_items.size()) : 0;
}

TableItemPtr ListDataSource::objectForRowAtIndexPath(TableView *tableView,
                                                     const IndexPath &indexPath)
{
    Q_UNUSED(tableView)
    if (indexPath.section != 0 || indexPath.row < 0 || indexPath.row >= m_items.size())
        return nullptr;
    return m_items.at(indexPath.row);
}

IndexPath ListDataSource::indexPathForObject(const TableItemPtr &object)
{
    // An item held twice answers its first row.
    const qsizetype row = object ? m_items.indexOf(object) : -1;
    return row < 0 ? IndexPath() : IndexPath{0, int(row)};
}

IndexPath ListDataSource::tableViewWillInsertObject(TableView *tableView,
                                                    const TableItemPtr &object,
                                                    const IndexPath &atIndexPath)
{
    // A row equal to the count is accepted and appends: with 3 items, rows 0 to 3 pass and 4 is
    // refused.
    Q_UNUSED(tableView)
    if (!object || atIndexPath.section != 0 || atIndexPath.row < 0 ||
        atIndexPath.row > m_items.size())
        return {};
    m_items.insert(atIndexPath.row, object);
    return atIndexPath;
}

IndexPath ListDataSource::tableViewWillRemoveObject(TableView *tableView,
                                                    const TableItemPtr &object,
                                                    const IndexPath &atIndexPath)
{
    if (!object)
        return {};
    // The given row is tried first, so with one item at rows 1 and 4, a removal at 4 takes that
    // copy and not the first.
    const IndexPath path = objectForRowAtIndexPath(tableView, atIndexPath) == object
                               ? atIndexPath
                               : indexPathForObject(object);
    if (!path.isValid())
        return {};
    m_items.removeAt(path.row);
    return path;
}
