/*
 * Fills the shape's path for the current frame in one antialiased colour, then passes the context
 * on; without a painter it only forwards.
 */
#include "SolidFillStyle.h"

#include <QPainter>

std::shared_ptr<SolidFillStyle> SolidFillStyle::make(const QColor &color)
{
    auto style = std::make_shared<SolidFillStyle>();
    style->m_color = color;
    return style;
}

void SolidFillStyle::drawElement(StyleContext &context) const
{
    if (context.painter) {
        context.painter->setRenderHint(QPainter::Antialiasing);
        context.painter->fillPath(context.shape.path(context.frame), m_color);
    }
    drawNext(context);
}
