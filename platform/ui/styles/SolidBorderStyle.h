#pragma once

#include "Style.h"

#include <QColor>

// Strokes the current shape inside its frame with a colour and width.
class SolidBorderStyle : public Style
{
public:
    static std::shared_ptr<SolidBorderStyle> make(const QColor &color, qreal width);
    QColor color() const { return m_color; }
    qreal width() const { return m_width; }

protected:
    void drawElement(StyleContext &context) const override;

private:
    QColor m_color;
    qreal m_width = 1;
};
