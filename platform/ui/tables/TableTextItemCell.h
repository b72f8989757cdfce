#pragma once

#include "TableViewCell.h"

// Draws text, link, button and styled-button items: one line of text; links get a disclosure
// indicator, an accessory URL a detail-disclosure button; buttons are centred in the button
// colour, styled buttons filled with their tint.
class TableTextItemCell : public TableViewCell
{
    Q_OBJECT

public:
    explicit TableTextItemCell(QWidget *parent = nullptr);

    static int rowHeightForObject(const TableItemPtr &object, int width);
    void setObject(const TableItemPtr &object) override;
    void layoutSubviews() override;

    virtual QColor buttonTextColor() const;

protected:
    void paintEvent(QPaintEvent *event) override;
};
