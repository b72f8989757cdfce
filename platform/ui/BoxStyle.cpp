/*
 * Takes the padding off the frame before the rest of the chain draws, and adds the same padding
 * back when the chain is measured.
 */
#include "BoxStyle.h"

std::shared_ptr<BoxStyle> BoxStyle::make(qreal top, qreal left, qreal bottom, qreal right)
{
    auto style = std::make_shared<BoxStyle>();
    // QMarginsF takes left, top, right, bottom, so the arguments change places here.
    style->m_padding = QMarginsF(left, top, right, bottom);
    return style;
}

void BoxStyle::drawElement(StyleContext &context) const
{
    context.frame = context.frame.marginsRemoved(m_padding);
    drawNext(context);
}

QSizeF BoxStyle::addElementToSize(const QSizeF &size, StyleContext &context) const
{
    // The rest of the chain is measured first: an inner 40 x 20 with padding 6, 12, 6, 12 gives 64
    // x 32.
    const QSizeF inner = nextAddToSize(size, context);
    return {inner.width() + m_padding.left() + m_padding.right(),
            inner.height() + m_padding.top() + m_padding.bottom()};
}
