/*
 * Derives the keyboard's visibility from the application's focus and posts a will notification for
 * a change, then a did one if the state still holds. focusChanged reduces the newly focused widget
 * to shown or hidden, setVisible ignores repeats and posts, and the stored sizes decide the frame
 * that is sent. The singleton needs an existing QApplication to connect to, and focus changes
 * before its first use go unnoticed.
 */
#include "Keyboard.h"

#include "Animation.h"

#include "platform/foundation/Device.h"
#include "platform/foundation/NotificationCenter.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

Keyboard &Keyboard::sharedInstance()
{
    static auto *keyboard = new Keyboard;
    return *keyboard;
}

Keyboard::Keyboard()
{
    defaultSizes();
    connect(qApp, &QApplication::focusChanged, this, &Keyboard::focusChanged);
}

void Keyboard::resetForTesting()
{
    Keyboard &keyboard = sharedInstance();
    keyboard.m_visible = false;
    keyboard.defaultSizes();
}

void Keyboard::defaultSizes()
{
    // A physical keyboard: as wide as the screen, covering none of it.
    const QSize portrait = Device::current().facts().screenSize;
    // A 320 by 480 screen gives 320 by 0 in portrait and 480 by 0 in landscape.
    m_portrait = QSize(portrait.width(), 0);
    m_landscape = QSize(portrait.height(), 0);
}

QString Keyboard::willShowNotification()
{
    return QStringLiteral("KeyboardWillShowNotification");
}

QString Keyboard::didShowNotification()
{
    return QStringLiteral("KeyboardDidShowNotification");
}

QString Keyboard::willHideNotification()
{
    return QStringLiteral("KeyboardWillHideNotification");
}

QString Keyboard::didHideNotification()
{
    return QStringLiteral("KeyboardDidHideNotification");
}

QSize Keyboard::size() const
{
    return Device::isLandscape(Device::current().orientation()) ? m_landscape : m_portrait;
}

QRect Keyboard::bounds() const
{
    const QSize screen = Device::current().screenSize();
    const QSize keyboard = size();
    // On a screen 480 high, a keyboard 216 high has its top at 264 when shown and at 480 when
    // hidden. With height 0 both are 480.
    const int top = m_visible ? screen.height() - keyboard.height() : screen.height();
    return QRect(0, top, keyboard.width(), keyboard.height());
}

void Keyboard::setSizes(const QSize &portrait, const QSize &landscape)
{
    m_portrait = portrait;
    m_landscape = landscape;
}

bool Keyboard::isTextInput(const QWidget *widget)
{
    // Line edits and editable text views ask for input methods; read-only ones do not.
    return widget && widget->isEnabled() && widget->testAttribute(Qt::WA_InputMethodEnabled);
}

void Keyboard::focusChanged(QWidget *old, QWidget *now)
{
    // Moving between two text inputs keeps the value true, so nothing is posted. Losing the focus
    // altogether passes null and hides the keyboard.
    Q_UNUSED(old)
    setVisible(isTextInput(now));
}

void Keyboard::setVisible(bool visible)
{
    if (visible == m_visible)
        return;
    // Set before posting, so that observers asking isVisible or bounds get the new state.
    m_visible = visible;
    const bool animated = !Animation::durationsDisabled();
    // The frame the keyboard ends in when showing, and the one it leaves when hiding.
    const QSize screen = Device::current().screenSize();
    // Computed here because bounds already gives the off-screen position when hiding.
    const QRect frame(0, screen.height() - size().height(), size().width(), size().height());
    const QVariantMap info{{QStringLiteral("bounds"), frame},
                           {QStringLiteral("animated"), animated}};
    auto &center = NotificationCenter::defaultCenter();
    center.post(visible ? willShowNotification() : willHideNotification(), this, info);
    const QString did = visible ? didShowNotification() : didHideNotification();
    if (!animated) {
        center.post(did, this, info);
        return;
    }
    // The duration is in seconds and the timer takes milliseconds: 0.25 would become 250.
    QTimer::singleShot(int(Animation::defaultDuration * 1000), this, [this, did, info, visible] {
        // A change of mind in between has already been reported.
        if (m_visible == visible)
            NotificationCenter::defaultCenter().post(did, this, info);
    });
}
