#pragma once

#include "ChatServiceContactsDataSource.h"

class TableStyledButtonItem;

// The nearby users of the texting service (service 0): check-mark rows ("name" or
// "name (proximity)") grouped by their proximity text in numeric order (0.5 before 2 before 10;
// users without a proximity last), and a Compose button row under them that hands the ticked
// users to the picker. Without any user, one section titled with the empty-list text. No
// section index. Main thread only.
class ZURUZServiceContactsDataSource : public ChatServiceContactsDataSource
{
public:
    static std::shared_ptr<ZURUZServiceContactsDataSource>
    chatServiceContactsDataSourceWithChatService(const std::shared_ptr<ChatService> &service);

    using ChatServiceContactsDataSource::ChatServiceContactsDataSource;

    bool offersCheckMarks() const override { return true; }
    // The Compose row, while there is one.
    std::shared_ptr<TableStyledButtonItem> composeItem() const { return m_composeItem; }

    // The Compose button: records the usage event, then every roster picker showing this source
    // collects its ticked rows.
    void compose();

    TableCellClass cellClassForObject(TableView *tableView, const TableItemPtr &object) override;
    QStringList sectionIndexTitlesForTableView(TableView *tableView) override;
    QString titleForEmpty() override;
    QString subtitleForEmpty() override;

protected:
    void buildRows(const QVariantList &roster) override;

private:
    std::shared_ptr<TableStyledButtonItem> m_composeItem;
};
