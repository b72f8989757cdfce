/*
 * Draws the button's text, elided to its width, with a thin line beneath the visible part. The
 * constructor takes font and colours from the global style sheet; the setters store a new value
 * and ask for a repaint. paintEvent gets its rectangle from titleRect and the line's height from
 * underlineY, so text and line stay aligned.
 */
#include "UnderlinedButton.h"

#include "platform/ui/styles/StyleSheet.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

UnderlinedButton::UnderlinedButton(QWidget *parent) : QAbstractButton(parent)
{
    const auto sheet = StyleSheet::globalStyleSheet();
    m_titleColor = sheet->linkTextColor();
    m_highlightedTitleColor = sheet->highlightedTextColor();
    setFont(sheet->font());
    setAttribute(Qt::WA_TranslucentBackground);
}

void UnderlinedButton::setTitleColor(const QColor &color)
{
    m_titleColor = color;
    update();
}

void UnderlinedButton::setHighlightedTitleColor(const QColor &color)
{
    m_highlightedTitleColor = color;
    update();
}

void UnderlinedButton::setTextAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

QRectF UnderlinedButton::titleRect() const
{
    const QFontMetricsF metrics(font());
    const QString shown = metrics.elidedText(text(), Qt::ElideRight, width());
    // Rounded up so that a fractional advance is not cut: 40.3 becomes 41.
    QRectF title(0, 0, std::ceil(metrics.horizontalAdvance(shown)), std::ceil(metrics.height()));
    title.moveTop((height() - title.height()) / 2);
    // Only the horizontal flags count; with neither right nor centre set, the title stays at x 0.
    if (m_alignment & Qt::AlignRight)
        title.moveRight(width());
    else if (m_alignment & Qt::AlignHCenter)
        title.moveLeft((width() - title.width()) / 2);
    return title;
}

QSize UnderlinedButton::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // The extra 2 leave room for the underline when ascent nearly fills the height.
    return QSize(int(std::ceil(metrics.horizontalAdvance(text()))),
                 int(std::ceil(metrics.height())) + 2);
}

qreal UnderlinedButton::underlineY(const QRectF &title, const QFontMetricsF &metrics) const
{
    // The half keeps a pen of width 1 on one pixel row: top 1 and ascent 12 give 14.5, covering 14
    // to 15.
    return std::floor(title.top() + metrics.ascent()) + 1.5;
}

void UnderlinedButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QFontMetricsF metrics(font());
    const QRectF title = titleRect();
    const QColor color = isDown() ? m_highlightedTitleColor : m_titleColor;
    painter.setFont(font());
    painter.setPen(color);
    painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(text(), Qt::ElideRight, width()));
    // The line runs across the drawn title only.
    const qreal y = underlineY(title, metrics);
    painter.setPen(QPen(color, 1));
    painter.drawLine(QPointF(title.left(), y), QPointF(title.right(), y));
}
