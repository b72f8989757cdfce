#pragma once

#include <QString>
#include <QWindow>
#include <QtTest/QTest>

// Types text on the desktop keyboard: each character a key press delivered through the window,
// so it reaches whatever has the keyboard focus, as a person's typing does.
inline void typeThroughWindow(QWindow *window, const QString &text)
{
    for (const QChar c : text)
        QTest::keyClick(window, c.toLatin1());
}
