#pragma once

#include "Style.h"

#include <QColor>

// Fills the current shape with one colour (its alpha included).
class SolidFillStyle : public Style
{
public:
    static std::shared_ptr<SolidFillStyle> make(const QColor &color);
    QColor color() const { return m_color; }

protected:
    void drawElement(StyleContext &context) const override;

private:
    QColor m_color;
};
