#pragma once

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>

// Keys and input-method text as a user gives them, sent to the focused input.
namespace input {

inline void key(QWidget *widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                const QString &text = QString())
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(widget, &release);
}

// Types each character as its own key press.
inline void type(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        if (c == QLatin1Char('\n')) {
            key(widget, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
            continue;
        }
        const int code = c.isLetter() ? c.toUpper().unicode() : c.unicode();
        key(widget, code, Qt::NoModifier, QString(c));
    }
}

inline void backspace(QWidget *widget)
{
    key(widget, Qt::Key_Backspace);
}

// Puts text on the clipboard and presses the paste shortcut.
inline void paste(QWidget *widget, const QString &text)
{
    QApplication::clipboard()->setText(text);
    key(widget, Qt::Key_V, Qt::ControlModifier);
}

// An input method composing `preedit`, then committing `commit` over `replaceLength`
// characters starting `replaceStart` from the cursor.
inline void compose(QWidget *widget, const QString &preedit)
{
    QInputMethodEvent event(preedit, {});
    QApplication::sendEvent(widget, &event);
}

inline void commit(QWidget *widget, const QString &text, int replaceStart = 0,
                   int replaceLength = 0)
{
    QInputMethodEvent event;
    event.setCommitString(text, replaceStart, replaceLength);
    QApplication::sendEvent(widget, &event);
}

} // namespace input
