#pragma once

#include "TableItem.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// Rows gathered under section titles, for a sectioned list built in one pass: each row goes to
// the section of its title (made at the title's first row, rows kept in the order added), then
// the sections are sorted by title and handed to the data source.
//
// Threading: a plain value; firstWholeCharacter may be called from any thread.
class SectionGrouping
{
public:
    enum class Order {
        // Case-insensitive, upper case before lower case among titles equal but for case.
        CaseFolded,
        // The user's locale's collation.
        LocaleAware,
    };

    // The first whole character of a text (a letter with its accents, an emoji, a surrogate
    // pair, a flag), or an empty text: never half of one.
    static QString firstWholeCharacter(const QString &text);

    void add(const QString &title, const TableItemPtr &item);
    // Sorts the sections by title; titles that compare equal keep the order they came in.
    void sort(Order order);

    QStringList titles() const { return m_titles; }
    QList<QList<TableItemPtr>> items() const;
    // Appends the sections after those already in `titles` and `items`.
    void appendTo(QStringList &titles, QList<QList<TableItemPtr>> &items) const;

private:
    QStringList m_titles;
    QHash<QString, QList<TableItemPtr>> m_rows;
};
