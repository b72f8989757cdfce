#pragma once

#include "Classes/compose/pickers/CustomPickerDataSource.h"

#include <QImage>
#include <QVariantMap>

#include <memory>

// The countries of the stored dialing codes (ISO country code -> dialing code without "+") in
// letter sections: one row "<country name> - <code>" per code the system can name, filed under
// the first whole character of the name, sections ordered ignoring case, rows in the order of
// the codes. A search text keeps the countries whose name contains it, ignoring case. Each row
// is a CustomPickerTableItem whose userInfo is the manual-entry Recipient "+<code>" on the
// texting service (0).
//
// The picker and its search results share one source, so both show the filtered rows. Main
// thread only.
class DialingCodeHelperDataSource : public CustomPickerDataSource
{
public:
    static std::shared_ptr<DialingCodeHelperDataSource>
    dialingCodeHelperDataSourceWithDictionary(const QVariantMap &dialingCodes);

    explicit DialingCodeHelperDataSource(QVariantMap dialingCodes);

    QVariantMap dialingCodeList() const { return m_dialingCodeList; }
    QString searchText() const { return m_searchText; }

    // Builds the rows again.
    void reloadRows();

    void search(const QString &text) override;
    void tableViewDidLoadModel(TableView *tableView) override;
    TableCellClass cellClassForObject(TableView *tableView, const TableItemPtr &object) override;
    QStringList sectionIndexTitlesForTableView(TableView *tableView) override;

    QString titleForEmpty() override;
    QString subtitleForEmpty() override;
    QImage imageForEmpty() override;
    QString titleForNoData();
    QString titleForLoading(bool reloading) override;

private:
    bool hasSearchText() const { return !m_searchText.trimmed().isEmpty(); }

    QVariantMap m_dialingCodeList;
    QString m_searchText;
};
