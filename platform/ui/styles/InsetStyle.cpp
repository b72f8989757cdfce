/*
 * Drawing shrinks the shared frame before the next element sees it, while measuring asks the rest
 * of the chain first and adds the margins afterwards.
 */
#include "InsetStyle.h"

std::shared_ptr<InsetStyle> InsetStyle::make(qreal top, qreal left, qreal bottom, qreal right)
{
    auto style = std::make_shared<InsetStyle>();
    // QMarginsF takes left first, so make(1, 2, 3, 4) stores left 2, top 1, right 4, bottom 3.
    style->m_inset = QMarginsF(left, top, right, bottom);
    return style;
}

void InsetStyle::drawElement(StyleContext &context) const
{
    context.frame = context.frame.marginsRemoved(m_inset);
    drawNext(context);
}

QSizeF InsetStyle::addElementToSize(const QSizeF &size, StyleContext &context) const
{
    const QSizeF inner = nextAddToSize(size, context);
    return {inner.width() + m_inset.left() + m_inset.right(),
            inner.height() + m_inset.top() + m_inset.bottom()};
}
