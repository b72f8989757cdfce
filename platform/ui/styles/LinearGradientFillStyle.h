#pragma once

#include "Style.h"

#include <QColor>

// Fills the current shape with a vertical two-stop gradient, the first colour at the top.
class LinearGradientFillStyle : public Style
{
public:
    static std::shared_ptr<LinearGradientFillStyle> make(const QColor &color1,
                                                         const QColor &color2);
    QColor color1() const { return m_color1; }
    QColor color2() const { return m_color2; }

protected:
    void drawElement(StyleContext &context) const override;

private:
    QColor m_color1;
    QColor m_color2;
};
