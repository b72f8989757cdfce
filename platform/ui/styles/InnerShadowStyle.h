#pragma once

#include "ShadowStyle.h"

// Darkens the inside edge of the current shape, over what the chain drew before it: a blurred
// colour that lies outside the shape moved by the offset, clipped to the shape.
class InnerShadowStyle : public ShadowStyle
{
public:
    static std::shared_ptr<InnerShadowStyle> make(const QColor &color, qreal blur,
                                                  const QPointF &offset);

protected:
    void drawElement(StyleContext &context) const override;
};
