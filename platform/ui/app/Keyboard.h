#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>

class QWidget;

// The simulated on-screen keyboard. It shows when a text input gains focus and hides when focus
// leaves text inputs, posting will/did show and hide notifications on the main thread whose user
// info holds "bounds" (a QRect in window coordinates, at the bottom of the screen) and
// "animated". Screens that resize for the keyboard hear of it through their keyboard callbacks.
class Keyboard : public QObject
{
    Q_OBJECT

public:
    static Keyboard &sharedInstance();
    // Hides the keyboard without notifications and restores the default sizes (tests).
    static void resetForTesting();

    static QString willShowNotification();
    static QString didShowNotification();
    static QString willHideNotification();
    static QString didHideNotification();

    bool isVisible() const { return m_visible; }
    // The keyboard's frame for the current orientation, also while hidden (below the screen).
    QRect bounds() const;
    QSize size() const;
    // Sizes in points for portrait and landscape; the defaults follow the device idiom.
    void setSizes(const QSize &portrait, const QSize &landscape);

    static bool isTextInput(const QWidget *widget);

private:
    Keyboard();
    void focusChanged(QWidget *old, QWidget *now);
    void setVisible(bool visible);
    void defaultSizes();

    bool m_visible = false;
    QSize m_portrait;
    QSize m_landscape;
};
