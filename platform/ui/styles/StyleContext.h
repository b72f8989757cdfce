#pragma once

#include "Shape.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>

class QPainter;

// What a style chain draws into and with: the painter, the frame the next element draws in,
// the current shape, and the content (text, image) that the view hands over. Text settings
// collect here as text styles pass, so that a colour and a font given by two elements combine.
struct StyleContext
{
    QPainter *painter = nullptr;
    QRectF frame;
    Shape shape;
    QString text;
    QImage image;
    QFont font;
    QColor textColor = Qt::black;
    Qt::Alignment textAlignment = Qt::AlignCenter;
    qreal minimumFontSize = 0;
    QColor textShadowColor;
    QPointF textShadowOffset;
};
