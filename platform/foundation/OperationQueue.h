#pragma once

#include "Operation.h"

#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QThread;

// A serial operation queue in the manner of the platform's: one worker QThread that runs one
// Operation at a time, higher queue priority first and in the order added within a priority.
// Each queue belongs to the object that creates it; there is no shared instance here.
//
// The worker runs no event loop of its own between operations: anything queued to its thread is
// served only inside an operation's main() (its own event loop), so one operation's queued calls
// can never start inside another's. Objects an operation left to deleteLater() are deleted once
// it has finished.
//
// Threading: every member may be called from any thread except the worker itself (which must not
// wait for its own queue, nor destroy it). waitUntilAllOperationsAreFinished() only blocks: from
// the main thread it is safe while operations post to the main thread without waiting, but an
// operation that waits for the main thread meanwhile would never finish.
class OperationQueue
{
public:
    using OperationPtr = std::shared_ptr<Operation>;
    using Predicate = std::function<bool(const std::vector<OperationPtr> &operations)>;

    explicit OperationQueue(const QString &name = QString());
    OperationQueue(const OperationQueue &) = delete;
    OperationQueue &operator=(const OperationQueue &) = delete;
    // Cancels everything, lets the running operation return, and stops the worker thread.
    ~OperationQueue();

    QString name() const;
    // Also names the worker thread's object; call it from the thread that made the queue.
    void setName(const QString &name);
    QThread *thread() const;

    // A null operation, or one already added to a queue, is refused with a warning.
    void addOperation(OperationPtr operation);
    // Adds `operation` only when `accept` answers true for the current operations (as
    // operations() lists them). Both happen under the queue's lock, so no other add slips in
    // between; `accept` must not call the queue. Answers whether the operation was added.
    bool addOperationIf(const Predicate &accept, OperationPtr operation);

    // The running operation, then the waiting ones in the order added. A snapshot.
    std::vector<OperationPtr> operations() const;
    int operationCount() const;

    // Cancels the running operation and every waiting one; the waiting ones leave the queue at
    // once and never run main() (their completion callbacks still run on the worker).
    void cancelAllOperations();
    // Blocks until no operation is left and every completion callback has run. Never returns
    // while the queue is suspended with operations waiting.
    void waitUntilAllOperationsAreFinished();

    // A suspended queue starts no operation; the running one goes on.
    void setSuspended(bool suspended);
    bool isSuspended() const;

private:
    bool addLocked(const OperationPtr &operation);
    std::vector<OperationPtr> operationsLocked() const;
    // Moves every waiting operation to m_dropped and marks all of them and the running one
    // cancelled; answers them so that their cancel() runs outside the lock.
    std::vector<OperationPtr> cancelAllLocked();
    static void wake(const std::vector<OperationPtr> &cancelled);
    OperationPtr takeNextLocked();
    void workerLoop();

    mutable std::mutex m_mutex;
    // Wakes the worker: work to do, or stop.
    std::condition_variable m_workChanged;
    // Wakes waitUntilAllOperationsAreFinished().
    std::condition_variable m_idle;
    QString m_name;
    std::deque<OperationPtr> m_waiting;
    OperationPtr m_running;
    // Cancelled before they ran; the worker finishes them (their completion callbacks).
    std::vector<OperationPtr> m_dropped;
    // True while the worker runs an operation or finishes dropped ones.
    bool m_busy = false;
    bool m_suspended = false;
    bool m_stopping = false;
    std::unique_ptr<QThread> m_thread;
};
