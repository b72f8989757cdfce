#pragma once

#include "TableViewCell.h"

// Draws an image item: the picture at the left (at the right for the right-image item) in the
// item's image style, and the text.
class TableImageItemCell : public TableViewCell
{
    Q_OBJECT

public:
    explicit TableImageItemCell(QWidget *parent = nullptr);

    static int rowHeightForObject(const TableItemPtr &object, int width);
    void setObject(const TableItemPtr &object) override;
    void layoutSubviews() override;

    // The picture's size for an item: its style's size, else the image's own size capped to
    // fit a default row.
    static QSize imageSizeForObject(const TableItemPtr &object);
};
