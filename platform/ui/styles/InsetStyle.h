#pragma once

#include "Style.h"

#include <QMarginsF>

// Moves the frame's edges inwards for the rest of the chain (outwards when negative). The
// view's frame keeps room for them, so they also count in the chain's size.
class InsetStyle : public Style
{
public:
    // Edge order as the platform writes it: top, left, bottom, right.
    static std::shared_ptr<InsetStyle> make(qreal top, qreal left, qreal bottom, qreal right);
    QMarginsF inset() const { return m_inset; }

protected:
    void setInset(const QMarginsF &inset) { m_inset = inset; }
    void drawElement(StyleContext &context) const override;
    QSizeF addElementToSize(const QSizeF &size, StyleContext &context) const override;

private:
    QMarginsF m_inset;
};
