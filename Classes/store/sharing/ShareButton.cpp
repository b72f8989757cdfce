/*
 * Draws a share button in layers: the stretched background, a translucent dark wash while pressed,
 * then either a centred picture or a title. A picture wins over a title, because painting returns
 * right after drawing it.
 */
#include "ShareButton.h"

#include <QPainter>

ShareButton::ShareButton(const StretchableImage &background, QWidget *parent)
    : QAbstractButton(parent), m_background(background)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void ShareButton::setForegroundImage(const QImage &image)
{
    m_foreground = image;
    update();
}

QSize ShareButton::sizeHint() const
{
    // The floor of 1 keeps the hint from collapsing to zero height when the background picture is
    // empty.
    return QSize(280, qMax(1, qRound(m_background.size().height())));
}

void ShareButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    m_background.draw(painter, QRectF(rect()));
    if (isDown())
        painter.fillRect(rect(), QColor(0, 0, 0, 50));
    if (!m_foreground.isNull()) {
        const QSizeF size = m_foreground.deviceIndependentSize();
        // Half the spare room goes on each side: a 100 wide picture on a 280 wide button starts at
        // 90.
        const QRectF target(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2),
                            size);
        painter.drawImage(target, m_foreground);
        return;
    }
    QFont font = this->font();
    font.setBold(true);
    font.setPixelSize(20);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // The shadow goes first so that the white title covers it except for the upper edge.
    painter.drawText(rect().translated(0, -1), Qt::AlignCenter, text());
    painter.setPen(Qt::white);
    painter.drawText(rect(), Qt::AlignCenter, text());
}
