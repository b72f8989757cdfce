#pragma once

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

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

} // namespace UserInput
