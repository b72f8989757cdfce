#include "StretchableImage.h"

#include <QPainter>

#include <algorithm>

StretchableImage::StretchableImage(const QImage &image, int leftCapWidth, int topCapHeight)
    : m_image(image), m_leftCapWidth(std::max(0, leftCapWidth)),
      m_topCapHeight(std::max(0, topCapHeight))
{}

namespace {

// Source (pixels) and target (points) edges of the three bands along one axis.
struct Bands
{
    qreal source[4];
    qreal target[4];
};

Bands bands(int cap, qreal imagePoints, qreal scale, qreal start, qreal length)
{
    Bands b;
    const qreal imagePixels = imagePoints * scale;
    if (cap <= 0 || imagePoints <= cap) {
        // No cap (or a cap wider than the picture): one band stretched over the whole length.
        b.source[0] = b.source[1] = 0;
        b.source[2] = b.source[3] = imagePixels;
        b.target[0] = b.target[1] = start;
        b.target[2] = b.target[3] = start + length;
        return b;
    }
    const qreal far = std::max<qreal>(0, imagePoints - cap - 1);
    // When the target is smaller than both caps, the caps share it in proportion.
    const qreal fit = std::min<qreal>(1, length / (cap + far));
    b.source[0] = 0;
    b.source[1] = cap * scale;
    b.source[2] = (cap + 1) * scale;
    b.source[3] = imagePixels;
    b.target[0] = start;
    b.target[1] = start + cap * fit;
    b.target[2] = start + length - far * fit;
    b.target[3] = start + length;
    return b;
}

} // namespace

void StretchableImage::draw(QPainter &painter, const QRectF &rect) const
{
    if (m_image.isNull() || rect.isEmpty())
        return;
    const qreal scale = m_image.devicePixelRatio();
    const QSizeF points = size();
    const Bands h = bands(m_leftCapWidth, points.width(), scale, rect.left(), rect.width());
    const Bands v = bands(m_topCapHeight, points.height(), scale, rect.top(), rect.height());
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const QRectF source(QPointF(h.source[column], v.source[row]),
                                QPointF(h.source[column + 1], v.source[row + 1]));
            const QRectF target(QPointF(h.target[column], v.target[row]),
                                QPointF(h.target[column + 1], v.target[row + 1]));
            if (source.isEmpty() || target.isEmpty())
                continue;
            painter.drawImage(target, m_image, source);
        }
    }
    painter.restore();
}
