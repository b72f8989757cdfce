#pragma once

#include "TableTextItem.h"

// A row that acts as a button: its text is centred and drawn in the button colour.
class TableButtonItem : public TableTextItem
{
public:
    static std::shared_ptr<TableButtonItem> itemWithText(const QString &text,
                                                         const QString &URL = {})
    {
        auto item = std::make_shared<TableButtonItem>();
        item->setText(text);
        item->setURL(URL);
        return item;
    }
};
