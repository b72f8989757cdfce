#pragma once

#include <QDate>
#include <QDateTime>
#include <QWidget>

#include <memory>

class PickerView;
class DatePickerWheels;

// The phone's date picker in date mode: three wheels, month, day and year, in the band of a
// wheel picker. Days past the end of the chosen month (31 in April, 29 February outside leap
// years, Gregorian rules) and days outside the minimum and maximum dates are drawn grey; a wheel
// turned onto one comes back to the nearest day that can be chosen.
//
// It reports a date-time in UTC: the chosen day with the time of day of the last date-time set
// (midnight at first), so a value set and read back unchanged stays the same.
class DatePicker : public QWidget
{
    Q_OBJECT

public:
    enum class Mode { Date };
    enum Component { MonthComponent = 0, DayComponent = 1, YearComponent = 2 };
    // The years offered when no minimum or maximum date says otherwise.
    static constexpr int firstYear = 1;
    static constexpr int lastYear = 9999;

    explicit DatePicker(QWidget *parent = nullptr);
    ~DatePicker() override;

    Mode datePickerMode() const { return Mode::Date; }

    QDateTime date() const;
    // An invalid date-time is ignored; one outside the minimum and maximum dates is brought to
    // the nearer one.
    void setDate(const QDateTime &date, bool animated = false);
    QDateTime minimumDate() const { return m_minimumDate; }
    void setMinimumDate(const QDateTime &date);
    QDateTime maximumDate() const { return m_maximumDate; }
    void setMaximumDate(const QDateTime &date);

    // The wheels (tests turn them).
    PickerView *pickerView() const { return m_picker; }

Q_SIGNALS:
    // The user chose another day (not sent for setDate).
    void valueChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class DatePickerWheels;
    QDate firstDay() const;
    QDate lastDay() const;
    QDate clampedDay(const QDate &day) const;
    int yearOfRow(int row) const { return firstDay().year() + row; }
    // Reloads the wheels and turns them to the chosen day.
    void showDay(bool animated);
    // A wheel came to rest: the day the three wheels name, made valid.
    void wheelsTurned();

    std::unique_ptr<DatePickerWheels> m_wheels;
    PickerView *m_picker = nullptr;
    QDate m_day;
    QTime m_timeOfDay{0, 0};
    QDateTime m_minimumDate;
    QDateTime m_maximumDate;
};
