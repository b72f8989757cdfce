#include "OperationQueue.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEvent>
#include <QThread>

#include <algorithm>

OperationQueue::OperationQueue(const QString &name) : m_name(name)
{
    m_thread.reset(QThread::create([this] { workerLoop(); }));
    m_thread->setObjectName(name);
    m_thread->start();
}

OperationQueue::~OperationQueue()
{
    Q_ASSERT_X(QThread::currentThread() != m_thread.get(), "OperationQueue",
               "a queue cannot be destroyed by its own operation");
    std::vector<OperationPtr> cancelled;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        cancelled = cancelAllLocked();
    }
    wake(cancelled);
    m_workChanged.notify_all();
    m_thread->wait();
}

QString OperationQueue::name() const
{
    std::lock_guard lock(m_mutex);
    return m_name;
}

void OperationQueue::setName(const QString &name)
{
    {
        std::lock_guard lock(m_mutex);
        m_name = name;
    }
    m_thread->setObjectName(name);
}

QThread *OperationQueue::thread() const
{
    return m_thread.get();
}

bool OperationQueue::addLocked(const OperationPtr &operation)
{
    if (!operation) {
        qWarning() << "OperationQueue" << m_name << "refused a null operation";
        return false;
    }
    if (m_stopping)
        return false;
    if (operation->m_enqueued.exchange(true)) {
        qWarning() << "OperationQueue" << m_name << "refused an operation added before";
        return false;
    }
    operation->m_queueThread.store(m_thread.get());
    m_waiting.push_back(operation);
    return true;
}

void OperationQueue::addOperation(OperationPtr operation)
{
    bool added = false;
    {
        std::lock_guard lock(m_mutex);
        added = addLocked(operation);
    }
    if (added)
        m_workChanged.notify_all();
}

bool OperationQueue::addOperationIf(const Predicate &accept, OperationPtr operation)
{
    bool added = false;
    {
        std::lock_guard lock(m_mutex);
        // The predicate is asked only about an operation the queue could take.
        const bool acceptable = operation && !m_stopping && !operation->m_enqueued.load();
        if (acceptable && !accept(operationsLocked()))
            return false;
        added = addLocked(operation);
    }
    if (added)
        m_workChanged.notify_all();
    return added;
}

std::vector<OperationQueue::OperationPtr> OperationQueue::operationsLocked() const
{
    std::vector<OperationPtr> all;
    all.reserve(m_waiting.size() + 1);
    if (m_running)
        all.push_back(m_running);
    all.insert(all.end(), m_waiting.begin(), m_waiting.end());
    return all;
}

std::vector<OperationQueue::OperationPtr> OperationQueue::operations() const
{
    std::lock_guard lock(m_mutex);
    return operationsLocked();
}

int OperationQueue::operationCount() const
{
    std::lock_guard lock(m_mutex);
    return int(m_waiting.size()) + (m_running ? 1 : 0);
}

std::vector<OperationQueue::OperationPtr> OperationQueue::cancelAllLocked()
{
    std::vector<OperationPtr> cancelled = operationsLocked();
    // The flag is set under the lock so that the worker never finishes a dropped operation, or
    // starts a waiting one, that does not yet read as cancelled.
    for (const OperationPtr &operation : cancelled)
        operation->m_cancelled.store(true);
    m_dropped.insert(m_dropped.end(), m_waiting.begin(), m_waiting.end());
    m_waiting.clear();
    return cancelled;
}

void OperationQueue::wake(const std::vector<OperationPtr> &cancelled)
{
    // Subclasses wake their waiting main() here; that code must not run under the queue's lock.
    for (const OperationPtr &operation : cancelled)
        operation->cancel();
}

void OperationQueue::cancelAllOperations()
{
    std::vector<OperationPtr> cancelled;
    {
        std::lock_guard lock(m_mutex);
        cancelled = cancelAllLocked();
    }
    wake(cancelled);
    m_workChanged.notify_all();
}

void OperationQueue::waitUntilAllOperationsAreFinished()
{
    if (QThread::currentThread() == m_thread.get()) {
        // Waiting for itself would never end.
        qWarning() << "OperationQueue" << name() << "cannot wait for itself from its own thread";
        Q_ASSERT(false);
        return;
    }
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_waiting.empty() && m_dropped.empty() && !m_busy; });
}

void OperationQueue::setSuspended(bool suspended)
{
    {
        std::lock_guard lock(m_mutex);
        m_suspended = suspended;
    }
    m_workChanged.notify_all();
}

bool OperationQueue::isSuspended() const
{
    std::lock_guard lock(m_mutex);
    return m_suspended;
}

OperationQueue::OperationPtr OperationQueue::takeNextLocked()
{
    if (m_waiting.empty())
        return nullptr;
    // The first of the highest priority: stable, so the order added holds within a priority.
    auto next = std::max_element(m_waiting.begin(), m_waiting.end(),
                                 [](const OperationPtr &a, const OperationPtr &b) {
                                     return a->queuePriority() < b->queuePriority();
                                 });
    OperationPtr operation = *next;
    m_waiting.erase(next);
    return operation;
}

void OperationQueue::workerLoop()
{
    for (;;) {
        std::vector<OperationPtr> dropped;
        OperationPtr next;
        {
            std::unique_lock lock(m_mutex);
            m_workChanged.wait(lock, [this] {
                return m_stopping || !m_dropped.empty() || (!m_suspended && !m_waiting.empty());
            });
            dropped.swap(m_dropped);
            if (dropped.empty() && (!m_suspended || m_stopping))
                next = takeNextLocked();
            if (dropped.empty() && !next) {
                // Only a stopping queue gets here: stopping drops every waiting operation.
                break;
            }
            m_running = next;
            m_busy = true;
        }

        for (const OperationPtr &operation : dropped)
            operation->finish();
        if (next)
            next->run();
        // Whatever the operation left to deleteLater() goes now, not inside the next one's loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        {
            std::lock_guard lock(m_mutex);
            m_running.reset();
        }
        // The last references go outside the lock (a destructor may reach the queue), but before
        // a drain returns.
        dropped.clear();
        next.reset();
        {
            std::lock_guard lock(m_mutex);
            m_busy = false;
        }
        m_idle.notify_all();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_idle.notify_all();
}
