/*
 * Serves a table from two parallel lists, section titles and rows, matched by index. Filling the
 * source makes the lists equally long, and removing an emptied section drops the same index from
 * both, so a section number is good for either. Lookups outside the lists answer with zero rows,
 * an empty title or a null item. Insertion and removal change the lists and return the path that
 * was affected.
 */
#include "SectionedDataSource.h"

#include "SectionGrouping.h"

#include "TableView.h"

std::shared_ptr<SectionedDataSource>
SectionedDataSource::dataSourceWithItems(const QList<QList<TableItemPtr>> &items,
                                         const QStringList &sections)
{
    auto dataSource = std::make_shared<SectionedDataSource>();
    dataSource->setItems(items, sections);
    return dataSource;
}

void SectionedDataSource::setItems(const QList<QList<TableItemPtr>> &items,
                                   const QStringList &sections)
{
    m_items = items;
    // Three titles for two item lists lose the third; one title for two lists gains an empty
    // second one. Removal relies on this equal length.
    m_sections = sections.mid(0, items.size());
    while (m_sections.size() < m_items.size())
        m_sections.append(QString());
}

QStringList SectionedDataSource::lettersForSectionsWithSearch(bool search) const
{
    QStringList letters;
    if (search)
        letters.append(TableView::indexSearch());
    for (const QString &title : m_sections) {
        const QString letter = SectionGrouping::firstWholeCharacter(title).toUpper();
        // An untitled section gives an empty letter and adds nothing to the index.
        if (!letter.isEmpty() && !letters.contains(letter))
            letters.append(letter);
    }
    return letters;
}

int SectionedDataSource::numberOfSectionsInTableView(TableView *tableView)
{
    Q_UNUSED(tableView)
    return int(m_items.size());
}

int SectionedDataSource::numberOfRowsInSection(TableView *tableView, int section)
{
    Q_UNUSED(tableView)
    return section >= 0 && section < m_items.size() ? int(m_items.at(section).size()) : 0;
}

QString SectionedDataSource::titleForHeaderInSection(TableView *tableView, int section)
{
    Q_UNUSED(tableView)
    return m_sections.value(section);
}

int SectionedDataSource::sectionForSectionIndexTitle(TableView *tableView, const QString &title,
                                                     int atIndex)
{
    Q_UNUSED(tableView)
    Q_UNUSED(atIndex)
    if (title == TableView::indexSearch())
        return -1;
    for (int s = 0; s < m_sections.size(); ++s) {
        if (m_sections.at(s).startsWith(title, Qt::CaseInsensitive))
            return s;
    }
    // A letter without a section leads to the next section after it.
    for (int s = 0; s < m_sections.size(); ++s) {
        // Relies on titles in ascending order. With sections "A" and "D", the title "B" matches no
        // prefix; "A" compares lower and "D" higher, so the answer is 1. An empty title compares
        // lower and is passed over.
        if (QString::compare(m_sections.at(s).left(1), title, Qt::CaseInsensitive) > 0)
            return s;
    }
    // A letter beyond the last title leads to the last section; with no sections the result is 0.
    return qMax(0, int(m_sections.size()) - 1);
}

TableItemPtr SectionedDataSource::objectForRowAtIndexPath(TableView *tableView,
                                                          const IndexPath &indexPath)
{
    Q_UNUSED(tableView)
    if (indexPath.section < 0 || indexPath.section >= m_items.size())
        return nullptr;
    const QList<TableItemPtr> &rows = m_items.at(indexPath.section);
    if (indexPath.row < 0 || indexPath.row >= rows.size())
        return nullptr;
    return rows.at(indexPath.row);
}

IndexPath SectionedDataSource::indexPathForObject(const TableItemPtr &object)
{
    if (!object)
        return {};
    for (int s = 0; s < m_items.size(); ++s) {
        // Shared pointers compare by address, so another item with the same content does not
        // match. An item listed twice is found at its first place.
        const qsizetype row = m_items.at(s).indexOf(object);
        if (row >= 0)
            return {s, int(row)};
    }
    return {};
}

IndexPath SectionedDataSource::tableViewWillInsertObject(TableView *tableView,
                                                         const TableItemPtr &object,
                                                         const IndexPath &atIndexPath)
{
    Q_UNUSED(tableView)
    if (!object || atIndexPath.section < 0 || atIndexPath.section >= m_items.size() ||
        atIndexPath.row < 0 || atIndexPath.row > m_items.at(atIndexPath.section).size())
        return {};
    // A row equal to the section's size passes the check above and appends; the section itself
    // must already exist.
    m_items[atIndexPath.section].insert(atIndexPath.row, object);
    return atIndexPath;
}

IndexPath SectionedDataSource::tableViewWillRemoveObject(TableView *tableView,
                                                         const TableItemPtr &object,
                                                         const IndexPath &atIndexPath)
{
    if (!object)
        return {};
    // The given path is tried first, so of an item listed twice the row asked for goes. If the
    // path holds something else, the item is searched for instead.
    const IndexPath path = objectForRowAtIndexPath(tableView, atIndexPath) == object
                               ? atIndexPath
                               : indexPathForObject(object);
    if (!path.isValid())
        return {};
    m_items[path.section].removeAt(path.row);
    if (m_items.at(path.section).isEmpty() && !m_keepsEmptySections) {
        // Title and rows leave together, otherwise each later section would show its neighbour's
        // title. Emptying section 2 returns {2, -1}, and index 2 then belongs to the section that
        // followed.
        m_items.removeAt(path.section);
        m_sections.removeAt(path.section);
        return {path.section, -1};
    }
    return path;
}
