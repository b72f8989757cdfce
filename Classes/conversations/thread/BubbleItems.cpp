/*
 * Builds the two kinds of thread row and gives each its shown text at creation: the message text
 * or a placeholder for a bubble, a short local time for a date separator. A separator's wording
 * depends on the current time, so updateText has to run again for it to follow the clock.
 */
#include "BubbleItems.h"

#include <QLocale>

const QString BubbleItem::kBlankMessageText =
    QStringLiteral("<blank or invalid message text received>");

std::shared_ptr<BubbleItem> BubbleItem::bubbleItemWithMessage(const BubbleMessage &message)
{
    auto item = std::make_shared<BubbleItem>();
    item->m_message = message;
    item->m_hasText = !message.text.trimmed().isEmpty();
    item->setText(item->m_hasText ? message.text : kBlankMessageText);
    return item;
}

std::shared_ptr<DateItem> DateItem::itemWithDate(const QDateTime &date)
{
    auto item = std::make_shared<DateItem>();
    item->setDate(date);
    return item;
}

void DateItem::setDate(const QDateTime &date)
{
    m_date = date;
    updateText();
}

void DateItem::updateText()
{
    setText(textForDate(m_date, QDateTime::currentDateTimeUtc()));
}

QString DateItem::textForDate(const QDateTime &date, const QDateTime &now)
{
    if (!date.isValid())
        return {};
    // The separators read the same whatever the system language, like the rest of the screen.
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    // The absolute distance treats future dates like past ones. Exactly 86400 seconds away already
    // gets the weekday form, and exactly 604800 the month form.
    const qint64 away = qAbs(date.secsTo(now));
    QString format = QStringLiteral("MMM d h:mm AP");
    if (away < 86400)
        format = QStringLiteral("h:mm AP");
    else if (away < 604800)
        format = QStringLiteral("ddd h:mm AP");
    return locale.toString(date.toLocalTime(), format);
}
