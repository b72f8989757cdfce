#include "platform/ui/tables/SectionGrouping.h"
#include "platform/ui/tables/SectionedDataSource.h"
#include "platform/ui/tables/TableTextItem.h"
#include "platform/ui/tables/TableView.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QStringList rowTexts(const QList<TableItemPtr> &rows)
{
    QStringList texts;
    for (const TableItemPtr &row : rows)
        texts.append(std::static_pointer_cast<TableTextItem>(row)->text());
    return texts;
}

} // namespace

// Rows go under their titles in the order they came; the sections are sorted by title.
TEST(SectionGroupingTest, RowsKeepTheirOrderUnderSortedTitles)
{
    for (const SectionGrouping::Order order :
         {SectionGrouping::Order::CaseFolded, SectionGrouping::Order::LocaleAware}) {
        SCOPED_TRACE(int(order));
        SectionGrouping grouping;
        for (const auto &[title, text] : QList<std::pair<QString, QString>>{{u"b"_s, u"bob"_s},
                                                                            {u"d"_s, u"dee"_s},
                                                                            {u"a"_s, u"amy"_s},
                                                                            {u"c"_s, u"cid"_s},
                                                                            {u"b"_s, u"bea"_s},
                                                                            {u"a"_s, u"al"_s}})
            grouping.add(title, TableTextItem::itemWithText(text));
        grouping.sort(order);
        const QStringList expected{u"a"_s, u"b"_s, u"c"_s, u"d"_s};
        EXPECT_EQ(grouping.titles(), expected);
        const QList<QList<TableItemPtr>> items = grouping.items();
        ASSERT_EQ(items.size(), 4);
        EXPECT_EQ(rowTexts(items.at(0)), (QStringList{u"amy"_s, u"al"_s}));
        EXPECT_EQ(rowTexts(items.at(1)), (QStringList{u"bob"_s, u"bea"_s}));
        EXPECT_EQ(rowTexts(items.at(2)), QStringList{u"cid"_s});

        // Appended after what a list already holds.
        QStringList titles{u"first"_s};
        QList<QList<TableItemPtr>> rows{QList<TableItemPtr>{TableTextItem::itemWithText(u"top"_s)}};
        grouping.appendTo(titles, rows);
        EXPECT_EQ(titles, QStringList{u"first"_s} + expected);
        ASSERT_EQ(rows.size(), 5);
        EXPECT_EQ(rowTexts(rows.first()), QStringList{u"top"_s});
    }

    // Case folded: titles equal but for case put upper case first, whatever order they came in,
    // and case does not decide between different letters.
    SectionGrouping grouping;
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    for (const QString &title : {emoji, u"e"_s, u"E"_s, u"\u00c9"_s, u"B"_s, u"a"_s})
        grouping.add(title, TableTextItem::itemWithText(title));
    grouping.sort(SectionGrouping::Order::CaseFolded);
    EXPECT_EQ(grouping.titles(), (QStringList{u"a"_s, u"B"_s, u"E"_s, u"e"_s, u"\u00c9"_s, emoji}));
}

// The section index shows whole characters: a title that starts with a character outside the
// 16-bit range, or with a letter and its combining accent, never gives half of it.
TEST(SectionGroupingTest, TheSectionIndexShowsWholeCharacters)
{
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    const QString script = QString::fromUtf8("\xF0\x9D\x92\x9C");
    const QString accented = u"e\u0301"_s;
    const QStringList titles{u"alpha"_s, u"Apple"_s, accented + u"clair"_s, emoji, script + u"x"_s};
    QList<QList<TableItemPtr>> rows;
    for (const QString &title : titles)
        rows.append(QList<TableItemPtr>{TableTextItem::itemWithText(title)});
    auto source = SectionedDataSource::dataSourceWithItems(rows, titles);
    const QStringList letters = source->lettersForSectionsWithSearch(true);
    EXPECT_EQ(letters,
              (QStringList{TableView::indexSearch(), u"A"_s, accented.toUpper(), emoji, script}));
    for (const QString &letter : letters)
        EXPECT_TRUE(letter.isEmpty() || !letter.back().isHighSurrogate()) << letter.toStdString();
    // Each letter leads to the first section it starts.
    EXPECT_EQ(source->sectionForSectionIndexTitle(nullptr, emoji, 3), 3);
    EXPECT_EQ(source->sectionForSectionIndexTitle(nullptr, script, 4), 4);
}
