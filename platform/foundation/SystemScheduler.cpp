#include "SystemScheduler.h"

#include "MainThread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QTimer>

#include <climits>
#include <cmath>

SystemScheduler::SystemScheduler() : m_timers(std::make_unique<QObject>())
{
    auto *app = QCoreApplication::instance();
    Q_ASSERT_X(app, "SystemScheduler", "needs a QCoreApplication");
    // The first user may be a worker thread; timers must still run on the main thread.
    if (app != nullptr && m_timers->thread() != app->thread())
        m_timers->moveToThread(app->thread());
}

SystemScheduler::~SystemScheduler()
{
    if (MainThread::isMainThread() || QCoreApplication::instance() == nullptr)
        m_timers.reset();
    else
        MainThread::run([this] { m_timers.reset(); }, true);
}

void SystemScheduler::schedule(quint64 id, double delay)
{
    QElapsedTimer sinceRequest;
    sinceRequest.start();
    const double delayMs = std::min(delay * 1000.0, double(INT_MAX));
    QObject *parent = m_timers.get();
    auto start = [this, id, delayMs, sinceRequest, parent] {
        const qint64 remaining =
            std::max<qint64>(0, std::llround(delayMs) - sinceRequest.elapsed());
        auto *timer = new QTimer(parent);
        timer->setSingleShot(true);
        // Short delays (a tenth of a second) must keep their order and length.
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, parent, [this, id, timer] {
            timer->deleteLater();
            fire(id);
        });
        timer->start(int(remaining));
    };
    if (MainThread::isMainThread())
        start();
    else
        // Queued to the timers' owner: if the scheduler is destroyed first, the hop is dropped.
        QMetaObject::invokeMethod(parent, std::move(start), Qt::QueuedConnection);
}
