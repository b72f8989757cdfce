#include "AppImageView.h"

AppImageView::AppImageView(QWidget *parent) : URLImageView(parent)
{}

void AppImageView::setImage(const QImage &image)
{
    Q_UNUSED(image)
}

void AppImageView::paintEvent(QPaintEvent *event)
{
    // A picture loaded by URL, or the default one, would otherwise be drawn by the base.
    Q_UNUSED(event)
}
