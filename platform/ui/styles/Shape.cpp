/*
 * Turns a stored description of an outline into a painter path for whatever rectangle the caller
 * passes. The factories only record values; nothing depends on a size until path() runs, so one
 * Shape can serve frames of different sizes. Rounded rectangles and the bodies of speech bubbles
 * both go through roundedPath, which limits the radii to the rectangle it is given.
 */
#include "Shape.h"

#include <algorithm>

Shape Shape::roundedRectangle(qreal radius)
{
    return roundedRectangle(radius, radius, radius, radius);
}

Shape Shape::roundedRectangle(qreal topLeft, qreal topRight, qreal bottomRight, qreal bottomLeft)
{
    Shape shape;
    shape.m_kind = Kind::RoundedRectangle;
    shape.m_radii[0] = topLeft;
    shape.m_radii[1] = topRight;
    shape.m_radii[2] = bottomRight;
    shape.m_radii[3] = bottomLeft;
    return shape;
}

Shape Shape::speechBubble(qreal radius, Side side, qreal pointPosition, QSizeF pointSize)
{
    // Fills all four radii first; the kind is then changed so that path() adds the point.
    Shape shape = roundedRectangle(radius);
    shape.m_kind = Kind::SpeechBubble;
    shape.m_side = side;
    shape.m_pointPosition = pointPosition;
    shape.m_pointSize = pointSize;
    return shape;
}

QPainterPath Shape::roundedPath(const QRectF &rect, const qreal radii[4])
{
    // A radius never exceeds half of the shorter side, so corners do not overlap.
    const qreal limit = std::min(rect.width(), rect.height()) / 2;
    qreal r[4];
    // In a 100x30 rectangle a radius of 20 becomes 15. The inner max keeps the upper bound from
    // going below zero for a rectangle of negative size, since std::clamp needs ordered bounds.
    for (int i = 0; i < 4; ++i)
        r[i] = std::clamp(radii[i], 0.0, std::max(0.0, limit));

    QPainterPath path;
    // Runs clockwise from the end of the top-left corner. Qt measures arc angles counter-clockwise
    // from three o'clock, so each corner sweeps -90 degrees. With a radius of 0 the straight line
    // already ends in the corner and the arc is skipped.
    path.moveTo(rect.left() + r[0], rect.top());
    path.lineTo(rect.right() - r[1], rect.top());
    if (r[1] > 0)
        path.arcTo(rect.right() - 2 * r[1], rect.top(), 2 * r[1], 2 * r[1], 90, -90);
    path.lineTo(rect.right(), rect.bottom() - r[2]);
    if (r[2] > 0)
        path.arcTo(rect.right() - 2 * r[2], rect.bottom() - 2 * r[2], 2 * r[2], 2 * r[2], 0, -90);
    path.lineTo(rect.left() + r[3], rect.bottom());
    if (r[3] > 0)
        path.arcTo(rect.left(), rect.bottom() - 2 * r[3], 2 * r[3], 2 * r[3], 270, -90);
    path.lineTo(rect.left(), rect.top() + r[0]);
    if (r[0] > 0)
        path.arcTo(rect.left(), rect.top(), 2 * r[0], 2 * r[0], 180, -90);
    path.closeSubpath();
    return path;
}

QPainterPath Shape::path(const QRectF &rect) const
{
    switch (m_kind) {
    case Kind::Rectangle: {
        QPainterPath path;
        path.addRect(rect);
        return path;
    }
    case Kind::RoundedRectangle:
        return roundedPath(rect, m_radii);
    case Kind::SpeechBubble:
        break;
    }

    // The body gives up the point's height on its side; the point grows out of that side.
    const qreal h = m_pointSize.height();
    // The position is measured from the full rectangle and is not clamped. For the point's base to
    // sit on a straight edge, it must stay at least the corner radius plus half the point's width
    // from either end: 13 for radius 8 and width 10.
    const qreal half = m_pointSize.width() / 2;
    QRectF body = rect;
    QPolygonF point;
    switch (m_side) {
    case Side::Left:
        body.setLeft(rect.left() + h);
        point << QPointF(body.left(), rect.top() + m_pointPosition - half)
              << QPointF(rect.left(), rect.top() + m_pointPosition)
              << QPointF(body.left(), rect.top() + m_pointPosition + half);
        break;
    case Side::Right:
        body.setRight(rect.right() - h);
        point << QPointF(body.right(), rect.top() + m_pointPosition - half)
              << QPointF(rect.right(), rect.top() + m_pointPosition)
              << QPointF(body.right(), rect.top() + m_pointPosition + half);
        break;
    case Side::Top:
        body.setTop(rect.top() + h);
        point << QPointF(rect.left() + m_pointPosition - half, body.top())
              << QPointF(rect.left() + m_pointPosition, rect.top())
              << QPointF(rect.left() + m_pointPosition + half, body.top());
        break;
    case Side::Bottom:
        // For a 100x50 rectangle at the origin, a 10x5 point at position 20 leaves a body 45 high
        // and gives the corners (15, 45), (20, 50) and (25, 45). The tip touches the rectangle's
        // edge, so the bubble never grows beyond its frame.
        body.setBottom(rect.bottom() - h);
        point << QPointF(rect.left() + m_pointPosition - half, body.bottom())
              << QPointF(rect.left() + m_pointPosition, rect.bottom())
              << QPointF(rect.left() + m_pointPosition + half, body.bottom());
        break;
    }
    QPainterPath triangle;
    triangle.addPolygon(point);
    triangle.closeSubpath();
    // Merging gives one continuous outline; two separate subpaths would let a border stroke draw a
    // line across the point's base.
    return roundedPath(body, m_radii).united(triangle).simplified();
}
