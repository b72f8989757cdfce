#pragma once

#include "platform/ui/tables/SectionedDataSource.h"

// Sections of check-mark rows: CustomPickerTableItem rows get a CustomPickerTableCell, other
// rows the usual cell. The rows are static, so the source is always loaded and never loading.
// Main thread only.
class CustomPickerDataSource : public SectionedDataSource
{
public:
    static std::shared_ptr<CustomPickerDataSource>
    dataSourceWithItems(const QList<QList<TableItemPtr>> &items, const QStringList &sections);

    bool isLoaded() const override { return true; }
    bool isLoading() const override { return false; }
    TableCellClass cellClassForObject(TableView *tableView, const TableItemPtr &object) override;
};
