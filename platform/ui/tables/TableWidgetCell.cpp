/*
 * Shows an item's own widget in a table row: setObject moves the widget into the cell,
 * layoutSubviews fits it to the row, and releaseWidget lets it go again. The row's height is
 * computed from the item alone, without a cell, and has to allow for the same margins as the
 * layout. Whether the item draws a background decides the widget's area and whether the cell
 * paints itself.
 */
#include "TableWidgetCell.h"

#include "TableWidgetItem.h"

TableWidgetCell::TableWidgetCell(QWidget *parent) : TableViewCell(parent)
{
    setSelectionStyle(SelectionStyle::None);
}

// Without the release, Qt would destroy the widget as a child of the cell while the item still
// owns it.
TableWidgetCell::~TableWidgetCell()
{
    releaseWidget();
}

int TableWidgetCell::rowHeightForObject(const TableItemPtr &object, int width)
{
    const auto *item = dynamic_cast<const TableWidgetItem *>(object.get());
    if (!item || !item->widget())
        return defaultRowHeight;
    if (item->fixedHeight() > 0)
        return item->fixedHeight();
    // For a width of 320, margins of 10 and no background, the widget is measured at 300; if it
    // asks for 50, the row is 70 high.
    const QMargins margins = item->margins();
    // Measured at the narrower width of a grouped row, so that the widget never lacks height.
    const int inner = qMax(20, width - (item->drawsBackground() ? 2 * groupedMargin : 0) -
                                   margins.left() - margins.right());
    const QWidget *widget = item->widget();
    const int height =
        widget->hasHeightForWidth() ? widget->heightForWidth(inner) : widget->sizeHint().height();
    return qMax(1, qMax(height, widget->minimumHeight()) + margins.top() + margins.bottom());
}

void TableWidgetCell::releaseWidget()
{
    // Another cell may have taken the widget for the same item meanwhile; only the current parent
    // may hide and detach it.
    if (m_widget && m_widget->parentWidget() == this) {
        m_widget->hide();
        m_widget->setParent(nullptr);
    }
    m_widget = nullptr;
}

bool TableWidgetCell::drawsBackground() const
{
    const auto *item = dynamic_cast<const TableWidgetItem *>(object().get());
    return !item || item->drawsBackground();
}

void TableWidgetCell::setObject(const TableItemPtr &object)
{
    const auto *item = dynamic_cast<const TableWidgetItem *>(object.get());
    QWidget *widget = item ? item->widget() : nullptr;
    if (widget != m_widget) {
        releaseWidget();
        m_widget = widget;
        if (widget) {
            // setParent hides a widget, so it has to be shown again.
            widget->setParent(this);
            widget->show();
        }
    }
    TableViewCell::setObject(object);
    update();
}

void TableWidgetCell::layoutSubviews()
{
    const auto *item = dynamic_cast<const TableWidgetItem *>(object().get());
    if (!m_widget || !item)
        return;
    // With a background the widget lies inside the row's box; without one it spans the row.
    const QRect area = item->drawsBackground() ? contentRect() : rect();
    m_widget->setGeometry(area.marginsRemoved(item->margins()));
}

void TableWidgetCell::setGroupPosition(GroupPosition position)
{
    TableViewCell::setGroupPosition(position == GroupPosition::None ? position
                                                                    : GroupPosition::Single);
}

void TableWidgetCell::paintEvent(QPaintEvent *event)
{
    if (drawsBackground())
        TableViewCell::paintEvent(event);
}
