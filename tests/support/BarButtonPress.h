#pragma once

#include "platform/ui/navigation/NavigationBar.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QMouseEvent>

// The visible button titled `title` on either side of `bar`, or nullptr.
inline QAbstractButton *barButtonTitled(const NavigationBar &bar, const QString &title)
{
    for (QWidget *side : {bar.leftWidget(), bar.rightWidget()}) {
        if (!side)
            continue;
        QList<QAbstractButton *> buttons = side->findChildren<QAbstractButton *>();
        if (auto *own = qobject_cast<QAbstractButton *>(side))
            buttons.prepend(own);
        for (QAbstractButton *button : std::as_const(buttons)) {
            if (button->text() == title && button->isVisibleTo(bar.window()))
                return button;
        }
    }
    return nullptr;
}

// A person's tap on the bar's button titled `title`: a press and a release at its middle.
// Answers false when the bar shows no such button.
inline bool pressBarButton(const NavigationBar &bar, const QString &title)
{
    QAbstractButton *button = barButtonTitled(bar, title);
    if (!button)
        return false;
    const QPointF at(button->rect().center());
    QMouseEvent press(QEvent::MouseButtonPress, at, button->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(button, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, button->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(button, &release);
    QCoreApplication::processEvents();
    return true;
}
