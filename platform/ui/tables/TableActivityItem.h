#pragma once

#include "TableItem.h"

#include <QString>

// A row with a spinning activity indicator and a text ("Connecting...").
class TableActivityItem : public TableItem
{
public:
    static std::shared_ptr<TableActivityItem> itemWithText(const QString &text)
    {
        auto item = std::make_shared<TableActivityItem>();
        item->setText(text);
        return item;
    }

    QString text() const { return m_text; }
    void setText(const QString &text) { m_text = text; }

private:
    QString m_text;
};
