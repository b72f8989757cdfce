#pragma once

#include "platform/ui/tables/SectionedDataSource.h"

// The sectioned data source of the settings menu and of the other settings-style tables (the
// sign-up and profile tables, the terms table): section titles plus one list of items per
// section, as SectionedDataSource holds them, where an AppTableSubtitleItem is drawn by
// AppTableSubtitleItemCell (every other item by the platform's choice). Rows take the table's
// cell background, its opacity included, as every table's rows do.
//
//   auto source = SettingsDataSource::dataSourceWithItems({{numberRow, signatureRow}}, {u""_s});
class SettingsDataSource : public SectionedDataSource
{
public:
    static std::shared_ptr<SettingsDataSource>
    dataSourceWithItems(const QList<QList<TableItemPtr>> &items, const QStringList &sections);

    // A section without rows still shows its title (a table that ends in a footnote header).
    void setKeepsEmptySections(bool keeps) { m_keepsEmptySections = keeps; }

    TableCellClass cellClassForObject(TableView *tableView, const TableItemPtr &object) override;
};
