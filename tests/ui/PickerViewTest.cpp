#include "InputTestSupport.h"
#include "TableTestSupport.h"

#include "platform/ui/controls/DatePicker.h"
#include "platform/ui/controls/PickerView.h"
#include "platform/ui/controls/PickerViewDataSource.h"
#include "platform/ui/controls/PickerViewDelegate.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QListWidget>

namespace {

// Hours and minutes, as a duration screen offers them; optionally with row views.
class DurationPicker : public PickerViewDataSource, public PickerViewDelegate
{
public:
    int numberOfComponentsInPickerView(PickerView *) override { return components; }
    int pickerViewNumberOfRowsInComponent(PickerView *, int component) override
    {
        return component == 0 ? hours : 4;
    }
    QString pickerViewTitleForRow(PickerView *, int row, int component) override
    {
        return component == 0 ? QString("%1 hours").arg(row) : QString("%1 minutes").arg(row * 15);
    }
    QWidget *pickerViewViewForRow(PickerView *, int row, int component) override
    {
        if (!rowViews)
            return nullptr;
        auto *label = new QLabel(QString("view %1/%2").arg(component).arg(row));
        return label;
    }
    void pickerViewDidSelectRow(PickerView *, int row, int component) override
    {
        chosen.append({component, row});
    }

    int components = 2;
    int hours = 13;
    bool rowViews = false;
    QList<QPair<int, int>> chosen;
};

void tapRow(PickerView *picker, int component, int row)
{
    QListWidget *list = picker->listForComponent(component);
    list->scrollToItem(list->item(row));
    touch::tap(list->viewport(), list->visualItemRect(list->item(row)).center());
}

} // namespace

class PickerViewTest : public UiFixture
{
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        picker = std::make_unique<PickerView>();
        picker->resize(320, 216);
        picker->setDelegate(&rows);
        picker->setDataSource(&rows);
        picker->show();
    }

    DurationPicker rows;
    std::unique_ptr<PickerView> picker;
};

TEST_F(PickerViewTest, TwoComponentsWithTitlesAndUserChoices)
{
    ASSERT_EQ(picker->numberOfComponents(), 2);
    EXPECT_EQ(picker->numberOfRowsInComponent(0), 13);
    EXPECT_EQ(picker->numberOfRowsInComponent(1), 4);
    EXPECT_EQ(picker->titleForRow(2, 1), "30 minutes");
    EXPECT_EQ(picker->listForComponent(0)->width(), 160);
    EXPECT_EQ(picker->selectedRowInComponent(0), 0);
    tapRow(picker.get(), 1, 3);
    tapRow(picker.get(), 0, 12);
    EXPECT_EQ(picker->selectedRowInComponent(1), 3);
    EXPECT_EQ(picker->selectedRowInComponent(0), 12);
    EXPECT_EQ(rows.chosen, (QList<QPair<int, int>>{{1, 3}, {0, 12}}));
}

TEST_F(PickerViewTest, SelectingInCodeIsSilentAndOutOfRangeIsIgnored)
{
    picker->selectRow(5, 0, true);
    picker->selectRow(99, 0, false);
    picker->selectRow(1, 7, false);
    EXPECT_EQ(picker->selectedRowInComponent(0), 5);
    EXPECT_EQ(picker->selectedRowInComponent(7), -1);
    EXPECT_TRUE(rows.chosen.isEmpty());
    // A reload keeps the selection where it still fits.
    rows.hours = 3;
    picker->reloadComponent(0);
    EXPECT_EQ(picker->selectedRowInComponent(0), 2);
    EXPECT_TRUE(rows.chosen.isEmpty());
}

TEST_F(PickerViewTest, RowViewsAndASingleComponent)
{
    rows.components = 1;
    rows.rowViews = true;
    picker->reloadAllComponents();
    ASSERT_EQ(picker->numberOfComponents(), 1);
    auto *label = qobject_cast<QLabel *>(picker->viewForRow(4, 0));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "view 0/4");
    EXPECT_EQ(picker->listForComponent(0)->width(), 320);
    tapRow(picker.get(), 0, 4);
    EXPECT_EQ(rows.chosen, (QList<QPair<int, int>>{{0, 4}}));
    picker->setShowsSelectionIndicator(true);
    picker->setAlpha(0.5);
    EXPECT_TRUE(picker->showsSelectionIndicator());
    EXPECT_DOUBLE_EQ(picker->alpha(), 0.5);
}

TEST_F(PickerViewTest, DatePickerReportsTheChosenDayAsADateTime)
{
    DatePicker datePicker;
    datePicker.resize(320, 216);
    datePicker.show();
    const QDateTime start(QDate(1990, 5, 17), QTime(0, 0), Qt::UTC);
    int changes = 0;
    QObject::connect(&datePicker, &DatePicker::valueChanged, [&] { ++changes; });
    datePicker.setDate(start);
    EXPECT_EQ(datePicker.date(), start);
    EXPECT_EQ(changes, 0);
    auto *days = datePicker.calendar()->findChild<QAbstractItemView *>();
    ASSERT_NE(days, nullptr);
    input::key(days, Qt::Key_Right);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(datePicker.date(), start.addDays(1));
    EXPECT_EQ(datePicker.date().timeSpec(), Qt::UTC);
    datePicker.setMaximumDate(start.addDays(1));
    input::key(days, Qt::Key_Right);
    EXPECT_EQ(datePicker.date(), start.addDays(1));
}
