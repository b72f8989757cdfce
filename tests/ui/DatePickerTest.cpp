#include "UiFixture.h"
#include "WindowTyping.h"

#include "platform/ui/controls/DatePicker.h"
#include "platform/ui/controls/PickerView.h"
#include "platform/ui/controls/PickerWheel.h"

#include <QLocale>
#include <QtTest/QTest>

namespace {

QDateTime utcDay(int year, int month, int day)
{
    return QDateTime(QDate(year, month, day), QTime(0, 0), Qt::UTC);
}

// A turn of one wheel by the keys a person presses on it.
struct WheelTurn
{
    const char *name;
    QDate start;
    int component;
    QList<Qt::Key> keys;
    QDate expected;
};

} // namespace

class DatePickerTest : public UiFixture
{
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        picker = std::make_unique<DatePicker>();
        picker->resize(320, 216);
        picker->show();
        picker->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(picker.get()));
        QObject::connect(picker.get(), &DatePicker::valueChanged,
                         [this] { reported.append(picker->date().date()); });
    }

    PickerView *wheels() const { return picker->pickerView(); }

    void press(int component, Qt::Key key)
    {
        wheels()->wheelForComponent(component)->setFocus();
        QTest::keyClick(picker->windowHandle(), key);
    }

    // The wheels show the day: each wheel's row for it rests in the band.
    void expectWheelsShow(const QDate &day)
    {
        EXPECT_EQ(wheels()->selectedRowInComponent(DatePicker::MonthComponent), day.month() - 1);
        EXPECT_EQ(wheels()->selectedRowInComponent(DatePicker::DayComponent), day.day() - 1);
        const int yearRow = wheels()->selectedRowInComponent(DatePicker::YearComponent);
        EXPECT_EQ(wheels()->titleForRow(yearRow, DatePicker::YearComponent),
                  QString::number(day.year()));
        for (int component = 0; component < 3; ++component) {
            EXPECT_EQ(wheels()->rectForRow(wheels()->selectedRowInComponent(component), component),
                      wheels()->selectionBandForComponent(component));
        }
    }

    std::unique_ptr<DatePicker> picker;
    QList<QDate> reported;
};

TEST_F(DatePickerTest, MonthDayAndYearWheelsShowTheDateSetInCode)
{
    ASSERT_EQ(wheels()->numberOfComponents(), 3);
    picker->setDate(QDateTime(QDate(1990, 5, 17), QTime(14, 30), Qt::UTC));
    EXPECT_EQ(picker->date(), QDateTime(QDate(1990, 5, 17), QTime(14, 30), Qt::UTC));
    EXPECT_EQ(picker->date().timeSpec(), Qt::UTC);
    expectWheelsShow(QDate(1990, 5, 17));
    EXPECT_EQ(wheels()->titleForRow(4, DatePicker::MonthComponent),
              QLocale().standaloneMonthName(5));
    EXPECT_EQ(wheels()->numberOfRowsInComponent(DatePicker::DayComponent), 31);
    EXPECT_EQ(wheels()->numberOfRowsInComponent(DatePicker::YearComponent),
              DatePicker::lastYear - DatePicker::firstYear + 1);
    // 1 January 1900, the stored answer to the age question, can be shown.
    picker->setDate(utcDay(1900, 1, 1));
    expectWheelsShow(QDate(1900, 1, 1));
    // An invalid date-time changes nothing; setting in code reports nothing.
    picker->setDate(QDateTime());
    EXPECT_EQ(picker->date(), utcDay(1900, 1, 1));
    EXPECT_TRUE(reported.isEmpty());
    // The month is the widest wheel, then the year, then the day.
    EXPECT_GT(wheels()->wheelForComponent(0)->width(), wheels()->wheelForComponent(2)->width());
    EXPECT_GT(wheels()->wheelForComponent(2)->width(), wheels()->wheelForComponent(1)->width());
}

// At a phone's width every title shows whole, "September" in the month wheel and the last year
// in the year wheel included: the wheel leaves its insets and the title's width.
TEST_F(DatePickerTest, EveryTitleFitsItsWheelAtAPhonesWidth)
{
    picker->setDate(utcDay(1990, 9, 30));
    QCoreApplication::processEvents();
    ASSERT_EQ(picker->width(), 320);
    for (int component = 0; component < 3; ++component) {
        PickerWheel *wheel = wheels()->wheelForComponent(component);
        QFont font = wheel->font();
        font.setBold(true);
        font.setPixelSize(wheel->rowHeight() * 9 / 20);
        const QFontMetrics metrics(font);
        for (int row = 0; row < wheel->count(); row += component == 2 ? 997 : 1) {
            const QString title = wheel->title(row);
            // 12 points of room on each side of a title.
            EXPECT_LE(metrics.horizontalAdvance(title) + 24, wheel->width())
                << title.toStdString() << " in a wheel " << wheel->width() << " wide";
        }
    }
    ASSERT_TRUE(saveScreenshot(picker->grab().toImage(), "date-wheels-september"));
}

