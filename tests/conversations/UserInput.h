#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

// Keys and clicks sent to a widget as the window system would deliver them.
namespace UserInput {

inline void key(QWidget *target, int key, const QString &text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &release);
}

// One key press per character.
inline void type(QWidget *target, const QString &text)
{
    for (const QChar c : text)
        key(target, c.isLetterOrNumber() ? c.toUpper().unicode() : 0, QString(c));
}

inline void click(QWidget *target, QPoint at = {-1, -1})
{
    if (at == QPoint(-1, -1))
        at = target->rect().center();
    const QPointF point(at);
    QMouseEvent press(QEvent::MouseButtonPress, point, target->mapToGlobal(point), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, point, target->mapToGlobal(point),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &release);
}

// Lets the event loop run for `ms` milliseconds (timers and animations go on meanwhile).
inline void wait(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// A mouse event given to the window at a point of its own, as the window system delivers it:
// the window finds the widget under the pointer for a press, and sends the release to the widget
// that took the press, at wherever the pointer is over it now.
inline void mouseInWindow(QWidget *window, QEvent::Type type, QPoint at)
{
    QWindow *handle = window->windowHandle();
    const QPointF point(at);
    const Qt::MouseButtons buttons =
        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
    QMouseEvent event(type, point, point, window->mapToGlobal(point), Qt::LeftButton, buttons,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &event);
}

// The middle of `widget` in its window's coordinates, where a person would aim.
inline QPoint middleInWindow(QWidget *widget)
{
    return widget->mapTo(widget->window(), widget->rect().center());
}

// A person's click on what is shown at the middle of `widget`: the press, `holdMs` milliseconds
// with the button down, the release at the same place of the screen.
inline void clickInWindow(QWidget *widget, int holdMs = 100)
{
    QWidget *window = widget->window();
    const QPoint at = middleInWindow(widget);
    mouseInWindow(window, QEvent::MouseButtonPress, at);
    wait(holdMs);
    mouseInWindow(window, QEvent::MouseButtonRelease, at);
    QCoreApplication::processEvents();
}

// A key pressed and released on the window: it goes to the widget that has the keyboard focus.
inline void keyInWindow(QWidget *window, int key, const QString &text = {},
                        Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWindow *handle = window->windowHandle();
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(handle, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QCoreApplication::sendEvent(handle, &release);
}

// Types into whatever has the keyboard focus, one key per character.
inline void typeInWindow(QWidget *window, const QString &text)
{
    for (const QChar c : text) {
        if (c == u'\n')
            keyInWindow(window, Qt::Key_Return, QStringLiteral("\r"));
        else
            keyInWindow(window, c.isLetterOrNumber() ? c.toUpper().unicode() : 0, QString(c));
    }
}

} // namespace UserInput
