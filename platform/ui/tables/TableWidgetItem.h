#pragma once

#include "TableItem.h"

#include <QMargins>
#include <QPointer>
#include <QWidget>

// A row that hosts any widget across the whole width of the row: a styled text with its links, a
// big button, a picture. The widget keeps the row's width less the margins and is as tall as it
// asks for at that width (heightForWidth, else its size hint), unless the item fixes a height.
// With a background the row is drawn as the others (the white rounded box of a grouped section)
// and the widget sits inside it; without one the row is only the widget on the table's
// background, so that a button or a paragraph stands on its own between the sections.
//
// The item owns the widget; the cell that shows the row only borrows it, as for control rows.
class TableWidgetItem : public TableItem
{
public:
    static constexpr int defaultMargin = 10;

    static std::shared_ptr<TableWidgetItem> itemWithWidget(QWidget *widget,
                                                           bool drawsBackground = true);
    ~TableWidgetItem() override;

    QWidget *widget() const { return m_widget; }
    // Takes the widget; a previous one is destroyed.
    void setWidget(QWidget *widget);

    bool drawsBackground() const { return m_drawsBackground; }
    void setDrawsBackground(bool draws) { m_drawsBackground = draws; }
    QMargins margins() const { return m_margins; }
    void setMargins(const QMargins &margins) { m_margins = margins; }
    // A row height that does not follow the widget; 0 (the default) measures the widget.
    int fixedHeight() const { return m_fixedHeight; }
    void setFixedHeight(int height) { m_fixedHeight = height; }

private:
    QPointer<QWidget> m_widget;
    bool m_drawsBackground = true;
    QMargins m_margins{defaultMargin, defaultMargin, defaultMargin, defaultMargin};
    int m_fixedHeight = 0;
};
