#pragma once

#include <QImage>
#include <QRectF>

class QPainter;

// A picture that stretches like a 9-slice: the left `leftCapWidth` columns and the top
// `topCapHeight` rows keep their size, as do the same widths on the right and bottom less one
// point; the one-point middle row and column stretch to fill. A cap of 0 stretches the whole
// picture in that direction. Caps are points; a picture with a device pixel ratio (a "@2x"
// file) keeps its caps in points.
class StretchableImage
{
public:
    StretchableImage() = default;
    StretchableImage(const QImage &image, int leftCapWidth, int topCapHeight);

    QImage image() const { return m_image; }
    int leftCapWidth() const { return m_leftCapWidth; }
    int topCapHeight() const { return m_topCapHeight; }
    bool isNull() const { return m_image.isNull(); }
    // The picture's size in points.
    QSizeF size() const { return m_image.deviceIndependentSize(); }

    void draw(QPainter &painter, const QRectF &rect) const;

private:
    QImage m_image;
    int m_leftCapWidth = 0;
    int m_topCapHeight = 0;
};
