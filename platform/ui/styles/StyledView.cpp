/*
 * Paints the view by building a fresh context for each paint event and passing it to the style
 * chain; without a chain nothing is drawn.
 */
#include "StyledView.h"

#include "StyleSheet.h"

#include <QPainter>

StyledView::StyledView(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void StyledView::setStyleChain(std::shared_ptr<Style> style)
{
    m_style = std::move(style);
    update();
}

void StyledView::setStyleWithSelector(const QString &selector)
{
    setStyleChain(StyleSheet::globalStyleSheet()->styleWithSelector(selector));
}

void StyledView::prepareContext(StyleContext &context) const
{
    // The widget's font is the starting value; a text style with its own font replaces it.
    context.font = font();
}

void StyledView::paintEvent(QPaintEvent *)
{
    if (!m_style)
        return;
    QPainter painter(this);
    StyleContext context;
    context.painter = &painter;
    context.frame = QRectF(rect());
    prepareContext(context);
    m_style->draw(context);
}
