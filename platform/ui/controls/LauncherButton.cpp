/*
 * Shows a launcher item as a clickable icon with a title below, and reports a press on its delete
 * badge separately from an ordinary click. The picture is a child widget placed on resize; the
 * title, the badge and its hit area are all measured from the picture's geometry, so they follow
 * it. Picture and title are read from the item once, at construction.
 */
#include "LauncherButton.h"

#include "platform/ui/media/URLImageView.h"

#include <QMouseEvent>
#include <QPainter>

namespace {
constexpr int iconSide = 57;
constexpr int titleHeight = 16;
constexpr int badgeSize = 22;
} // namespace

LauncherButton::LauncherButton(const LauncherItemPtr &item, QWidget *parent)
    : QAbstractButton(parent), m_item(item), m_imageView(new URLImageView(this))
{
    // Presses on the picture must reach the button beneath, or the icon itself would not click.
    m_imageView->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_imageView->setCornerRadius(10);
    m_imageView->setUrlPath(item->image());
    setText(item->title());
    setToolTip(item->title());
}

void LauncherButton::setEditing(bool editing)
{
    m_editing = editing;
    update();
}

QRect LauncherButton::deleteBadgeRect() const
{
    const QRect icon = m_imageView->geometry();
    return {icon.left() - badgeSize / 3, icon.top() - badgeSize / 3, badgeSize, badgeSize};
}

void LauncherButton::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    // The icon shrinks to fit but does not grow past iconSide. An 80 by 90 button leaves 74 above
    // the title, so the side stays 57, at x = 11 and y = 8.
    const int side = std::min(iconSide, std::min(width(), height() - titleHeight));
    m_imageView->setGeometry((width() - side) / 2, std::max(0, (height() - titleHeight - side) / 2),
                             side, side);
}

void LauncherButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isDown()) {
        // A pressed icon darkens, as the picture under a finger does.
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 70));
        painter.drawRoundedRect(m_imageView->geometry(), 10, 10);
    }
    QFont titleFont = font();
    titleFont.setPixelSize(11);
    titleFont.setBold(true);
    painter.setFont(titleFont);
    painter.setPen(QColor(60, 60, 60));
    const QRect titleRect(0, m_imageView->geometry().bottom() + 2, width(), titleHeight);
    painter.drawText(titleRect, Qt::AlignHCenter | Qt::AlignTop,
                     QFontMetrics(titleFont).elidedText(text(), Qt::ElideRight, width()));
    if (m_editing && m_item->canDelete()) {
        const QRectF badge = deleteBadgeRect();
        painter.setPen(QPen(Qt::white, 2));
        painter.setBrush(QColor(40, 40, 40));
        // Inset by one so that the two pixel wide outline stays within the badge rectangle.
        painter.drawEllipse(badge.adjusted(1, 1, -1, -1));
        const QPointF c = badge.center();
        painter.drawLine(c + QPointF(-4, -4), c + QPointF(4, 4));
        painter.drawLine(c + QPointF(4, -4), c + QPointF(-4, 4));
    }
}

bool LauncherButton::hitButton(const QPoint &pos) const
{
    return rect().contains(pos);
}

void LauncherButton::mousePressEvent(QMouseEvent *event)
{
    if (m_editing && m_item->canDelete() &&
        deleteBadgeRect().contains(event->position().toPoint())) {
        // The badge acts on the press, and returning before the base class keeps the button from
        // going down, so neither pressed nor clicked follows.
        event->accept();
        Q_EMIT deleteTapped();
        return;
    }
    QAbstractButton::mousePressEvent(event);
}
