#pragma once

#include "Style.h"

#include <QColor>
#include <QPointF>

// Draws a blurred copy of the current shape in a colour, moved by an offset, underneath what
// the rest of the chain draws.
class ShadowStyle : public Style
{
public:
    static std::shared_ptr<ShadowStyle> make(const QColor &color, qreal blur,
                                             const QPointF &offset);
    QColor color() const { return m_color; }
    qreal blur() const { return m_blur; }
    QPointF offset() const { return m_offset; }

protected:
    void drawElement(StyleContext &context) const override;

    // Shared with the inner shadow, which draws the same three values inside the shape.
    QColor m_color;
    qreal m_blur = 0;
    QPointF m_offset;
};
