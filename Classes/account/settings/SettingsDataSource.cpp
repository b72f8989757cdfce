/*
 * Builds a sectioned table source from ready-made items and titles, and picks a dedicated cell for
 * subtitle rows while the base class decides on the others.
 */
#include "SettingsDataSource.h"

#include "AppTableSubtitleItem.h"
#include "AppTableSubtitleItemCell.h"

std::shared_ptr<SettingsDataSource>
SettingsDataSource::dataSourceWithItems(const QList<QList<TableItemPtr>> &items,
                                        const QStringList &sections)
{
    auto source = std::make_shared<SettingsDataSource>();
    source->setItems(items, sections);
    return source;
}

TableCellClass SettingsDataSource::cellClassForObject(TableView *tableView,
                                                      const TableItemPtr &object)
{
    // The cast also matches subclasses of the item; a null object fails it and goes on to the base
    // class.
    if (dynamic_cast<const AppTableSubtitleItem *>(object.get()))
        return TableCellClass::of<AppTableSubtitleItemCell>();
    return SectionedDataSource::cellClassForObject(tableView, object);
}
