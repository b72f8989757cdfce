#pragma once

#include <QPainterPath>
#include <QRectF>
#include <QSizeF>

// The outline a style chain fills, strokes and clips to: a rectangle, a rounded rectangle with
// one radius or four (top-left, top-right, bottom-right, bottom-left), or a speech bubble (a
// rounded body with a triangular point on one side).
class Shape
{
public:
    enum class Kind { Rectangle, RoundedRectangle, SpeechBubble };
    enum class Side { Left, Top, Right, Bottom };

    static Shape rectangle() { return Shape(); }
    static Shape roundedRectangle(qreal radius);
    static Shape roundedRectangle(qreal topLeft, qreal topRight, qreal bottomRight,
                                  qreal bottomLeft);
    // `pointPosition` runs along `side` from its top or left end to the point's centre.
    static Shape speechBubble(qreal radius, Side side, qreal pointPosition, QSizeF pointSize);

    Kind kind() const { return m_kind; }
    qreal topLeftRadius() const { return m_radii[0]; }
    qreal topRightRadius() const { return m_radii[1]; }
    qreal bottomRightRadius() const { return m_radii[2]; }
    qreal bottomLeftRadius() const { return m_radii[3]; }

    QPainterPath path(const QRectF &rect) const;

private:
    static QPainterPath roundedPath(const QRectF &rect, const qreal radii[4]);

    Kind m_kind = Kind::Rectangle;
    qreal m_radii[4] = {0, 0, 0, 0};
    Side m_side = Side::Bottom;
    qreal m_pointPosition = 0;
    QSizeF m_pointSize;
};
