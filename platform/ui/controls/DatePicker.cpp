#include "DatePicker.h"

#include "PickerView.h"
#include "PickerViewDataSource.h"
#include "PickerViewDelegate.h"
#include "PickerWheel.h"

#include <QLocale>

// The rows of the three wheels.
class DatePickerWheels : public PickerViewDataSource, public PickerViewDelegate
{
public:
    explicit DatePickerWheels(DatePicker *owner) : m_owner(owner) {}

    int numberOfComponentsInPickerView(PickerView *) override { return 3; }

    int pickerViewNumberOfRowsInComponent(PickerView *, int component) override
    {
        switch (component) {
        case DatePicker::MonthComponent:
            return 12;
        case DatePicker::DayComponent:
            return 31;
        default:
            return m_owner->lastDay().year() - m_owner->firstDay().year() + 1;
        }
    }

    QString pickerViewTitleForRow(PickerView *, int row, int component) override
    {
        switch (component) {
        case DatePicker::MonthComponent:
            return QLocale().standaloneMonthName(row + 1, QLocale::LongFormat);
        case DatePicker::DayComponent:
            return QString::number(row + 1);
        default:
            return QString::number(m_owner->yearOfRow(row));
        }
    }

    // A month, day or year is grey when no day of it, with the other wheels as they are, can be
    // chosen.
    bool pickerViewIsRowEnabled(PickerView *, int row, int component) override
    {
        const QDate day = m_owner->m_day;
        QDate from;
        QDate to;
        switch (component) {
        case DatePicker::MonthComponent:
            from = QDate(day.year(), row + 1, 1);
            to = QDate(day.year(), row + 1, QDate(day.year(), row + 1, 1).daysInMonth());
            break;
        case DatePicker::DayComponent:
            if (row + 1 > day.daysInMonth())
                return false;
            from = to = QDate(day.year(), day.month(), row + 1);
            break;
        default:
            return true;
        }
        return to >= m_owner->firstDay() && from <= m_owner->lastDay();
    }

    // The day and the year wheels as wide as their longest titles need (never less than their
    // old shares of a fifth and a quarter), the month wheel the rest, so that a month's name
    // shows whole wherever the picker is wide enough.
    int pickerViewWidthForComponent(PickerView *picker, int component) override
    {
        const int inside = picker->width() - 2 * PickerView::frameMargin - 2 * PickerView::wheelGap;
        PickerWheel *wheel = picker->wheelForComponent(component);
        switch (component) {
        case DatePicker::DayComponent:
            return std::max(inside / 5, wheel ? wheel->widthToShowTitle(QStringLiteral("28")) : 0);
        case DatePicker::YearComponent:
            return std::max(
                inside / 4,
                wheel ? wheel->widthToShowTitle(QString::number(m_owner->lastDay().year())) : 0);
        default:
            return 0;
        }
    }

    void pickerViewDidSelectRow(PickerView *, int, int) override { m_owner->wheelsTurned(); }

private:
    DatePicker *m_owner;
};

DatePicker::DatePicker(QWidget *parent)
    : QWidget(parent), m_wheels(std::make_unique<DatePickerWheels>(this)),
      m_picker(new PickerView(this))
{
    m_day = QDateTime::currentDateTimeUtc().date();
    m_picker->setShowsSelectionIndicator(true);
    m_picker->setTitleAlignment(Qt::AlignLeft, MonthComponent);
    m_picker->setTitleAlignment(Qt::AlignHCenter, DayComponent);
    m_picker->setTitleAlignment(Qt::AlignHCenter, YearComponent);
    m_picker->setDelegate(m_wheels.get());
    m_picker->setDataSource(m_wheels.get());
    setFocusProxy(m_picker);
    showDay(false);
}

DatePicker::~DatePicker()
{
    // The wheels stop asking before their rows go.
    delete m_picker;
}

QDate DatePicker::firstDay() const
{
    const QDate floor(firstYear, 1, 1);
    return m_minimumDate.isValid() ? std::max(floor, m_minimumDate.toUTC().date()) : floor;
}

QDate DatePicker::lastDay() const
{
    const QDate ceiling(lastYear, 12, 31);
    const QDate last =
        m_maximumDate.isValid() ? std::min(ceiling, m_maximumDate.toUTC().date()) : ceiling;
    return std::max(last, firstDay());
}

QDate DatePicker::clampedDay(const QDate &day) const
{
    return std::clamp(day, firstDay(), lastDay());
}

QDateTime DatePicker::date() const
{
    return QDateTime(m_day, m_timeOfDay, Qt::UTC);
}

void DatePicker::setDate(const QDateTime &date, bool animated)
{
    if (!date.isValid())
        return;
    const QDateTime utc = date.toUTC();
    m_timeOfDay = utc.time();
    m_day = clampedDay(utc.date());
    showDay(animated);
}

void DatePicker::setMinimumDate(const QDateTime &date)
{
    m_minimumDate = date;
    m_day = clampedDay(m_day);
    showDay(false);
}

void DatePicker::setMaximumDate(const QDateTime &date)
{
    m_maximumDate = date;
    m_day = clampedDay(m_day);
    showDay(false);
}

void DatePicker::showDay(bool animated)
{
    // The year wheel's first row may have changed; reloading keeps a wheel's row, so each is
    // turned to the chosen day afterwards.
    m_picker->reloadAllComponents();
    m_picker->selectRow(m_day.month() - 1, MonthComponent, animated);
    m_picker->selectRow(m_day.day() - 1, DayComponent, animated);
    m_picker->selectRow(m_day.year() - firstDay().year(), YearComponent, animated);
}

void DatePicker::wheelsTurned()
{
    const int year = yearOfRow(m_picker->selectedRowInComponent(YearComponent));
    const int month = m_picker->selectedRowInComponent(MonthComponent) + 1;
    // A day past the month's end becomes its last day (31 April is 30 April, 29 February of a
    // common year is 28 February); a day outside the range becomes its nearer end.
    const int day = std::min(m_picker->selectedRowInComponent(DayComponent) + 1,
                             QDate(year, month, 1).daysInMonth());
    const QDate chosen = clampedDay(QDate(year, month, day));
    const bool changed = chosen != m_day;
    m_day = chosen;
    // Grey rows follow the new month and year; wheels on a day that cannot be chosen turn back.
    m_picker->reloadComponent(MonthComponent);
    m_picker->reloadComponent(DayComponent);
    m_picker->selectRow(m_day.month() - 1, MonthComponent, true);
    m_picker->selectRow(m_day.day() - 1, DayComponent, true);
    m_picker->selectRow(m_day.year() - firstDay().year(), YearComponent, true);
    if (changed)
        Q_EMIT valueChanged();
}

void DatePicker::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The picker lays its wheels out again, their widths being shares of its own.
    m_picker->setGeometry(rect());
}
