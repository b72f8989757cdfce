#pragma once

#include "TableViewCell.h"

#include <QPointer>

// Draws a control or text-field item: the caption at the left and the item's control at the
// right (a text field takes the rest of the row). The control stays the item's: the cell gives
// it back when it shows another item or goes away.
class TableControlCell : public TableViewCell
{
    Q_OBJECT

public:
    static constexpr int captionWidth = 100;

    explicit TableControlCell(QWidget *parent = nullptr);
    ~TableControlCell() override;

    static int rowHeightForObject(const TableItemPtr &object, int width);
    void setObject(const TableItemPtr &object) override;
    void layoutSubviews() override;
    QWidget *control() const { return m_control; }

private:
    void releaseControl();

    QPointer<QWidget> m_control;
};
