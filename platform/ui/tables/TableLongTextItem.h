#pragma once

#include "TableTextItem.h"

// A row of text wrapped over as many lines as it needs; the row grows with it.
class TableLongTextItem : public TableTextItem
{
public:
    static std::shared_ptr<TableLongTextItem> itemWithText(const QString &text,
                                                           const QString &URL = {})
    {
        auto item = std::make_shared<TableLongTextItem>();
        item->setText(text);
        item->setURL(URL);
        return item;
    }
};
