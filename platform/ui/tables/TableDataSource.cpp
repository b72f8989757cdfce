/*
 * Turns each row's item into a filled cell and supplies the default answers a table screen needs.
 * A row request looks the item up, picks a cell class from the item's dynamic type, takes a cell
 * from the table's reuse pool or makes one, fills it and then runs the will-appear hook. The
 * change hooks translate a model's report into the row to touch, and a delete by the user goes
 * back out through the model. Subclasses supply the item lookups and override the defaults they
 * need.
 */
#include "TableDataSource.h"

#include "TableActivityItem.h"
#include "TableActivityItemCell.h"
#include "TableCaptionItem.h"
#include "TableCaptionItemCell.h"
#include "TableControlCell.h"
#include "TableControlItem.h"
#include "TableImageItem.h"
#include "TableImageItemCell.h"
#include "TableLongTextItem.h"
#include "TableLongTextItemCell.h"
#include "TableMessageItem.h"
#include "TableMessageItemCell.h"
#include "TableSubtitleItem.h"
#include "TableSubtitleItemCell.h"
#include "TableTextItemCell.h"
#include "TableView.h"
#include "TableWidgetCell.h"
#include "TableWidgetItem.h"

namespace {

// True for subclasses of Item as well, which is why the order of the tests below matters. A null
// object gives false, since a dynamic_cast of a null pointer is null.
template <class Item> bool is(const TableItemPtr &object)
{
    return dynamic_cast<const Item *>(object.get()) != nullptr;
}

} // namespace

TableCellClass TableDataSource::cellClassForObject(TableView *tableView, const TableItemPtr &object)
{
    Q_UNUSED(tableView)
    // Most derived first: a message item is also a text item.
    if (is<TableMessageItem>(object))
        return TableCellClass::of<TableMessageItemCell>();
    if (is<TableSubtitleItem>(object))
        return TableCellClass::of<TableSubtitleItemCell>();
    if (is<TableImageItem>(object))
        return TableCellClass::of<TableImageItemCell>();
    if (is<TableLongTextItem>(object))
        return TableCellClass::of<TableLongTextItemCell>();
    if (is<TableCaptionItem>(object))
        return TableCellClass::of<TableCaptionItemCell>();
    // Has to stay below the message, image and long-text tests, since those items derive from
    // TableTextItem and would be caught here. A TableLinkItem has no test of its own and ends
    // here.
    if (is<TableTextItem>(object))
        return TableCellClass::of<TableTextItemCell>();
    if (is<TableControlItem>(object))
        return TableCellClass::of<TableControlCell>();
    if (is<TableActivityItem>(object))
        return TableCellClass::of<TableActivityItemCell>();
    if (is<TableWidgetItem>(object))
        return TableCellClass::of<TableWidgetCell>();
    // An item of no known kind still gets a plain cell, so the row is drawn.
    return TableCellClass::of<TableViewCell>();
}

TableViewCell *TableDataSource::cellForRowAtIndexPath(TableView *tableView,
                                                      const IndexPath &indexPath)
{
    const TableItemPtr object = objectForRowAtIndexPath(tableView, indexPath);
    if (!object)
        return nullptr;
    const TableCellClass cellClass = cellClassForObject(tableView, object);
    if (!cellClass.isValid())
        return nullptr;
    // The pool is keyed by cell class, so a reused cell can show this item. Without a table there
    // is no pool and a new cell is made.
    TableViewCell *cell =
        tableView ? tableView->dequeueReusableCellWithIdentifier(cellClass.identifier) : nullptr;
    if (!cell) {
        cell = cellClass.create();
        // Files a new cell under the identifier that the lookup above asks for; without it the
        // cell could not be found again for this class.
        cell->setReuseIdentifier(cellClass.identifier);
    }
    // A reused cell still shows its former row until this call. The hook comes after it, so its
    // changes are not overwritten by the item's values.
    cell->setObject(object);
    tableViewCellWillAppearAtIndexPath(tableView, cell, indexPath);
    return cell;
}

void TableDataSource::tableViewCellWillAppearAtIndexPath(TableView *tableView, TableViewCell *cell,
                                                         const IndexPath &indexPath)
{
    Q_UNUSED(tableView)
    Q_UNUSED(cell)
    Q_UNUSED(indexPath)
}

IndexPath TableDataSource::tableViewWillUpdateObject(TableView *tableView,
                                                     const TableItemPtr &object,
                                                     const IndexPath &atIndexPath)
{
    Q_UNUSED(tableView)
    if (m_answersGivenPaths)
        return atIndexPath;
    // The item's present place wins over the reported one: found at {0, 3} but reported at {0, 1},
    // it answers {0, 3}. An item that isn't found keeps the reported path.
    const IndexPath found = indexPathForObject(object);
    return found.isValid() ? found : atIndexPath;
}

IndexPath TableDataSource::tableViewWillInsertObject(TableView *tableView,
                                                     const TableItemPtr &object,
                                                     const IndexPath &atIndexPath)
{
    Q_UNUSED(tableView)
    Q_UNUSED(object)
    return atIndexPath;
}

IndexPath TableDataSource::tableViewWillRemoveObject(TableView *tableView,
                                                     const TableItemPtr &object,
                                                     const IndexPath &atIndexPath)
{
    Q_UNUSED(tableView)
    Q_UNUSED(object)
    return atIndexPath;
}

bool TableDataSource::isEmpty()
{
    // The counts are asked for with a null table, so overrides have to work without one. No
    // sections at all counts as empty.
    const int sections = numberOfSectionsInTableView(nullptr);
    for (int s = 0; s < sections; ++s) {
        if (numberOfRowsInSection(nullptr, s) > 0)
            return false;
    }
    return true;
}

void TableDataSource::commitEditingStyle(TableView *tableView, EditingStyle style,
                                         const IndexPath &indexPath)
{
    if (style != EditingStyle::Delete)
        return;
    // Only reports the deletion; no row is removed here. A path without an item is ignored.
    if (const TableItemPtr object = objectForRowAtIndexPath(tableView, indexPath))
        model()->didDeleteObject(object, indexPath);
}

QString TableDataSource::titleForLoading(bool reloading)
{
    return reloading ? QStringLiteral("Updating...") : QStringLiteral("Loading...");
}

QImage TableDataSource::imageForError(const QString &error)
{
    Q_UNUSED(error)
    return {};
}

QString TableDataSource::titleForError(const QString &error)
{
    Q_UNUSED(error)
    return QStringLiteral("Error");
}

QString TableDataSource::subtitleForError(const QString &error)
{
    return error;
}
