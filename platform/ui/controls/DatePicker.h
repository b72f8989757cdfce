#pragma once

#include <QDateTime>
#include <QWidget>

class QCalendarWidget;

// The phone's date picker in date mode, stood in for by a calendar. It reports a date-time in
// UTC: the chosen day with the time of day of the last date-time set (midnight at first), so a
// value set and read back unchanged stays the same.
class DatePicker : public QWidget
{
    Q_OBJECT

public:
    enum class Mode { Date };

    explicit DatePicker(QWidget *parent = nullptr);

    Mode datePickerMode() const { return Mode::Date; }

    QDateTime date() const;
    void setDate(const QDateTime &date, bool animated = false);
    QDateTime minimumDate() const { return m_minimumDate; }
    void setMinimumDate(const QDateTime &date);
    QDateTime maximumDate() const { return m_maximumDate; }
    void setMaximumDate(const QDateTime &date);

    QCalendarWidget *calendar() const { return m_calendar; }

Q_SIGNALS:
    // The user chose another day (not sent for setDate).
    void valueChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QCalendarWidget *m_calendar = nullptr;
    QTime m_timeOfDay{0, 0};
    QDateTime m_minimumDate;
    QDateTime m_maximumDate;
    bool m_settingDate = false;
};
