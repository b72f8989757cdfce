/*
 * A toolbar with an unfilled, translucent background and an empty paint handler.
 */
#include "UIToolbarExt.h"

UIToolbarExt::UIToolbarExt(QWidget *parent) : Toolbar(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
}

void UIToolbarExt::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
}
