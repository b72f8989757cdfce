/*
 * Replaces the context's shape before handing it on, so elements earlier in the chain keep the
 * previous one.
 */
#include "ShapeStyle.h"

std::shared_ptr<ShapeStyle> ShapeStyle::make(const Shape &shape)
{
    auto style = std::make_shared<ShapeStyle>();
    style->m_shape = shape;
    return style;
}

void ShapeStyle::drawElement(StyleContext &context) const
{
    context.shape = m_shape;
    drawNext(context);
}
