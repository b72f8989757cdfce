#pragma once

#include "TableViewCell.h"

// Draws a caption item: the caption in a narrow column at the left, the text after it.
class TableCaptionItemCell : public TableViewCell
{
    Q_OBJECT

public:
    explicit TableCaptionItemCell(QWidget *parent = nullptr);

    static int rowHeightForObject(const TableItemPtr &object, int width);
    void setObject(const TableItemPtr &object) override;
    void layoutSubviews() override;
    // The share of the row the caption column takes.
    static constexpr double captionShare = 0.3;
};
