/*
 * Runs the stored layout callback after each resize, unless the callback is empty.
 */
#include "LayoutView.h"

LayoutView::LayoutView(std::function<void()> layout, QWidget *parent)
    : QWidget(parent), m_layout(std::move(layout))
{}

void LayoutView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_layout)
        m_layout();
}
