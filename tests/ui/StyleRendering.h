#pragma once

#include "platform/ui/styles/Style.h"

#include <QColor>
#include <QImage>
#include <QPainter>

// Renders a style chain over a white image of `size`, for pixel checks.
inline QImage renderStyle(const std::shared_ptr<Style> &style, QSize size, const QString &text = {},
                          const QImage &image = {})
{
    QImage canvas(size, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    StyleContext context;
    context.painter = &painter;
    context.frame = QRectF(QPointF(), QSizeF(size));
    context.text = text;
    context.image = image;
    if (style)
        style->draw(context);
    painter.end();
    return canvas;
}

// Whether two colours match within `tolerance` per channel.
inline bool near(QColor a, QColor b, int tolerance = 3)
{
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance &&
           std::abs(a.alpha() - b.alpha()) <= tolerance;
}

// How many pixels of row `y` differ from white.
inline int inkInRow(const QImage &image, int y)
{
    int count = 0;
    for (int x = 0; x < image.width(); ++x)
        if (image.pixelColor(x, y) != QColor(Qt::white))
            ++count;
    return count;
}
