/*
 * Draws a token as a rounded chip and turns a left press and release inside it into the tapped
 * signal. The label and font determine sizeHint, by which TokenField places the chip; the width it
 * actually gets then decides in shownLabel whether the label is elided. Selection changes only the
 * colours, so it needs a repaint but no new layout.
 */
#include "TokenView.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace {
constexpr int horizontalPadding = 8;
constexpr int tokenVerticalPadding = 3;
} // namespace

TokenView::TokenView(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void TokenView::setLabel(const QString &label)
{
    m_label = label;
    updateGeometry();
    update();
}

void TokenView::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

QSize TokenView::sizeHint() const
{
    // Rounded up: a chip a fraction of a pixel narrower than its label elides it.
    const qreal labelWidth = QFontMetricsF(font()).horizontalAdvance(m_label);
    // A label 40.2 wide gives 41 + 16 = 57, which leaves 41 for the text when drawn.
    return {int(std::ceil(labelWidth)) + 2 * horizontalPadding,
            QFontMetrics(font()).height() + 2 * tokenVerticalPadding};
}

QColor TokenView::fillColor() const
{
    return m_selected ? QColor(56, 117, 215) : QColor(221, 231, 248);
}

QColor TokenView::borderColor() const
{
    return m_selected ? QColor(56, 117, 215) : QColor(164, 189, 236);
}

QColor TokenView::textColor() const
{
    return m_selected ? QColor(Qt::white) : QColor(Qt::black);
}

void TokenView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset of half a pixel keeps the one-pixel outline inside the widget instead of cutting
    // it at the edge.
    const QRectF chip = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = chip.height() / 2;
    painter.setPen(borderColor());
    painter.setBrush(fillColor());
    painter.drawRoundedRect(chip, radius, radius);
    painter.setPen(textColor());
    const QRect textRect = rect().adjusted(horizontalPadding, 0, -horizontalPadding, 0);
    painter.drawText(textRect, Qt::AlignCenter, shownLabel());
}

QString TokenView::shownLabel() const
{
    // Measured as the size hint measures it, so that a chip of its hinted width shows the whole
    // label and only a narrower one elides.
    const qreal room = qMax(0, width() - 2 * horizontalPadding);
    const QFontMetricsF metrics(font());
    if (metrics.horizontalAdvance(m_label) <= room)
        return m_label;
    return metrics.elidedText(m_label, Qt::ElideRight, room);
}

void TokenView::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    // Accepted so that the press does not go on to the field underneath.
    event->accept();
}

void TokenView::mouseReleaseEvent(QMouseEvent *event)
{
    const bool inside = rect().contains(event->position().toPoint());
    // Releasing outside cancels the tap. Handlers run before m_pressed is reset, so they must not
    // delete the chip directly; TokenField uses deleteLater.
    if (m_pressed && inside)
        Q_EMIT tapped();
    m_pressed = false;
    event->accept();
}
