/*
 * Checks the check mark cell, its item and the data source that brings them together. The item
 * holds the state, and the cell shows it. A state set on the cell is written to the item at once,
 * but a state set on the item shows only after the item is given to the cell again. Most tests use
 * a bare cell, and the last one also puts the source into a real table.
 */
#include "Classes/compose/pickers/CustomPickerDataSource.h"
#include "Classes/compose/pickers/CustomPickerTableCell.h"
#include "Classes/compose/pickers/CustomPickerTableItem.h"
#include "tests/ui/TableTestSupport.h"

#include "platform/ui/tables/TableTextItemCell.h"

#include <QLabel>

using namespace Qt::StringLiterals;

class PickerWidgetsTest : public UiFixture
{
};

// State 0 means no tick and any other value tried here, even -1, means a tick. Mark, selection and
// accessory view must agree, while the text stays black although the cell counts as selected.
TEST_F(PickerWidgetsTest, CellShowsTheItemsState)
{
    struct Case
    {
        int state;
        bool ticked;
    };
    for (const Case &c : {Case{0, false}, Case{1, true}, Case{2, true}, Case{-1, true}}) {
        SCOPED_TRACE(c.state);
        CustomPickerTableCell cell;
        cell.setObject(CustomPickerTableItem::itemWithText(u"Row"_s, c.state));
        EXPECT_EQ(cell.accessoryType() == TableViewCell::AccessoryType::Checkmark, c.ticked);
        EXPECT_EQ(cell.isSelected(), c.ticked);
        EXPECT_EQ(cell.accessoryView() != nullptr, c.ticked);
        EXPECT_EQ(cell.textLabel()->text(), u"Row"_s);
        EXPECT_EQ(cell.textLabel()->palette().color(QPalette::WindowText), QColor(Qt::black));
    }
}

TEST_F(PickerWidgetsTest, SettingTheCellsStateWritesTheItem)
{
    CustomPickerTableCell cell;
    auto item = CustomPickerTableItem::itemWithText(u"Row"_s, 0);
    cell.setObject(item);
    cell.setState(2);
    EXPECT_EQ(item->state(), 2);
    EXPECT_EQ(cell.accessoryType(), TableViewCell::AccessoryType::Checkmark);
    ASSERT_NE(cell.accessoryView(), nullptr);
    EXPECT_EQ(cell.accessoryView()->size(), QSize(20, 20));
    cell.setState(0);
    EXPECT_EQ(item->state(), 0);
    EXPECT_EQ(cell.accessoryView(), nullptr);
    EXPECT_FALSE(cell.isSelected());

    // The item alone changes no cell until the cell is given it again.
    item->setState(1);
    EXPECT_EQ(cell.accessoryType(), TableViewCell::AccessoryType::None);
    // Giving the cell the item it already holds renews the tick but does not set the text again,
    // so "kept" is not replaced by "Row".
    cell.textLabel()->setText(u"kept"_s);
    cell.setObject(item);
    EXPECT_EQ(cell.accessoryType(), TableViewCell::AccessoryType::Checkmark);
    EXPECT_EQ(cell.textLabel()->text(), u"kept"_s);
}

// With no item there is nowhere to keep a state, so the value is dropped and state() still answers
// 0.
TEST_F(PickerWidgetsTest, StateBeforeAnyItemDoesNothing)
{
    CustomPickerTableCell cell;
    cell.setState(1);
    EXPECT_EQ(cell.state(), 0);
    EXPECT_EQ(cell.accessoryType(), TableViewCell::AccessoryType::None);
    EXPECT_EQ(cell.accessoryView(), nullptr);
    EXPECT_FALSE(cell.isSelected());
}

TEST_F(PickerWidgetsTest, DataSourcePairsItemsWithCheckMarkCellsAndIsNeverLoading)
{
    // A subclass, to show that the cell is chosen for derived items too and not just for the exact
    // class.
    class SpecialItem : public CustomPickerTableItem
    {
    };
    auto special = std::make_shared<SpecialItem>();
    auto plain = TableTextItem::itemWithText(u"plain"_s);
    auto source = CustomPickerDataSource::dataSourceWithItems(
        QList<QList<TableItemPtr>>{QList<TableItemPtr>{special, plain}}, {u"S"_s});
    EXPECT_TRUE(source->isLoaded());
    EXPECT_FALSE(source->isLoading());
    EXPECT_EQ(source->cellClassForObject(nullptr, special).identifier,
              TableCellClass::of<CustomPickerTableCell>().identifier);
    // Items of other kinds keep the cell class that belongs to them.
    EXPECT_EQ(source->cellClassForObject(nullptr, plain).identifier,
              TableCellClass::of<TableTextItemCell>().identifier);

    auto *screen = new TableViewController;
    screen->setDataSource(source);
    shownWindow().setRootViewController(screen);
    EXPECT_EQ(screen->loadingView(), nullptr);
    // Row 0 holds the special item, so the table itself must have built a check mark cell for it.
    EXPECT_NE(
        qobject_cast<CustomPickerTableCell *>(screen->tableView()->cellForRowAtIndexPath({0, 0})),
        nullptr);
}
