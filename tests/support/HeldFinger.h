#pragma once

#include "platform/foundation/ManualScheduler.h"
#include "platform/ui/app/LongPress.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>

#include <functional>
#include <memory>

// Makes a manual scheduler the shared one while it lives, and the system's again after, so that a
// test moves the time of what is timed on the shared scheduler instead of waiting for it.
class SharedManualScheduler
{
public:
    SharedManualScheduler() { Scheduler::setShared(m_scheduler); }
    SharedManualScheduler(const SharedManualScheduler &) = delete;
    SharedManualScheduler &operator=(const SharedManualScheduler &) = delete;
    ~SharedManualScheduler() { Scheduler::resetShared(); }

    ManualScheduler &operator*() const { return *m_scheduler; }

private:
    std::shared_ptr<ManualScheduler> m_scheduler = std::make_shared<ManualScheduler>();
};

// A finger pressed on a widget and held while the test moves the time of a manual scheduler (the
// shared one), so that a long press (LongPress, timed on the shared scheduler) fires without the
// test waiting: press(), hold() until the long press fires, release(). Its presses, moves and
// releases go straight to the widget at its middle, or the way the test's `send` delivers them
// (through the window, as the window system does).
class HeldFinger
{
public:
    using Send = std::function<void(QEvent::Type)>;

    HeldFinger(ManualScheduler &scheduler, QWidget *target)
        : HeldFinger(scheduler, [target](QEvent::Type type) { sendToMiddle(target, type); })
    {}
    HeldFinger(ManualScheduler &scheduler, Send send)
        : m_scheduler(scheduler), m_send(std::move(send))
    {}

    void press() { m_send(QEvent::MouseButtonPress); }
    void move() { m_send(QEvent::MouseMove); }
    void release() { m_send(QEvent::MouseButtonRelease); }

    // Moves time on by `seconds` with the finger down, by default the long press's whole hold,
    // and lets the event loop deliver what that time brought.
    void hold(double seconds = LongPress::kHoldMs / 1000.0)
    {
        m_scheduler.advance(seconds);
        QCoreApplication::processEvents();
    }

private:
    static void sendToMiddle(QWidget *target, QEvent::Type type)
    {
        const QPointF at(target->width() / 2.0, target->height() / 2.0);
        QMouseEvent event(type, at, target->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(target, &event);
    }

    ManualScheduler &m_scheduler;
    Send m_send;
};
