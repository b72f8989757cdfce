#pragma once

#include "TableViewCell.h"

#include <QPointer>

// Draws a TableWidgetItem: the item's widget across the row, inside the item's margins. In a
// grouped table a row with a background is a rounded box of its own, whatever rows are around
// it, so that a paragraph above a background-less button does not end open. The widget stays the
// item's: the cell gives it back when it shows another item or goes away.
class TableWidgetCell : public TableViewCell
{
    Q_OBJECT

public:
    explicit TableWidgetCell(QWidget *parent = nullptr);
    ~TableWidgetCell() override;

    static int rowHeightForObject(const TableItemPtr &object, int width);
    void setObject(const TableItemPtr &object) override;
    void layoutSubviews() override;
    void setGroupPosition(GroupPosition position) override;
    QWidget *hostedWidget() const { return m_widget; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void releaseWidget();
    bool drawsBackground() const;

    QPointer<QWidget> m_widget;
};
