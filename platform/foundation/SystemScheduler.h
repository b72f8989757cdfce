#pragma once

#include "Scheduler.h"

#include <QObject>

#include <memory>

// The real scheduler: each request becomes a single-shot QTimer on the main thread. A request
// made on another thread hops to the main thread first; its delay still counts from the request.
// Needs a QCoreApplication. Destroy it on the main thread (elsewhere it waits for the main thread
// to drop its timers); its pending requests then never run. A cancelled request's timer stays
// until its time comes and then does nothing.
class SystemScheduler : public Scheduler
{
public:
    SystemScheduler();
    ~SystemScheduler() override;

protected:
    void schedule(quint64 id, double delay) override;

private:
    // Lives on the main thread and parents the timers, so that they die with the scheduler.
    std::unique_ptr<QObject> m_timers;
};
