/*
 * Walks a style chain from its head through next() and turns it into a QStringList with one entry
 * per element, worded by the element's runtime type. Colours, fonts and shapes go through the
 * three small helpers, so they read the same wherever they occur. A PartStyle holds a chain of its
 * own, which is described by recursion and folded into that part's single entry. The functions
 * keep no state and are inline because they are defined in a header.
 */
#pragma once

#include "platform/ui/styles/BoxStyle.h"
#include "platform/ui/styles/ImageStyle.h"
#include "platform/ui/styles/InnerShadowStyle.h"
#include "platform/ui/styles/InsetStyle.h"
#include "platform/ui/styles/LinearGradientFillStyle.h"
#include "platform/ui/styles/PartStyle.h"
#include "platform/ui/styles/ShadowStyle.h"
#include "platform/ui/styles/ShapeStyle.h"
#include "platform/ui/styles/SolidBorderStyle.h"
#include "platform/ui/styles/SolidFillStyle.h"
#include "platform/ui/styles/TextStyle.h"

#include <QStringList>

#include <memory>

// A style chain written out element by element ("shape round 10", "fill 255,0,0,255", ...), so
// that tests compare a whole chain with what the screens expect in one readable line each.
inline QString describeColor(const QColor &color)
{
    // An unset colour gets its own word, so it cannot be confused with a valid, fully transparent
    // black, which reads "0,0,0,0".
    if (!color.isValid())
        return QStringLiteral("none");
    return QStringLiteral("%1,%2,%3,%4")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

// Gives a kind and a size without a space, such as "bold14". Bold is tested first, so a bold
// italic font reads as bold. QFont answers -1 for the pixel size when the size was set in points,
// and the point size is used then.
inline QString describeFont(const QFont &font)
{
    QString kind = font.bold()     ? QStringLiteral("bold")
                   : font.italic() ? QStringLiteral("italic")
                                   : QStringLiteral("system");
    return kind + QString::number(font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF());
}

inline QString describeShape(const Shape &shape)
{
    switch (shape.kind()) {
    case Shape::Kind::Rectangle:
        return QStringLiteral("shape rect");
    case Shape::Kind::RoundedRectangle:
        // Four equal radii collapse to one number: 10 at each corner reads "shape round 10".
        if (shape.topLeftRadius() == shape.topRightRadius() &&
            shape.topLeftRadius() == shape.bottomRightRadius() &&
            shape.topLeftRadius() == shape.bottomLeftRadius())
            return QStringLiteral("shape round %1").arg(shape.topLeftRadius());
        // Corners run clockwise from the top left, so a shape rounded by 10 at the top and square
        // at the bottom reads "shape round 10 10 0 0".
        return QStringLiteral("shape round %1 %2 %3 %4")
            .arg(shape.topLeftRadius())
            .arg(shape.topRightRadius())
            .arg(shape.bottomRightRadius())
            .arg(shape.bottomLeftRadius());
    case Shape::Kind::SpeechBubble:
        return QStringLiteral("shape bubble");
    }
    // Reached for a kind without a case above. The caller still appends this null string, so the
    // element keeps its place in the list.
    return {};
}

// A null chain gives an empty list.
inline QStringList describeStyle(const std::shared_ptr<Style> &chain)
{
    QStringList out;
    for (const Style *style = chain.get(); style; style = style->next().get()) {
        // dynamic_cast also accepts subclasses, so the first branch that matches decides the
        // wording. A test for a derived style must stand before the one for its base.
        if (auto *s = dynamic_cast<const ShapeStyle *>(style)) {
            out << describeShape(s->shape());
        } else if (auto *s = dynamic_cast<const SolidFillStyle *>(style)) {
            out << QStringLiteral("fill ") + describeColor(s->color());
        } else if (auto *s = dynamic_cast<const SolidBorderStyle *>(style)) {
            out << QStringLiteral("border %1 %2").arg(describeColor(s->color())).arg(s->width());
        } else if (auto *s = dynamic_cast<const LinearGradientFillStyle *>(style)) {
            out << QStringLiteral("gradient %1 %2")
                       .arg(describeColor(s->color1()), describeColor(s->color2()));
        } else if (auto *s = dynamic_cast<const InnerShadowStyle *>(style)) {
            out << QStringLiteral("inner-shadow %1 %2 %3,%4")
                       .arg(describeColor(s->color()))
                       .arg(s->blur())
                       .arg(s->offset().x())
                       .arg(s->offset().y());
        } else if (auto *s = dynamic_cast<const ShadowStyle *>(style)) {
            out << QStringLiteral("shadow %1 %2 %3,%4")
                       .arg(describeColor(s->color()))
                       .arg(s->blur())
                       .arg(s->offset().x())
                       .arg(s->offset().y());
        } else if (auto *s = dynamic_cast<const BoxStyle *>(style)) {
            // Before the inset test: a box is an inset by another name.
            const QMarginsF m = s->padding();
            // The order is top, left, bottom, right, unlike the QMarginsF constructor:
            // QMarginsF(1, 2, 3, 4) reads "box 2 1 4 3".
            out << QStringLiteral("box %1 %2 %3 %4")
                       .arg(m.top())
                       .arg(m.left())
                       .arg(m.bottom())
                       .arg(m.right());
        } else if (auto *s = dynamic_cast<const InsetStyle *>(style)) {
            const QMarginsF m = s->inset();
            out << QStringLiteral("inset %1 %2 %3 %4")
                       .arg(m.top())
                       .arg(m.left())
                       .arg(m.bottom())
                       .arg(m.right());
        } else if (auto *s = dynamic_cast<const TextStyle *>(style)) {
            // Optional properties are added only when set, in a fixed order, for example "text
            // bold14 255,255,255,255 centre". A bare "text" means that none was set.
            QString line = QStringLiteral("text");
            if (s->font())
                line += QLatin1Char(' ') + describeFont(*s->font());
            if (s->color())
                line += QLatin1Char(' ') + describeColor(*s->color());
            // Only the exact AlignCenter value counts as centred; AlignHCenter alone reads
            // "aligned".
            if (s->alignment())
                line += *s->alignment() == Qt::AlignCenter ? QStringLiteral(" centre")
                                                           : QStringLiteral(" aligned");
            if (s->minimumFontSize() > 0)
                line += QStringLiteral(" min %1").arg(s->minimumFontSize());
            // The shadow's offset is shown only together with a valid shadow colour.
            if (s->shadowColor().isValid())
                line += QStringLiteral(" shadow %1 %2,%3")
                            .arg(describeColor(s->shadowColor()))
                            .arg(s->shadowOffset().x())
                            .arg(s->shadowOffset().y());
            out << line;
        } else if (auto *s = dynamic_cast<const ImageStyle *>(style)) {
            out << QStringLiteral("image '%1' %2 %3 %4x%5")
                       .arg(s->URL())
                       .arg(s->defaultImage().isNull() ? QStringLiteral("no-default")
                                                       : QStringLiteral("default"))
                       .arg(s->contentMode() == ImageStyle::ContentMode::Center
                                ? QStringLiteral("centre")
                                : QStringLiteral("other"))
                       .arg(s->size().width())
                       .arg(s->size().height());
        } else if (auto *s = dynamic_cast<const PartStyle *>(style)) {
            // The inner chain is joined with semicolons, as in "part icon (shape rect; fill
            // 0,0,0,255)". A part without a style ends in "()".
            out << QStringLiteral("part %1 (%2)")
                       .arg(s->name(), describeStyle(s->style()).join(QStringLiteral("; ")));
        } else {
            // Keeps one entry per element, so a style without a branch shows up as a mismatch
            // instead of vanishing from the comparison.
            out << QStringLiteral("unknown");
        }
    }
    return out;
}
