#pragma once

#include "TableTextItem.h"

// A text row that leads to another screen; its cell shows a disclosure indicator.
class TableLinkItem : public TableTextItem
{
public:
    static std::shared_ptr<TableLinkItem> itemWithText(const QString &text, const QString &URL)
    {
        auto item = std::make_shared<TableLinkItem>();
        item->setText(text);
        item->setURL(URL);
        return item;
    }
};
