#include "SolidBorderStyle.h"

#include <QPainter>

std::shared_ptr<SolidBorderStyle> SolidBorderStyle::make(const QColor &color, qreal width)
{
    auto style = std::make_shared<SolidBorderStyle>();
    style->m_color = color;
    style->m_width = width;
    return style;
}

void SolidBorderStyle::drawElement(StyleContext &context) const
{
    if (context.painter && m_width > 0) {
        // The stroke's centre line runs half a width inside, so the whole line stays in frame.
        const qreal half = m_width / 2;
        const QRectF inner = context.frame.adjusted(half, half, -half, -half);
        QPen pen(m_color, m_width);
        pen.setJoinStyle(Qt::MiterJoin);
        context.painter->setRenderHint(QPainter::Antialiasing);
        context.painter->strokePath(context.shape.path(inner), pen);
    }
    drawNext(context);
}
