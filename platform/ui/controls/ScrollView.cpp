/*
 * Scrolls a child widget vertically by moving it behind the view's frame. The wheel, keys, drags,
 * focus changes, the keyboard and changes of size or inset all lead to setContentOffset, which
 * stops a running animation, holds the offset within its limits and has applyOffset move the
 * content and emit didScroll. The limits are worked out afresh from the content size, the insets
 * and the frame height, so code that changes one of these sets the current offset again
 * afterwards.
 */
#include "ScrollView.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/app/Animation.h"
#include "platform/ui/app/Keyboard.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <QWheelEvent>

namespace {

// A wheel's notch is 120 eighths of a degree.
constexpr int scrollWheelNotch = 120;

} // namespace

ScrollView::ScrollView(QWidget *parent) : QWidget(parent), m_content(new QWidget(this))
{
    // Tab reaches the view; a click gives it the focus only when no text input has it (below).
    setFocusPolicy(Qt::TabFocus);
    connect(qApp, &QApplication::focusChanged, this, &ScrollView::focusChanged);
    resize(320, 416);
    // A resize before the view is shown delivers its resizeEvent only later, so the width is set
    // here by hand.
    m_contentSize = QSize(width(), 0);
    applyOffset();
}

ScrollView::~ScrollView()
{
    // The children go after this body, and the focus may change as they go.
    disconnect(qApp, nullptr, this, nullptr);
    NotificationCenter::defaultCenter().removeObserver(this);
}

void ScrollView::setContentSize(const QSize &size)
{
    m_contentSize = QSize(width(), qMax(0, size.height()));
    setContentOffset(m_offset);
}

void ScrollView::sizeContentToFit()
{
    int bottom = 0;
    for (QObject *child : m_content->children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        // isHidden, unlike isVisible, does not rule out a subview just because the view itself is
        // not on screen yet. QRect's bottom is the last row inside, hence the 1: a subview at 100,
        // 50 high, gives 150.
        if (widget && !widget->isHidden())
            bottom = qMax(bottom, widget->geometry().bottom() + 1);
    }
    setContentSize(QSize(width(), bottom));
}

int ScrollView::minimumOffset() const
{
    return -m_inset.top();
}

int ScrollView::maximumOffset() const
{
    const int bottomInset = m_inset.bottom() + m_keyboardInset;
    // Content shorter than the frame would give a maximum below the minimum, which qBound cannot
    // take. Content of 1000 in a frame of 416 scrolls to 584, or to 800 while the keyboard covers
    // 216.
    return qMax(minimumOffset(), m_contentSize.height() + bottomInset - height());
}

int ScrollView::visibleHeight() const
{
    return qMax(0, height() - m_keyboardInset);
}

void ScrollView::stopAnimation()
{
    if (!m_animation)
        return;
    m_animation->stop();
    // Deleted later because a didScroll handler may set the offset while this animation is still
    // emitting valueChanged.
    m_animation->deleteLater();
    m_animation = nullptr;
}

void ScrollView::setContentOffset(const QPoint &offset, bool animated)
{
    stopAnimation();
    const QPoint target(0, qBound(minimumOffset(), offset.y(), maximumOffset()));
    if (!animated || Animation::durationsDisabled() || target == m_offset) {
        // Applied even when the offset is unchanged, since a new content size or frame still has
        // to reach the content's geometry.
        m_offset = target;
        applyOffset();
        return;
    }
    m_animation = new QVariantAnimation(this);
    m_animation->setStartValue(m_offset);
    m_animation->setEndValue(target);
    m_animation->setDuration(int(Animation::defaultDuration * 1000));
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        // Written directly, because setContentOffset would stop the animation that is calling.
        m_offset = value.toPoint();
        applyOffset();
    });
    m_animation->start();
}

void ScrollView::applyOffset()
{
    // At least as high as the frame, so short content still fills the view.
    m_content->setGeometry(0, -m_offset.y(), width(), qMax(m_contentSize.height(), height()));
    Q_EMIT didScroll();
}

void ScrollView::setContentInset(const QMargins &inset)
{
    m_inset = inset;
    setContentOffset(m_offset);
}

void ScrollView::setAdjustsForKeyboard(bool adjusts)
{
    // Also keeps the observers from being added twice.
    if (adjusts == m_adjustsForKeyboard)
        return;
    m_adjustsForKeyboard = adjusts;
    auto &center = NotificationCenter::defaultCenter();
    if (!adjusts) {
        center.removeObserver(this);
        m_keyboardInset = 0;
        setContentOffset(m_offset);
        return;
    }
    // Keyboard notifications are posted on the main thread, where the view lives.
    QPointer<ScrollView> self(this);
    center.addObserver(
        this, Keyboard::willShowNotification(), [self](const Notification &notification) {
            if (self)
                self->keyboardChanged(
                    notification.userInfo.value(QStringLiteral("bounds")).toRect(), true);
        });
    center.addObserver(this, Keyboard::willHideNotification(), [self](const Notification &) {
        if (self)
            self->keyboardChanged({}, false);
    });
    // A keyboard that is already up will not announce itself again, so its bounds are taken now.
    if (Keyboard::sharedInstance().isVisible())
        keyboardChanged(Keyboard::sharedInstance().bounds(), true);
}

