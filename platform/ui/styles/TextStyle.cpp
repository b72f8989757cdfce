/*
 * Writes its settings into the shared context, then draws or measures the context's text unless a
 * later text style in the chain will. Both passes hand the changed context on, so later styles see
 * these settings. Drawing shrinks the font and elides what still does not fit, while measuring
 * uses the full font and text.
 */
#include "TextStyle.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

std::shared_ptr<TextStyle> TextStyle::make(const std::optional<QFont> &font,
                                           const std::optional<QColor> &color,
                                           std::optional<Qt::Alignment> alignment)
{
    auto style = std::make_shared<TextStyle>();
    style->m_font = font;
    style->m_color = color;
    style->m_alignment = alignment;
    return style;
}

void TextStyle::setShadow(const QColor &color, const QPointF &offset)
{
    m_shadowColor = color;
    m_shadowOffset = offset;
}

void TextStyle::apply(StyleContext &context) const
{
    if (m_font)
        context.font = *m_font;
    if (m_color)
        context.textColor = *m_color;
    if (m_alignment)
        context.textAlignment = *m_alignment;
    if (m_minimumFontSize > 0)
        context.minimumFontSize = m_minimumFontSize;
    // A default QColor is invalid, so a style without a shadow keeps one set earlier in the chain.
    if (m_shadowColor.isValid()) {
        context.textShadowColor = m_shadowColor;
        context.textShadowOffset = m_shadowOffset;
    }
}

// Steps down one pixel at a time until the text fits. From 14 with a minimum of 12 it measures 14
// and 13, then returns 12 unmeasured, so the result can still be too wide. A font sized in points
// has a pixelSize of -1 and comes back unchanged.
QFont TextStyle::fittingFont(const QString &text, QFont font, qreal width, qreal minimumSize)
{
    if (minimumSize <= 0 || font.pixelSize() <= 0)
        return font;
    while (font.pixelSize() > minimumSize && QFontMetricsF(font).horizontalAdvance(text) > width)
        font.setPixelSize(font.pixelSize() - 1);
    return font;
}

void TextStyle::drawElement(StyleContext &context) const
{
    apply(context);
    const bool drawsHere = !(next() && next()->firstStyleOfType<TextStyle>());
    if (drawsHere && context.painter && !context.text.isEmpty()) {
        const QRectF frame = context.frame;
        const QFont font =
            fittingFont(context.text, context.font, frame.width(), context.minimumFontSize);
        const QString text =
            QFontMetricsF(font).elidedText(context.text, Qt::ElideRight, frame.width());
        // Horizontal alignment is the style's; text always sits in the middle vertically.
        const int flags = int(context.textAlignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter;
        QPainter &painter = *context.painter;
        painter.setFont(font);
        // The shadow goes first so that the text covers it.
        if (context.textShadowColor.isValid()) {
            painter.setPen(context.textShadowColor);
            painter.drawText(frame.translated(context.textShadowOffset), flags, text);
        }
        painter.setPen(context.textColor);
        painter.drawText(frame, flags, text);
    }
    drawNext(context);
}

QSizeF TextStyle::addElementToSize(const QSizeF &size, StyleContext &context) const
{
    apply(context);
    // The last text style adds the text once, with all settings merged; adding it here too would
    // count it twice.
    if (next() && next()->firstStyleOfType<TextStyle>())
        return nextAddToSize(size, context);
    const QFontMetricsF metrics(context.font);
    const QSizeF text(std::ceil(metrics.horizontalAdvance(context.text)),
                      std::ceil(metrics.height()));
    return nextAddToSize({size.width() + text.width(), size.height() + text.height()}, context);
}
