#pragma once

#include "platform/ui/controls/UnderlinedButton.h"

// The link-style button of the welcome screen: the title as usual, and one line of the default
// width in the title's colour under it, from the title's left edge to its right edge, 5 points
// below the bottom of the title's descenders.
class UIUnderlinedButton : public UnderlinedButton
{
    Q_OBJECT

public:
    explicit UIUnderlinedButton(QWidget *parent = nullptr);

    // A new button; the caller gives it a parent.
    static UIUnderlinedButton *underlinedButton(QWidget *parent = nullptr);

protected:
    qreal underlineY(const QRectF &title, const QFontMetricsF &metrics) const override;
};
