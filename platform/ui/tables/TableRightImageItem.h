#pragma once

#include "TableImageItem.h"

// An image row whose picture sits at the right-hand end of the row.
class TableRightImageItem : public TableImageItem
{
public:
    static std::shared_ptr<TableRightImageItem>
    itemWithText(const QString &text, const QString &imageURL, const QString &URL = {})
    {
        auto item = std::make_shared<TableRightImageItem>();
        item->setText(text);
        item->setImageURL(imageURL);
        item->setURL(URL);
        return item;
    }
};
