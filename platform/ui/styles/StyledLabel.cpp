/*
 * Measures and paints one line of text, through the style chain when it holds a text style and
 * directly otherwise. Both ways use the same text, colour and alignment members, which
 * prepareContext copies into each new context.
 */
#include "StyledLabel.h"

#include "TextStyle.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

StyledLabel::StyledLabel(QWidget *parent) : StyledView(parent)
{}

void StyledLabel::setText(const QString &text)
{
    m_text = text;
    // The size hint depends on the text, so layouts must ask again; a new colour or alignment only
    // needs a repaint.
    updateGeometry();
    update();
}

void StyledLabel::setTextColor(const QColor &color)
{
    m_textColor = color;
    update();
}

void StyledLabel::setTextAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

void StyledLabel::prepareContext(StyleContext &context) const
{
    StyledView::prepareContext(context);
    context.text = m_text;
    context.textColor = m_textColor;
    context.textAlignment = m_alignment;
}

void StyledLabel::paintEvent(QPaintEvent *event)
{
    StyledView::paintEvent(event);
    // The chain's text style has already drawn the text in the base call; drawing here too would
    // double it.
    if (styleChain() && styleChain()->firstStyleOfType<TextStyle>())
        return;
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(m_textColor);
    painter.drawText(QRectF(rect()), int(m_alignment | Qt::AlignVCenter),
                     QFontMetricsF(font()).elidedText(m_text, Qt::ElideRight, width()));
}

QSize StyledLabel::sizeThatFits() const
{
    StyleContext context;
    prepareContext(context);
    // A text style adds the text's own size, so this starts from an empty size; below, the
    // measured text is the start instead.
    if (styleChain() && styleChain()->firstStyleOfType<TextStyle>())
        return styleChain()->addToSize({}, context).toSize();
    const QFontMetricsF metrics(font());
    QSizeF size(std::ceil(metrics.horizontalAdvance(m_text)), std::ceil(metrics.height()));
    if (styleChain())
        size = styleChain()->addToSize(size, context);
    return QSize(int(std::ceil(size.width())), int(std::ceil(size.height())));
}

void StyledLabel::sizeToFit()
{
    resize(sizeThatFits());
}
