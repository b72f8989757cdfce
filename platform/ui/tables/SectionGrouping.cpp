/*
 * Rows are gathered in a hash keyed by title, while a separate title list holds the order of the
 * sections. Sorting rearranges just that list. The row lists are then read out in its order, so
 * titles and rows pair up by position.
 */
#include "SectionGrouping.h"

#include <QTextBoundaryFinder>

#include <algorithm>

QString SectionGrouping::firstWholeCharacter(const QString &text)
{
    if (text.isEmpty())
        return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    const qsizetype end = finder.toNextBoundary();
    return end > 0 ? text.left(end) : text.left(1);
}

void SectionGrouping::add(const QString &title, const TableItemPtr &item)
{
    auto rows = m_rows.find(title);
    if (rows == m_rows.end()) {
        m_titles.append(title);
        rows = m_rows.insert(title, {});
    }
    // `rows` points at the entry for both paths: the one found, or the empty list just inserted.
    rows->append(item);
}

void SectionGrouping::sort(Order order)
{
    if (order == Order::LocaleAware) {
        std::stable_sort(m_titles.begin(), m_titles.end(), [](const QString &a, const QString &b) {
            return QString::localeAwareCompare(a, b) < 0;
        });
        return;
    }
    std::stable_sort(m_titles.begin(), m_titles.end(), [](const QString &a, const QString &b) {
        const int folded = QString::compare(a, b, Qt::CaseInsensitive);
        // "a" and "A" fold to equal, so the plain comparison decides: 'A' (65) comes before 'a'
        // (97).
        return folded != 0 ? folded < 0 : a < b;
    });
}

QList<QList<TableItemPtr>> SectionGrouping::items() const
{
    QList<QList<TableItemPtr>> items;
    for (const QString &title : m_titles)
        items.append(m_rows.value(title));
    return items;
}

void SectionGrouping::appendTo(QStringList &titles, QList<QList<TableItemPtr>> &items) const
{
    titles.append(m_titles);
    items.append(this->items());
}
