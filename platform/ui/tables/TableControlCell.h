#pragma once

#include "TableViewCell.h"

#include <QPointer>

// Draws a control or text-field item: the caption at the left and the item's control at the
// right (a text field takes the rest of the row). The control stays the item's: the cell gives
// it back when it shows another item or goes away. Captions are in the rows' font; a text
// field writes in the same size; the caption of a disabled control is greyed.
class TableControlCell : public TableViewCell
{
    Q_OBJECT

public:
    // The caption column of a text-field row; a longer caption widens its own row's column.
    static constexpr int captionWidth = 120;

    explicit TableControlCell(QWidget *parent = nullptr);
    ~TableControlCell() override;

    static int rowHeightForObject(const TableItemPtr &object, int width);
    void setObject(const TableItemPtr &object) override;
    void layoutSubviews() override;
    QWidget *control() const { return m_control; }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void releaseControl();
    void tellItemItsTable();
    void applyCaptionColor();

    QPointer<QWidget> m_control;
};
