#pragma once

#include "TableViewCell.h"

// Draws a subtitle item: the picture at the left when there is one, the text and the smaller
// subtitle under it.
class TableSubtitleItemCell : public TableViewCell
{
    Q_OBJECT

public:
    static constexpr int imageSide = 34;

    explicit TableSubtitleItemCell(QWidget *parent = nullptr);

    static int rowHeightForObject(const TableItemPtr &object, int width);
    void setObject(const TableItemPtr &object) override;
    void layoutSubviews() override;
    // The text's font and the subtitle's.
    static QFont titleFont();
    static QFont subtitleFont();
};
