#pragma once

#include "TableViewCell.h"

// Draws a long-text item: the whole text wrapped; the row is as tall as the text.
class TableLongTextItemCell : public TableViewCell
{
    Q_OBJECT

public:
    explicit TableLongTextItemCell(QWidget *parent = nullptr);

    // `width` is the width of the row's content (the table's row width).
    static int rowHeightForObject(const TableItemPtr &object, int width);
    void setObject(const TableItemPtr &object) override;
    void layoutSubviews() override;
    static QFont longTextFont();
};
