#pragma once

#include "InsetStyle.h"

// Box padding: space between the drawn box and its content (text, image). It draws and measures
// as an inset does (the rest of the chain draws inside the padding, the chain's size grows by
// it); only its name, as style sheets and their descriptions write it, differs.
class BoxStyle : public InsetStyle
{
public:
    // Edge order as the platform writes it: top, left, bottom, right.
    static std::shared_ptr<BoxStyle> make(qreal top, qreal left, qreal bottom, qreal right);
    QMarginsF padding() const { return inset(); }
};
