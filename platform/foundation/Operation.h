#pragma once

#include <atomic>
#include <functional>
#include <mutex>

class QThread;

// One unit of background work for an OperationQueue. A subclass implements main(), which runs at
// most once, on the queue's worker thread; long work checks isCancelled() and returns early.
// main() may turn a QEventLoop and use thread-bound Qt objects (QNetworkAccessManager): the
// worker thread has an event dispatcher.
//
// Threading: cancel() comes from any thread at any time, also while main() runs. A subclass whose
// main() waits (an event loop, a condition) overrides cancel() to wake it and calls
// Operation::cancel() first. State queries are atomic. Operations are held by std::shared_ptr;
// the queue keeps an operation alive until it has finished. An operation joins one queue, once.
class Operation
{
public:
    // The platform's queue priorities; the queue starts higher ones first.
    enum class QueuePriority { VeryLow = -8, Low = -4, Normal = 0, High = 4, VeryHigh = 8 };

    Operation() = default;
    Operation(const Operation &) = delete;
    Operation &operator=(const Operation &) = delete;
    virtual ~Operation() = default;

    virtual void main() = 0;

    // Marks the operation cancelled. A waiting one never runs main(); a running one is expected
    // to notice and return.
    virtual void cancel();
    bool isCancelled() const { return m_cancelled.load(); }
    // True while main() runs.
    bool isExecuting() const { return m_executing.load(); }
    // True once main() returned, or once the queue dropped the operation unrun after a cancel.
    bool isFinished() const { return m_finished.load(); }

    QueuePriority queuePriority() const { return m_priority.load(); }
    // Counts while the operation waits: the queue reads it when it picks the next operation.
    void setQueuePriority(QueuePriority priority) { m_priority.store(priority); }

    // Runs once, on the queue's thread, right after the operation finished (whether main() ran
    // or not). Set it before adding the operation.
    void setCompletionCallback(std::function<void()> callback);

    // The worker thread of the queue the operation was added to; null before that. main() runs
    // on it, so this is where thread-bound objects for main() belong.
    QThread *queueThread() const { return m_queueThread.load(); }

private:
    friend class OperationQueue;

    // The queue's side, on its worker thread: runs main() unless cancelled, then finishes.
    void run();
    void finish();

    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_executing{false};
    std::atomic<bool> m_finished{false};
    // Set once by the queue that accepts the operation.
    std::atomic<bool> m_enqueued{false};
    std::atomic<QueuePriority> m_priority{QueuePriority::Normal};
    std::atomic<QThread *> m_queueThread{nullptr};
    std::mutex m_completionMutex;
    std::function<void()> m_completion;
};
