/*
 * Differs from its base class in where the underline sits, which is worked out from the title's
 * rectangle and the font's metrics.
 */
#include "UIUnderlinedButton.h"

UIUnderlinedButton::UIUnderlinedButton(QWidget *parent) : UnderlinedButton(parent)
{}

UIUnderlinedButton *UIUnderlinedButton::underlinedButton(QWidget *parent)
{
    return new UIUnderlinedButton(parent);
}

qreal UIUnderlinedButton::underlineY(const QRectF &title, const QFontMetricsF &metrics) const
{
    // Label top + label height + the font's descender (negative) + 5.
    return title.top() + title.height() - metrics.descent() + 5;
}
