#pragma once

#include <QWidget>

class QVariantAnimation;

// An on/off switch as a phone's settings show it: a rounded track, green when on, and a round
// knob that slides to the side of the value. The user changes the value by a click anywhere on
// the switch, by the space key while the switch has the keyboard focus, or by dragging the knob
// across (it follows the pointer and settles on the side where it is let go). valueChanged is
// emitted for the user's changes only, once per change, after the value is set; setOn in code
// emits nothing. A disabled switch keeps its value, ignores input and is drawn faded.
//
// A click does not take the keyboard focus away from a text field being edited; Tab reaches the
// switch. Main thread only.
class Switch : public QWidget
{
    Q_OBJECT

public:
    static constexpr int switchWidth = 51;
    static constexpr int switchHeight = 31;

    explicit Switch(QWidget *parent = nullptr);
    ~Switch() override;

    bool isOn() const { return m_on; }
    // Sets the value in code; animated slides the knob (instantly while durations are off).
    void setOn(bool on, bool animated = false);

    // The knob's travel from 0 (off side) to 1 (on side), as drawn now.
    qreal knobPosition() const { return m_knob; }
    // Where the knob is drawn, in the switch's coordinates.
    QRectF knobRect() const;

    QSize sizeHint() const override { return {switchWidth, switchHeight}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    void valueChanged(bool on);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QRectF trackRect() const;
    qreal knobTravel() const;
    void slideKnobTo(qreal position, bool animated);
    void setKnob(qreal position);
    void stopSlide();
    void changeByUser(bool on);

    bool m_on = false;
    qreal m_knob = 0;
    QVariantAnimation *m_slide = nullptr;
    bool m_pressed = false;
    bool m_dragging = false;
    qreal m_pressX = 0;
    qreal m_pressKnob = 0;
};