void ScrollView::keyboardChanged(const QRect &bounds, bool showing)
{
    int covered = 0;
    if (showing && isVisible() && bounds.height() > 0) {
        const int bottom = mapTo(window(), QPoint(0, height())).y();
        // The keyboard's bounds are read in window coordinates. A view ending at 480 with the
        // keyboard's top at 264 has 216 covered; a keyboard wholly below the view gives a negative
        // number, held at 0.
        covered = qBound(0, bottom - bounds.top(), height());
    }
    // Set before scrolling to the focused widget, because both the visible height and the maximum
    // offset depend on it.
    m_keyboardInset = covered;
    setContentOffset(m_offset);
    if (showing)
        scrollFirstResponderToVisible();
}

void ScrollView::scrollRectToVisible(const QRect &rect, bool animated)
{
    const int visible = visibleHeight();
    int y = m_offset.y();
    if (rect.top() < y || rect.height() > visible)
        y = rect.top();
    else if (rect.bottom() + 1 > y + visible)
        y = rect.bottom() + 1 - visible;
    setContentOffset(QPoint(0, y), animated);
}

bool ScrollView::scrollFirstResponderToVisible(bool animated)
{
    QWidget *focused = QApplication::focusWidget();
    if (!focused || !m_content->isAncestorOf(focused))
        return false;
    // Mapped to the content, not the view, so the rectangle does not depend on the current offset.
    const QRect rect(focused->mapTo(m_content, QPoint(0, 0)), focused->size());
    scrollRectToVisible(rect, animated);
    return true;
}

void ScrollView::focusChanged(QWidget *, QWidget *now)
{
    // The signal covers the whole application, so focus moving elsewhere, or to nothing, is passed
    // over.
    if (now && m_content->isAncestorOf(now))
        scrollFirstResponderToVisible();
}

void ScrollView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_contentSize.setWidth(width());
    // A taller frame lowers the maximum offset, so the old one may now lie past the end.
    setContentOffset(m_offset);
}

void ScrollView::wheelEvent(QWheelEvent *event)
{
    int dy = 0;
    if (!event->pixelDelta().isNull()) {
        dy = -event->pixelDelta().y();
    } else {
        // A notch (120 eighths of a degree) is one line; finer wheels gather their parts.
        m_wheelPixels += event->angleDelta().y() * qreal(lineStep) / scrollWheelNotch;
        // The cast drops the fraction, which stays for the next event: a delta of 4 is 1.33
        // pixels, so 1 now and 0.33 kept.
        const int whole = int(m_wheelPixels);
        m_wheelPixels -= whole;
        dy = -whole;
    }
    // Compared after the move, as the limits may cancel it. An event too small for a whole pixel
    // is accepted too, since its fraction has been kept here.
    const int before = m_offset.y();
    if (dy != 0)
        setContentOffset(m_offset + QPoint(0, dy));
    // At an end the wheel goes on to whatever holds the view.
    event->setAccepted(m_offset.y() != before || dy == 0);
}

void ScrollView::keyPressEvent(QKeyEvent *event)
{
    // A page keeps one line of the old view in sight, 376 of 416, and is no less than a line when
    // little is visible.
    const int page = qMax(lineStep, visibleHeight() - lineStep);
    int y = m_offset.y();
    switch (event->key()) {
    case Qt::Key_Up:
        y -= lineStep;
        break;
    case Qt::Key_Down:
        y += lineStep;
        break;
    case Qt::Key_PageUp:
        y -= page;
        break;
    case Qt::Key_PageDown:
        y += page;
        break;
    case Qt::Key_Space:
        y += event->modifiers() & Qt::ShiftModifier ? -page : page;
        break;
    case Qt::Key_Home:
        y = minimumOffset();
        break;
    case Qt::Key_End:
        y = maximumOffset();
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    // The steps above may overshoot; the limits are applied here.
    setContentOffset(QPoint(0, y));
    event->accept();
}

void ScrollView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Stopped before the offset is recorded, so the drag starts from where the content stands.
    stopAnimation();
    if (!Keyboard::isTextInput(QApplication::focusWidget()))
        setFocus(Qt::MouseFocusReason);
    m_pressed = true;
    m_dragging = false;
    // Global points: the content, and what the pointer is over, moves while it drags.
    m_pressPos = event->globalPosition().toPoint();
    m_pressOffset = m_offset;
    event->accept();
}

void ScrollView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed) {
        event->ignore();
        return;
    }
    // Measured from the press, not the last move, so rounding and the limits leave no drift: 40 up
    // from a press at offset 100 gives 140.
    const int dy = event->globalPosition().toPoint().y() - m_pressPos.y();
    if (!m_dragging && qAbs(dy) >= QApplication::startDragDistance())
        m_dragging = true;
    if (m_dragging)
        setContentOffset(m_pressOffset - QPoint(0, dy));
    event->accept();
}

void ScrollView::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_pressed) {
        event->ignore();
        return;
    }
    m_pressed = false;
    m_dragging = false;
    event->accept();
}

void ScrollView::setBackgroundColor(const QColor &color)
{
    m_backgroundColor = color;
    update();
}

void ScrollView::paintEvent(QPaintEvent *)
{
    if (m_backgroundColor.alpha() == 0)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), m_backgroundColor);
}
