#pragma once

#include "UiFixture.h"

#include "platform/ui/controls/Switch.h"
#include "platform/ui/tables/PlatformTable.h"
#include "platform/ui/tables/TableControlItem.h"
#include "platform/ui/tables/TableViewController.h"

#include <QApplication>
#include <QMouseEvent>

// Touches as a finger gives them: press, optional moves and release, each sent to the widget
// under the point (events a widget ignores go on to its parents, as on screen).
namespace touch {

inline QWidget *target(QWidget *root, const QPoint &point)
{
    QWidget *child = root->childAt(point);
    return child ? child : root;
}

inline void send(QWidget *root, QWidget *receiver, QEvent::Type type, const QPoint &point)
{
    const QPointF local = receiver->mapFrom(root, point);
    const QPointF global = root->mapToGlobal(QPointF(point));
    const Qt::MouseButtons buttons =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent event(type, local, global, Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(receiver, &event);
}

// A tap at a point of `root`.
inline void tap(QWidget *root, const QPoint &point)
{
    QWidget *receiver = target(root, point);
    send(root, receiver, QEvent::MouseButtonPress, point);
    send(root, receiver, QEvent::MouseButtonRelease, point);
}

inline void tapWidget(QWidget *widget)
{
    tap(widget, widget->rect().center());
}

// A drag from one point to another of `root`, in steps.
inline void drag(QWidget *root, const QPoint &from, const QPoint &to)
{
    QWidget *receiver = target(root, from);
    send(root, receiver, QEvent::MouseButtonPress, from);
    for (int step = 1; step <= 4; ++step)
        send(root, receiver, QEvent::MouseMove, from + (to - from) * step / 4);
    send(root, receiver, QEvent::MouseButtonRelease, to);
}

// Taps a row of a table in the middle of its cell.
inline void tapRow(TableView *table, const IndexPath &path)
{
    const QRect row = table->rectForRowAtIndexPath(path).translated(-table->contentOffset());
    tap(table, row.center());
}

// Swipes across a row from right to left.
inline void swipeRow(TableView *table, const IndexPath &path)
{
    const QRect row = table->rectForRowAtIndexPath(path).translated(-table->contentOffset());
    drag(table, QPoint(row.right() - 20, row.center().y()),
         QPoint(row.left() + 40, row.center().y()));
}

// The switch of the first section's row captioned `caption`, scrolled into view; null without
// such a row.
inline Switch *switchOfRow(TableViewController *screen, const QString &caption)
{
    TableView *table = screen->tableView();
    auto source = screen->dataSource();
    for (int row = 0; row < source->numberOfRowsInSection(table, 0); ++row) {
        const auto item = std::dynamic_pointer_cast<TableControlItem>(
            source->objectForRowAtIndexPath(table, {0, row}));
        if (item && item->caption() == caption) {
            table->scrollToRowAtIndexPath({0, row}, TableView::ScrollPosition::Middle, false);
            QCoreApplication::processEvents();
            return item->switchControl();
        }
    }
    return nullptr;
}

} // namespace touch
