#pragma once

#include "StyleContext.h"

#include <QSizeF>
#include <QString>

#include <initializer_list>
#include <memory>

// One element of a style chain. A chain is drawn outermost first: each element draws its part
// (or adjusts the frame or the shape) and hands the context to the next one. Chains are built
// afresh by the style sheet on every request, so elements are never shared between chains.
class Style
{
public:
    virtual ~Style() = default;

    const std::shared_ptr<Style> &next() const { return m_next; }
    void setNext(std::shared_ptr<Style> next) { m_next = std::move(next); }

    // Links `elements` in order and answers the first one (null for none; null entries skipped).
    static std::shared_ptr<Style> chain(std::initializer_list<std::shared_ptr<Style>> elements);
    // Appends `tail` after the last element of this chain.
    void appendToChain(std::shared_ptr<Style> tail);

    // Draws this element and the rest of the chain. The context's frame is restored afterwards.
    void draw(StyleContext &context) const;
    // The size the chain needs around its content: starts from (0, 0) and lets every element
    // add what it takes (text, image, padding, insets).
    QSizeF addToSize(const QSizeF &size, StyleContext &context) const;

    // The first element of type T in the chain from here, or null.
    template <class T> const T *firstStyleOfType() const
    {
        for (const Style *style = this; style; style = style->m_next.get())
            if (auto *match = dynamic_cast<const T *>(style))
                return match;
        return nullptr;
    }
    // The style held by the part named `name`, or null.
    std::shared_ptr<Style> styleForPart(const QString &name) const;

protected:
    // Draws this element; implementations call drawNext where the rest of the chain belongs.
    virtual void drawElement(StyleContext &context) const { drawNext(context); }
    virtual QSizeF addElementToSize(const QSizeF &size, StyleContext &context) const
    {
        return nextAddToSize(size, context);
    }
    void drawNext(StyleContext &context) const;
    QSizeF nextAddToSize(const QSizeF &size, StyleContext &context) const;

private:
    std::shared_ptr<Style> m_next;
};
