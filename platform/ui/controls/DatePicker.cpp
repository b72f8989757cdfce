#include "DatePicker.h"

#include <QCalendarWidget>

DatePicker::DatePicker(QWidget *parent) : QWidget(parent), m_calendar(new QCalendarWidget(this))
{
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_calendar->setGridVisible(false);
    setDate(QDateTime::currentDateTimeUtc());
    connect(m_calendar, &QCalendarWidget::selectionChanged, this, [this] {
        if (!m_settingDate)
            Q_EMIT valueChanged();
    });
}

QDateTime DatePicker::date() const
{
    return QDateTime(m_calendar->selectedDate(), m_timeOfDay, Qt::UTC);
}

void DatePicker::setDate(const QDateTime &date, bool animated)
{
    Q_UNUSED(animated)
    if (!date.isValid())
        return;
    const QDateTime utc = date.toUTC();
    m_settingDate = true;
    m_timeOfDay = utc.time();
    m_calendar->setSelectedDate(utc.date());
    m_calendar->setCurrentPage(utc.date().year(), utc.date().month());
    m_settingDate = false;
}

void DatePicker::setMinimumDate(const QDateTime &date)
{
    m_minimumDate = date;
    m_settingDate = true;
    if (date.isValid())
        m_calendar->setMinimumDate(date.toUTC().date());
    else
        m_calendar->setMinimumDate(QDate(100, 1, 1));
    m_settingDate = false;
}

void DatePicker::setMaximumDate(const QDateTime &date)
{
    m_maximumDate = date;
    m_settingDate = true;
    if (date.isValid())
        m_calendar->setMaximumDate(date.toUTC().date());
    else
        m_calendar->setMaximumDate(QDate(9999, 12, 31));
    m_settingDate = false;
}

void DatePicker::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_calendar->setGeometry(rect());
}
