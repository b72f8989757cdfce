/*
 * Holds the string that a text row shows, while the link set by the factory is kept by the base
 * class.
 */
#pragma once

#include "TableLinkedItem.h"

// A row of one line of text.
class TableTextItem : public TableLinkedItem
{
public:
    static std::shared_ptr<TableTextItem> itemWithText(const QString &text, const QString &URL = {})
    {
        auto item = std::make_shared<TableTextItem>();
        item->setText(text);
        item->setURL(URL);
        return item;
    }

    QString text() const { return m_text; }
    void setText(const QString &text) { m_text = text; }

private:
    QString m_text;
};
