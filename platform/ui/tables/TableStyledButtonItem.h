#pragma once

#include "TableButtonItem.h"

#include <QColor>

// A button row drawn as a filled, rounded button in `tintColor` instead of a plain row.
class TableStyledButtonItem : public TableButtonItem
{
public:
    static std::shared_ptr<TableStyledButtonItem>
    itemWithText(const QString &text, const QString &URL = {}, const QColor &tint = {})
    {
        auto item = std::make_shared<TableStyledButtonItem>();
        item->setText(text);
        item->setURL(URL);
        if (tint.isValid())
            item->setTintColor(tint);
        return item;
    }

    QColor tintColor() const { return m_tintColor; }
    void setTintColor(const QColor &color) { m_tintColor = color; }

private:
    QColor m_tintColor = QColor(61, 122, 214);
};
