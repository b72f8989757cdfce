/*
 * Serves ready-made sections and chooses the cell class by the row's dynamic type. A
 * CustomPickerTableItem is also an image item, so it is tested for here before the choice is left
 * to SectionedDataSource.
 */
#include "CustomPickerDataSource.h"

#include "CustomPickerTableCell.h"
#include "CustomPickerTableItem.h"

std::shared_ptr<CustomPickerDataSource>
CustomPickerDataSource::dataSourceWithItems(const QList<QList<TableItemPtr>> &items,
                                            const QStringList &sections)
{
    auto dataSource = std::make_shared<CustomPickerDataSource>();
    dataSource->setItems(items, sections);
    return dataSource;
}

TableCellClass CustomPickerDataSource::cellClassForObject(TableView *tableView,
                                                          const TableItemPtr &object)
{
    if (dynamic_cast<const CustomPickerTableItem *>(object.get()))
        return TableCellClass::of<CustomPickerTableCell>();
    return SectionedDataSource::cellClassForObject(tableView, object);
}
