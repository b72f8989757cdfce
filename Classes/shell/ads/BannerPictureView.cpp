/*
 * Draws a banner picture stretched over the whole widget, whatever its proportions, and turns a
 * left press followed by a release inside the widget into clicked(). With no picture set it paints
 * nothing and emits nothing.
 */
#include "BannerPictureView.h"

#include <QMouseEvent>
#include <QPainter>

BannerPictureView::BannerPictureView(QWidget *parent) : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
}

void BannerPictureView::setPicture(const QImage &picture)
{
    m_picture = picture;
    update();
}

void BannerPictureView::paintEvent(QPaintEvent *)
{
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect(), m_picture);
}

void BannerPictureView::mousePressEvent(QMouseEvent *event)
{
    // Remembered until the release, so a release without a left press here is no click.
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void BannerPictureView::mouseReleaseEvent(QMouseEvent *event)
{
    const bool inside = rect().contains(event->position().toPoint());
    if (m_pressed && inside && !m_picture.isNull())
        Q_EMIT clicked();
    m_pressed = false;
    event->accept();
}
