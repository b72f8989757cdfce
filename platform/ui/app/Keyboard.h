#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>

class QWidget;

// The keyboard as the screens see it. It shows when a text input gains focus and hides when focus
// leaves text inputs, posting will/did show and hide notifications on the main thread whose user
// info holds "bounds" (a QRect in window coordinates, at the bottom of the screen) and
// "animated". Screens that resize for the keyboard hear of it through their keyboard callbacks.
//
// A desktop's keyboard is a physical one that takes no room on the screen: by default its height
// is 0 in both orientations, so the notifications say the keyboard covers nothing and no layout
// moves for it. setSizes gives it a height, which is how the layout rules for a keyboard that
// covers the bottom of the screen are exercised.
class Keyboard : public QObject
{
    Q_OBJECT

public:
    static Keyboard &sharedInstance();
    // Hides the keyboard without notifications and restores the default (zero-height) sizes.
    static void resetForTesting();

    static QString willShowNotification();
    static QString didShowNotification();
    static QString willHideNotification();
    static QString didHideNotification();

    bool isVisible() const { return m_visible; }
    // The keyboard's frame for the current orientation, also while hidden (below the screen).
    QRect bounds() const;
    QSize size() const;
    // Sizes in points for portrait and landscape. The defaults are as wide as the device's screen
    // and 0 high.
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