// Gregorian arithmetic, by the wheels: a day past the end of the month the wheels name falls
// back to the month's last day, and a day of a month too short is grey and cannot be kept.
TEST_F(DatePickerTest, TurningAWheelKeepsTheDayWithinItsMonth)
{
    const QList<WheelTurn> turns{
        {"31 January 2000 to February of a leap year (2000 divisible by 400)",
         QDate(2000, 1, 31),
         DatePicker::MonthComponent,
         {Qt::Key_Down},
         QDate(2000, 2, 29)},
        {"31 January 1900 to February of a common year (1900 divisible by 100 only)",
         QDate(1900, 1, 31),
         DatePicker::MonthComponent,
         {Qt::Key_Down},
         QDate(1900, 2, 28)},
        {"29 February 2024 a year on",
         QDate(2024, 2, 29),
         DatePicker::YearComponent,
         {Qt::Key_Down},
         QDate(2025, 2, 28)},
        // The day fell to 28 on the way: it does not come back by itself in the next leap year.
        {"29 February 2024 four years on",
         QDate(2024, 2, 29),
         DatePicker::YearComponent,
         {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down},
         QDate(2028, 2, 28)},
        {"28 February 2023 a year on, to a leap year",
         QDate(2023, 2, 28),
         DatePicker::YearComponent,
         {Qt::Key_Down},
         QDate(2024, 2, 28)},
        {"31 March back to February",
         QDate(2023, 3, 31),
         DatePicker::MonthComponent,
         {Qt::Key_Up},
         QDate(2023, 2, 28)},
        {"31 January to December",
         QDate(2023, 1, 31),
         DatePicker::MonthComponent,
         {Qt::Key_End},
         QDate(2023, 12, 31)},
        {"30 December a day back",
         QDate(2023, 12, 31),
         DatePicker::DayComponent,
         {Qt::Key_Up},
         QDate(2023, 12, 30)},
        {"first of the month to the last",
         QDate(2023, 6, 1),
         DatePicker::DayComponent,
         {Qt::Key_End},
         QDate(2023, 6, 30)},
    };
    for (const WheelTurn &turn : turns) {
        SCOPED_TRACE(turn.name);
        picker->setDate(QDateTime(turn.start, QTime(0, 0), Qt::UTC));
        reported.clear();
        for (const Qt::Key key : turn.keys)
            press(turn.component, key);
        EXPECT_EQ(picker->date().date(), turn.expected);
        expectWheelsShow(turn.expected);
        ASSERT_FALSE(reported.isEmpty());
        EXPECT_EQ(reported.last(), turn.expected);
        EXPECT_EQ(reported.size(), turn.keys.size());
    }
}

TEST_F(DatePickerTest, ADayTheMonthLacksIsGreyAndTheWheelComesBack)
{
    picker->setDate(utcDay(2023, 4, 30));
    EXPECT_FALSE(wheels()->isRowEnabled(30, DatePicker::DayComponent));
    EXPECT_TRUE(wheels()->isRowEnabled(29, DatePicker::DayComponent));
    // Down onto 31 April: the wheel turns back to 30 and the date stays.
    press(DatePicker::DayComponent, Qt::Key_Down);
    EXPECT_EQ(picker->date().date(), QDate(2023, 4, 30));
    expectWheelsShow(QDate(2023, 4, 30));
    EXPECT_TRUE(reported.isEmpty());
    // A click on 31 does the same.
    PickerWheel *days = wheels()->wheelForComponent(DatePicker::DayComponent);
    const QPoint below = days->mapFrom(wheels(), wheels()->rectForRow(30, 1).center());
    QTest::mouseClick(days, Qt::LeftButton, Qt::NoModifier, below);
    EXPECT_EQ(picker->date().date(), QDate(2023, 4, 30));
    // In February of a leap year, 29 is there and 30 is grey.
    picker->setDate(utcDay(2024, 2, 10));
    EXPECT_TRUE(wheels()->isRowEnabled(28, DatePicker::DayComponent));
    EXPECT_FALSE(wheels()->isRowEnabled(29, DatePicker::DayComponent));
    picker->setDate(utcDay(2023, 2, 10));
    EXPECT_FALSE(wheels()->isRowEnabled(28, DatePicker::DayComponent));
    EXPECT_TRUE(reported.isEmpty());
}

