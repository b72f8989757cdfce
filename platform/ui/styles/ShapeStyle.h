#pragma once

#include "Shape.h"
#include "Style.h"

// Sets the shape that the following fills, borders and shadows use.
class ShapeStyle : public Style
{
public:
    static std::shared_ptr<ShapeStyle> make(const Shape &shape);
    Shape shape() const { return m_shape; }

protected:
    void drawElement(StyleContext &context) const override;

private:
    Shape m_shape;
};
