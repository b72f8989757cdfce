#pragma once

#include "Style.h"

#include <QColor>
#include <QFont>
#include <QPointF>

#include <optional>

// Text settings, and the drawing of the context's text in the frame. Settings left unset keep
// what earlier text styles or the view gave; only the last text style of a chain draws, so
// "a colour, then a font" combine into one text.
class TextStyle : public Style
{
public:
    static std::shared_ptr<TextStyle> make(const std::optional<QFont> &font,
                                           const std::optional<QColor> &color,
                                           std::optional<Qt::Alignment> alignment = {});

    std::optional<QFont> font() const { return m_font; }
    std::optional<QColor> color() const { return m_color; }
    std::optional<Qt::Alignment> alignment() const { return m_alignment; }
    qreal minimumFontSize() const { return m_minimumFontSize; }
    // A font shrinks down to this pixel size before a text that is too wide gets elided.
    void setMinimumFontSize(qreal size) { m_minimumFontSize = size; }
    QColor shadowColor() const { return m_shadowColor; }
    QPointF shadowOffset() const { return m_shadowOffset; }
    // An invalid colour draws no shadow.
    void setShadow(const QColor &color, const QPointF &offset);

    // The font that fits `text` into `width`, shrinking from `font` down to `minimumSize`.
    static QFont fittingFont(const QString &text, QFont font, qreal width, qreal minimumSize);

protected:
    void drawElement(StyleContext &context) const override;
    QSizeF addElementToSize(const QSizeF &size, StyleContext &context) const override;

private:
    void apply(StyleContext &context) const;

    std::optional<QFont> m_font;
    std::optional<QColor> m_color;
    std::optional<Qt::Alignment> m_alignment;
    qreal m_minimumFontSize = 0;
    QColor m_shadowColor;
    QPointF m_shadowOffset;
};
