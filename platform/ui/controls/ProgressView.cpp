/*
 * Draws a horizontal progress bar: setProgress stores a fraction between 0 and 1 and asks for a
 * repaint, and paintEvent draws the track with the filled part over it.
 */
#include "ProgressView.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

ProgressView::ProgressView(Style style, QWidget *parent) : QWidget(parent), m_style(style)
{
    resize(sizeHint());
}

void ProgressView::setProgress(float progress)
{
    // NaN is tested first because clamp would let it through.
    const float held = std::isnan(progress) ? 0.0f : std::clamp(progress, 0.0f, 1.0f);
    if (held == m_progress)
        return;
    m_progress = held;
    update();
}

void ProgressView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = track.height() / 2;
    painter.setPen(QColor(120, 120, 120));
    painter.setBrush(m_style == Style::Bar ? QColor(90, 90, 90) : QColor(235, 235, 235));
    painter.drawRoundedRect(track, radius, radius);
    if (m_progress <= 0)
        return;
    QRectF filled = track;
    // At least as wide as it is high, so the ends stay round: a 149 by 8 track at 0.02 fills 8,
    // not 2.98.
    filled.setWidth(std::max(track.height(), track.width() * m_progress));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(40, 110, 220));
    painter.drawRoundedRect(filled, radius, radius);
}