TEST_F(DatePickerTest, MinimumAndMaximumDatesBoundTheWheels)
{
    picker->setDate(utcDay(2000, 4, 15));
    picker->setMinimumDate(utcDay(2000, 3, 10));
    picker->setMaximumDate(utcDay(2000, 5, 20));
    EXPECT_EQ(picker->minimumDate(), utcDay(2000, 3, 10));
    EXPECT_EQ(wheels()->numberOfRowsInComponent(DatePicker::YearComponent), 1);
    EXPECT_FALSE(wheels()->isRowEnabled(1, DatePicker::MonthComponent)); // February
    EXPECT_TRUE(wheels()->isRowEnabled(2, DatePicker::MonthComponent));  // March
    EXPECT_FALSE(wheels()->isRowEnabled(5, DatePicker::MonthComponent)); // June
    press(DatePicker::MonthComponent, Qt::Key_Up);
    EXPECT_EQ(picker->date().date(), QDate(2000, 3, 15));
    EXPECT_FALSE(wheels()->isRowEnabled(8, DatePicker::DayComponent)); // 9 March
    EXPECT_TRUE(wheels()->isRowEnabled(9, DatePicker::DayComponent));  // 10 March
    // February lies before the minimum: the wheels come to the first day that can be chosen.
    press(DatePicker::MonthComponent, Qt::Key_Up);
    EXPECT_EQ(picker->date().date(), QDate(2000, 3, 10));
    expectWheelsShow(QDate(2000, 3, 10));
    press(DatePicker::MonthComponent, Qt::Key_End);
    EXPECT_EQ(picker->date().date(), QDate(2000, 5, 20));
    expectWheelsShow(QDate(2000, 5, 20));
    EXPECT_EQ(reported, (QList<QDate>{QDate(2000, 3, 15), QDate(2000, 3, 10), QDate(2000, 5, 20)}));
    // A date set outside the range is brought into it; a narrower range moves the date.
    picker->setDate(utcDay(1999, 1, 1));
    EXPECT_EQ(picker->date().date(), QDate(2000, 3, 10));
    picker->setDate(utcDay(2000, 5, 1));
    picker->setMaximumDate(utcDay(2000, 4, 2));
    EXPECT_EQ(picker->date().date(), QDate(2000, 4, 2));
    expectWheelsShow(QDate(2000, 4, 2));
    // Without bounds every year is offered again.
    picker->setMinimumDate(QDateTime());
    picker->setMaximumDate(QDateTime());
    EXPECT_EQ(wheels()->numberOfRowsInComponent(DatePicker::YearComponent),
              DatePicker::lastYear - DatePicker::firstYear + 1);
    expectWheelsShow(QDate(2000, 4, 2));
}

TEST_F(DatePickerTest, TheMouseWheelAndTypingTurnTheWheels)
{
    picker->setDate(utcDay(1990, 5, 17));
    PickerWheel *years = wheels()->wheelForComponent(DatePicker::YearComponent);
    QWheelEvent notch(QPointF(20, 100), years->mapToGlobal(QPointF(20, 100)), QPoint(),
                      QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(years, &notch);
    EXPECT_EQ(picker->date().date(), QDate(1989, 5, 17));
    years->setFocus();
    typeThroughWindow(picker->windowHandle(), "1976");
    EXPECT_EQ(picker->date().date(), QDate(1976, 5, 17));
    // Left to the day wheel, then to the month: typing a month's name chooses it.
    QTest::keyClick(picker->windowHandle(), Qt::Key_Left);
    QTest::keyClick(picker->windowHandle(), Qt::Key_Left);
    const QString december = QLocale().standaloneMonthName(12);
    typeThroughWindow(picker->windowHandle(), december.left(3));
    EXPECT_EQ(picker->date().date(), QDate(1976, 12, 17));
    expectWheelsShow(QDate(1976, 12, 17));
    EXPECT_EQ(reported.last(), QDate(1976, 12, 17));
}

TEST_F(DatePickerTest, TheDateWheelsLookLikeAPhonesDatePicker)
{
    picker->setDate(utcDay(1990, 5, 17));
    picker->setMaximumDate(utcDay(2011, 6, 30));
    QCoreApplication::processEvents();
    const QImage image = picker->grab().toImage();
    ASSERT_TRUE(saveScreenshot(image, "date-wheels"));
    // The band runs across the three wheels at the picker's middle.
    const QRect band = wheels()->selectionBandForComponent(0);
    EXPECT_NEAR(band.center().y(), 108, 1);
    for (int component = 0; component < 3; ++component) {
        const QRect wheel = wheels()->wheelForComponent(component)->geometry();
        const QColor glass = image.pixelColor(wheel.left() + 3, band.center().y() + 6);
        EXPECT_GT(glass.blue(), glass.red() + 5) << component;
    }
}
