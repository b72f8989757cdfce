#include "Switch.h"

#include "platform/ui/app/Animation.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace {

const QColor switchOnColor(76, 217, 100);
const QColor switchOffTrackColor(255, 255, 255);
const QColor switchBorderColor(229, 229, 229);
const QColor switchFocusColor(0, 122, 255);
constexpr qreal switchKnobInset = 2.0;
constexpr int switchSlideMilliseconds = 200;
constexpr qreal switchDisabledOpacity = 0.5;

} // namespace

Switch::Switch(QWidget *parent) : QWidget(parent)
{
    // Tab reaches the switch; a click does not take the focus from a field being edited.
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    resize(sizeHint());
}

Switch::~Switch() = default;

void Switch::setOn(bool on, bool animated)
{
    m_on = on;
    if (!m_pressed)
        slideKnobTo(on ? 1.0 : 0.0, animated);
}

QRectF Switch::trackRect() const
{
    // The track keeps its proportions and sits centred in a switch given a larger frame.
    const qreal w = qMin<qreal>(width(), switchWidth);
    const qreal h = qMin<qreal>(height(), switchHeight);
    return QRectF((width() - w) / 2.0, (height() - h) / 2.0, w, h);
}

qreal Switch::knobTravel() const
{
    const QRectF track = trackRect();
    return track.width() - track.height();
}

QRectF Switch::knobRect() const
{
    const QRectF track = trackRect();
    const qreal diameter = track.height() - 2 * switchKnobInset;
    return QRectF(track.left() + switchKnobInset + m_knob * knobTravel(),
                  track.top() + switchKnobInset, diameter, diameter);
}

void Switch::stopSlide()
{
    if (!m_slide)
        return;
    m_slide->stop();
    m_slide->deleteLater();
    m_slide = nullptr;
}

void Switch::setKnob(qreal position)
{
    m_knob = qBound<qreal>(0.0, position, 1.0);
    update();
}

void Switch::slideKnobTo(qreal position, bool animated)
{
    stopSlide();
    if (!animated || Animation::durationsDisabled() || !isVisible() ||
        qFuzzyCompare(m_knob, position)) {
        setKnob(position);
        return;
    }
    m_slide = new QVariantAnimation(this);
    m_slide->setStartValue(m_knob);
    m_slide->setEndValue(position);
    m_slide->setDuration(switchSlideMilliseconds);
    m_slide->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_slide, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setKnob(value.toReal()); });
    connect(m_slide, &QVariantAnimation::finished, this, [this] {
        if (m_slide) {
            m_slide->deleteLater();
            m_slide = nullptr;
        }
    });
    m_slide->start();
}

void Switch::changeByUser(bool on)
{
    const bool changed = on != m_on;
    m_on = on;
    slideKnobTo(on ? 1.0 : 0.0, true);
    if (changed)
        Q_EMIT valueChanged(on);
}

void Switch::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    stopSlide();
    m_pressed = true;
    m_dragging = false;
    m_pressX = event->position().x();
    m_pressKnob = m_knob;
    event->accept();
    update();
}

void Switch::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed) {
        event->ignore();
        return;
    }
    const qreal dx = event->position().x() - m_pressX;
    if (!m_dragging && qAbs(dx) >= QApplication::startDragDistance() / 2.0)
        m_dragging = true;
    if (m_dragging && knobTravel() > 0)
        setKnob(m_pressKnob + dx / knobTravel());
    event->accept();
}

void Switch::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_pressed || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_pressed = false;
    event->accept();
    if (m_dragging) {
        // A drag settles on the side the knob was let go on, wherever the pointer ended.
        m_dragging = false;
        changeByUser(m_knob >= 0.5);
        return;
    }
    // A click counts only when it ends on the switch, as a tap that slides off does not.
    if (rect().contains(event->position().toPoint()))
        changeByUser(!m_on);
    else
        slideKnobTo(m_on ? 1.0 : 0.0, true);
}

void Switch::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Select) {
        if (!event->isAutoRepeat())
            changeByUser(!m_on);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Switch::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange && !isEnabled() && m_pressed) {
        // Disabled in the middle of a drag: the knob goes back to the value it had.
        m_pressed = false;
        m_dragging = false;
        slideKnobTo(m_on ? 1.0 : 0.0, false);
    }
    QWidget::changeEvent(event);
}

void Switch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(switchDisabledOpacity);

    const QRectF track = trackRect().adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = track.height() / 2.0;
    // Off, the track is white with a grey rim; the green grows in from the knob's side as the
    // knob travels to the on side.
    painter.setPen(QPen(switchBorderColor, 1.0));
    painter.setBrush(switchOffTrackColor);
    painter.drawRoundedRect(track, radius, radius);
    if (m_knob > 0.0) {
        QColor fill = switchOnColor;
        fill.setAlphaF(float(qMin<qreal>(1.0, m_knob * 1.5)));
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(track, radius, radius);
    }
    if (hasFocus()) {
        painter.setPen(QPen(switchFocusColor, 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(track.adjusted(-0.25, -0.25, 0.25, 0.25), radius, radius);
    }

    const QRectF knob = knobRect();
    // A soft shadow under the knob, then the knob with a faint rim.
    for (int i = 3; i >= 1; --i) {
        QColor shadow(0, 0, 0, 14 * (4 - i));
        painter.setPen(Qt::NoPen);
        painter.setBrush(shadow);
        painter.drawEllipse(knob.adjusted(-i * 0.5, -i * 0.25, i * 0.5, i * 0.9));
    }
    painter.setPen(QPen(QColor(0, 0, 0, m_pressed ? 40 : 25), 0.5));
    painter.setBrush(m_pressed ? QColor(246, 246, 246) : QColor(255, 255, 255));
    painter.drawEllipse(knob);
}
