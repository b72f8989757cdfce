#include "SettingsDataSource.h"

#include "AppTableSubtitleItem.h"
#include "AppTableSubtitleItemCell.h"
#include "platform/ui/tables/TableView.h"
#include "platform/ui/tables/TableViewCell.h"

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
    if (dynamic_cast<const AppTableSubtitleItem *>(object.get()))
        return TableCellClass::of<AppTableSubtitleItemCell>();
    return SectionedDataSource::cellClassForObject(tableView, object);
}

TableViewCell *SettingsDataSource::cellForRowAtIndexPath(TableView *tableView,
                                                         const IndexPath &indexPath)
{
    TableViewCell *cell = SectionedDataSource::cellForRowAtIndexPath(tableView, indexPath);
    if (cell && tableView && tableView->cellBackgroundColor().isValid()) {
        QColor background = cell->backgroundColor().isValid() ? cell->backgroundColor()
                                                              : tableView->cellBackgroundColor();
        background.setAlphaF(tableView->cellBackgroundColor().alphaF());
        cell->setBackgroundColor(background);
    }
    return cell;
}
