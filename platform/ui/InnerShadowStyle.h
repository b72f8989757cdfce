#pragma once

#include "Style.h"

#include <QColor>
#include <QPointF>

// Darkens the inside edge of the current shape, over what the chain drew before it: a blurred
// colour that lies outside the shape moved by the offset, clipped to the shape.
class InnerShadowStyle : public Style
{
public:
    static std::shared_ptr<InnerShadowStyle> make(const QColor &color, qreal blur,
                                                  const QPointF &offset);
    QColor color() const { return m_color; }
    qreal blur() const { return m_blur; }
    QPointF offset() const { return m_offset; }

protected:
    void drawElement(StyleContext &context) const override;

private:
    QColor m_color;
    qreal m_blur = 0;
    QPointF m_offset;
};
