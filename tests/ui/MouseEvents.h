/*
 * Delivers synthetic left-button events straight to a widget in tests, with pressMouse() and
 * releaseMouse() as shorthands for sendMouse().
 */
#pragma once

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>

// Sends a left-button press or release straight to a widget, as a finger would.
inline void sendMouse(QWidget *widget, QEvent::Type type, QPoint position)
{
    // Qt reports the buttons held after the event, so a release carries none. A move sent through
    // here carries none either.
    const Qt::MouseButtons buttons =
        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
    QMouseEvent event(type, QPointF(position), widget->mapToGlobal(QPointF(position)),
                      Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

inline void pressMouse(QWidget *widget, QPoint position)
{
    sendMouse(widget, QEvent::MouseButtonPress, position);
}

inline void releaseMouse(QWidget *widget, QPoint position)
{
    sendMouse(widget, QEvent::MouseButtonRelease, position);
}
