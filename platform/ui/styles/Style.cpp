/*
 * Links style elements into a singly linked chain and walks it for drawing, sizing and part
 * lookup. Each element holds the next through m_next, and drawNext re-enters draw, so saves and
 * restores nest: a changed frame, shape or painter state reaches only the elements further down.
 */
#include "Style.h"

#include "PartStyle.h"

#include <QPainter>

std::shared_ptr<Style> Style::chain(std::initializer_list<std::shared_ptr<Style>> elements)
{
    std::shared_ptr<Style> first;
    Style *last = nullptr;
    for (const auto &element : elements) {
        if (!element)
            continue;
        if (last)
            last->setNext(element);
        else
            first = element;
        // An element may already head a chain, so step to its tail: given A linked to B, then C,
        // this puts C behind B instead of replacing B.
        last = element.get();
        while (last->next())
            last = last->next().get();
    }
    return first;
}

void Style::appendToChain(std::shared_ptr<Style> tail)
{
    Style *last = this;
    while (last->m_next)
        last = last->m_next.get();
    last->m_next = std::move(tail);
}

void Style::draw(StyleContext &context) const
{
    // Text settings are not saved here, so a font or colour set in the context outlives the call.
    const QRectF frame = context.frame;
    const Shape shape = context.shape;
    if (context.painter)
        context.painter->save();
    drawElement(context);
    if (context.painter)
        context.painter->restore();
    context.frame = frame;
    context.shape = shape;
}

QSizeF Style::addToSize(const QSizeF &size, StyleContext &context) const
{
    // A default QSizeF is (-1, -1); sizes start from nothing.
    return addElementToSize(size.isValid() ? size : QSizeF(0, 0), context);
}

void Style::drawNext(StyleContext &context) const
{
    if (m_next)
        m_next->draw(context);
}

QSizeF Style::nextAddToSize(const QSizeF &size, StyleContext &context) const
{
    return m_next ? m_next->addToSize(size, context) : size;
}

std::shared_ptr<Style> Style::styleForPart(const QString &name) const
{
    for (const Style *style = this; style; style = style->m_next.get())
        if (auto *part = dynamic_cast<const PartStyle *>(style); part && part->name() == name)
            return part->style();
    return nullptr;
}
