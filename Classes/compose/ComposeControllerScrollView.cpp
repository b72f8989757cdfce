/*
 * Expresses content offsets as the values of two hidden scroll bars and content size as the size
 * of the hosted widget. scrollToBottom goes through setContentOffset, so it is dropped under the
 * same conditions, and Qt clamps accepted offsets to the bars' ranges.
 */
#include "ComposeControllerScrollView.h"

#include <QScrollBar>

#include <algorithm>

ComposeControllerScrollView::ComposeControllerScrollView(QWidget *parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(false);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
}

void ComposeControllerScrollView::startIgnoringScroll()
{
    ++m_ignoreScrollDepth;
}

// Brackets nest: after two starts, one stop leaves the depth at 1 and offsets are still dropped.
void ComposeControllerScrollView::stopIgnoringScroll()
{
    --m_ignoreScrollDepth;
}

QPoint ComposeControllerScrollView::contentOffset() const
{
    return {horizontalScrollBar()->value(), verticalScrollBar()->value()};
}

void ComposeControllerScrollView::setContentOffset(const QPoint &offset, bool animated)
{
    Q_UNUSED(animated)
    if (m_ignoreScrollDepth != 0 || offset.y() < 0)
        return;
    horizontalScrollBar()->setValue(offset.x());
    verticalScrollBar()->setValue(offset.y());
}

QSize ComposeControllerScrollView::contentSize() const
{
    // Without a widget the height is -1, which scrollToBottom turns into offset 0.
    return widget() ? widget()->size() : QSize();
}

void ComposeControllerScrollView::setContentSize(const QSize &size)
{
    if (widget())
        widget()->resize(size);
}

void ComposeControllerScrollView::scrollToBottom()
{
    const int y = contentSize().height() - viewport()->height();
    setContentOffset(QPoint(0, std::max(0, y)));
}
