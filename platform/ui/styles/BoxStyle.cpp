/*
 * Stores its padding through the inherited setter, because InsetStyle keeps the margins private.
 */
#include "BoxStyle.h"

std::shared_ptr<BoxStyle> BoxStyle::make(qreal top, qreal left, qreal bottom, qreal right)
{
    auto style = std::make_shared<BoxStyle>();
    style->setInset(QMarginsF(left, top, right, bottom));
    return style;
}
