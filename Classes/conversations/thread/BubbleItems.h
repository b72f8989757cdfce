#pragma once

#include "ThreadMessageStore.h"

#include "platform/ui/tables/TableLongTextItem.h"
#include "platform/ui/tables/TableTextItem.h"

#include <QDateTime>

#include <memory>

// The rows of the thread screen: one BubbleItem per message and a DateItem before a message
// that follows the previous one after a long gap. Both are plain values owned by the thread's
// BubbleDataSource; drawing them needs no database.
//
// Threading: main thread only, like the data source that holds them.

class BubbleItem : public TableLongTextItem
{
public:
    // The text shown for a message whose text is missing or only white space.
    static const QString kBlankMessageText;

    static std::shared_ptr<BubbleItem> bubbleItemWithMessage(const BubbleMessage &message);

    const BubbleMessage &message() const { return m_message; }
    void setStatus(int status) { m_message.status = status; }

    // The message text, or the placeholder for a blank one.
    QString displayText() const { return text(); }
    // False for the placeholder, so that a search never selects it.
    bool hasText() const { return m_hasText; }

    bool selected() const { return m_selected; }
    void setSelected(bool selected) { m_selected = selected; }
    bool zoomed() const { return m_zoomed; }
    void setZoomed(bool zoomed) { m_zoomed = zoomed; }

    // A row height worked out for this bubble and what it was worked out from, so that a layout
    // pass over thousands of rows asks each one for a number it already has (BubbleGeometry
    // fills and checks it).
    struct HeightMemo
    {
        int tableWidth = -1;
        bool zoomed = false;
        bool badge = false;
        bool emoticons = false;
        quint64 epoch = 0;
        QString searchText;
        int height = -1;
    };
    HeightMemo &measuredHeightMemo() const { return m_measuredHeight; }
    HeightMemo &estimatedHeightMemo() const { return m_estimatedHeight; }

private:
    BubbleMessage m_message;
    bool m_hasText = false;
    bool m_selected = false;
    bool m_zoomed = false;
    mutable HeightMemo m_measuredHeight;
    mutable HeightMemo m_estimatedHeight;
};
using BubbleItemPtr = std::shared_ptr<BubbleItem>;

class DateItem : public TableTextItem
{
public:
    static std::shared_ptr<DateItem> itemWithDate(const QDateTime &date);

    QDateTime date() const { return m_date; }
    // Keeps the date and sets the text from it.
    void setDate(const QDateTime &date);
    void updateText();

    // The separator's text for `date` seen at `now`, in local time: "h:mm AM" within a day,
    // "Tue h:mm AM" within a week, "Mar 5 h:mm AM" otherwise.
    static QString textForDate(const QDateTime &date, const QDateTime &now);

private:
    QDateTime m_date;
};
using DateItemPtr = std::shared_ptr<DateItem>;
