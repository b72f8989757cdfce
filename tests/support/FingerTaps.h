#pragma once

#include "platform/ui/tables/IndexPath.h"
#include "platform/ui/tables/TableView.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

// A finger's tap as a press and a release on the widget under the point (events a widget ignores
// go on to its parents, as on screen), for tests that cannot take tests/ui's fixtures.
namespace finger {

inline void sendAt(QWidget *root, QEvent::Type type, const QPoint &point)
{
    QWidget *child = root->childAt(point);
    QWidget *receiver = child ? child : root;
    const QPointF local = receiver->mapFrom(root, point);
    const QPointF global = root->mapToGlobal(QPointF(point));
    const Qt::MouseButtons buttons =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent event(type, local, global, Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(receiver, &event);
}

inline void tapAt(QWidget *root, const QPoint &point)
{
    sendAt(root, QEvent::MouseButtonPress, point);
    sendAt(root, QEvent::MouseButtonRelease, point);
}

inline void tapWidget(QWidget *widget)
{
    tapAt(widget, widget->rect().center());
}

inline void tapRow(TableView *table, const IndexPath &path)
{
    const QRect row = table->rectForRowAtIndexPath(path).translated(-table->contentOffset());
    tapAt(table, row.center());
}

} // namespace finger
