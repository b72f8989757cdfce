/*
 * Fills the shape's path with a gradient laid over the context's frame, then passes the context on
 * unchanged.
 */
#include "LinearGradientFillStyle.h"

#include <QLinearGradient>
#include <QPainter>

std::shared_ptr<LinearGradientFillStyle> LinearGradientFillStyle::make(const QColor &color1,
                                                                       const QColor &color2)
{
    auto style = std::make_shared<LinearGradientFillStyle>();
    style->m_color1 = color1;
    style->m_color2 = color2;
    return style;
}

void LinearGradientFillStyle::drawElement(StyleContext &context) const
{
    if (context.painter) {
        // Both ends share the same x, which makes the gradient vertical. It spans the frame rather
        // than the outline, so an inset earlier in the chain shortens it too.
        QLinearGradient gradient(context.frame.topLeft(), context.frame.bottomLeft());
        gradient.setColorAt(0, m_color1);
        gradient.setColorAt(1, m_color2);
        context.painter->setRenderHint(QPainter::Antialiasing);
        context.painter->fillPath(context.shape.path(context.frame), gradient);
    }
    drawNext(context);
}
