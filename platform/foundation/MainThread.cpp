/*
 * Hands work to the thread that owns the QCoreApplication, through that thread's event loop.
 */
#include "MainThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

bool MainThread::isMainThread()
{
    auto *app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

void MainThread::post(std::function<void()> work)
{
    auto *app = QCoreApplication::instance();
    Q_ASSERT_X(app, "MainThread::post", "needs a QCoreApplication");
    if (app == nullptr)
        return;
    QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

void MainThread::run(std::function<void()> work, bool waitUntilDone)
{
    // Without waiting, work is queued even when the caller is on the main thread, so it never runs
    // inside this call.
    if (!waitUntilDone) {
        post(std::move(work));
        return;
    }
    if (isMainThread()) {
        work();
        return;
    }
    auto *app = QCoreApplication::instance();
    Q_ASSERT_X(app, "MainThread::run", "needs a QCoreApplication");
    // Where asserts are compiled out, work is dropped if there is no application.
    if (app == nullptr)
        return;
    QMetaObject::invokeMethod(app, std::move(work), Qt::BlockingQueuedConnection);
}
