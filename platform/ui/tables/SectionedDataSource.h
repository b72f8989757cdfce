#pragma once

#include "TableDataSource.h"

#include <QList>
#include <QStringList>

// Sections with titles, each a list of items. Section titles may be empty.
class SectionedDataSource : public TableDataSource
{
public:
    static std::shared_ptr<SectionedDataSource>
    dataSourceWithItems(const QList<QList<TableItemPtr>> &items, const QStringList &sections);

    QStringList sections() const { return m_sections; }
    QList<QList<TableItemPtr>> items() const { return m_items; }
    // Section titles and item lists pair up by position; missing titles are empty.
    void setItems(const QList<QList<TableItemPtr>> &items, const QStringList &sections);

    // The first whole characters of the section titles (never half a character) in upper case,
    // in order, each once; with `search`, the search mark first.
    QStringList lettersForSectionsWithSearch(bool search) const;

    int numberOfSectionsInTableView(TableView *tableView) override;
    int numberOfRowsInSection(TableView *tableView, int section) override;
    QString titleForHeaderInSection(TableView *tableView, int section) override;
    // The search mark leads to the top (-1); a letter to the first section starting with it.
    int sectionForSectionIndexTitle(TableView *tableView, const QString &title,
                                    int atIndex) override;
    TableItemPtr objectForRowAtIndexPath(TableView *tableView, const IndexPath &indexPath) override;
    IndexPath indexPathForObject(const TableItemPtr &object) override;
    IndexPath tableViewWillInsertObject(TableView *tableView, const TableItemPtr &object,
                                        const IndexPath &atIndexPath) override;
    // Removes the item; when its section is left empty the section goes too and the answer is
    // the section with row -1 (unless empty sections are kept).
    IndexPath tableViewWillRemoveObject(TableView *tableView, const TableItemPtr &object,
                                        const IndexPath &atIndexPath) override;

protected:
    bool m_keepsEmptySections = false;
    QStringList m_sections;
    QList<QList<TableItemPtr>> m_items;
};
