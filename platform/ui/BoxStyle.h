#pragma once

#include "Style.h"

#include <QMarginsF>

// Box padding: space between the drawn box and its content (text, image). The rest of the
// chain draws inside the padding, and the chain's size grows by it.
class BoxStyle : public Style
{
public:
    // Edge order as the platform writes it: top, left, bottom, right.
    static std::shared_ptr<BoxStyle> make(qreal top, qreal left, qreal bottom, qreal right);
    QMarginsF padding() const { return m_padding; }

protected:
    void drawElement(StyleContext &context) const override;
    QSizeF addElementToSize(const QSizeF &size, StyleContext &context) const override;

private:
    QMarginsF m_padding;
};
