/*
 * Adds a caption to a text item; the factory fills the text, caption and URL through their
 * setters, and the URL decides whether the caption cell shows a disclosure indicator.
 */
#pragma once

#include "TableTextItem.h"

// A text row with a caption in front of it ("Number   +1 555 0100").
class TableCaptionItem : public TableTextItem
{
public:
    static std::shared_ptr<TableCaptionItem>
    itemWithText(const QString &text, const QString &caption, const QString &URL = {})
    {
        auto item = std::make_shared<TableCaptionItem>();
        item->setText(text);
        item->setCaption(caption);
        item->setURL(URL);
        return item;
    }

    QString caption() const { return m_caption; }
    void setCaption(const QString &caption) { m_caption = caption; }

private:
    QString m_caption;
};
