#pragma once

#include "ApiRequestOwner.h"

#include "platform/foundation/Operation.h"
#include "platform/foundation/OperationQueue.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QEventLoop;
class URLRequest;

// The base of every server operation. All of them run one at a time, in the order added, on one
// shared serial queue whose thread sends their requests and receives the answers.
//
// A subclass provides a factory that answers a std::shared_ptr (the queue holds operations by
// shared pointer), main(), the request callbacks, and usually the count rule: it overrides
// addToQueue(bool) with addToQueueCountingKind<ItsClass>(force) and brings the other overload
// back with `using NetworkOperation::addToQueue;`.
//
// The body follows one pattern: check the preconditions, then performRequest() with a function
// that makes the request (the operation as its delegate), adds its parameters and sends it. Each
// request callback does the subclass's work, calls releaseRequest() and
// setShouldKeepRunning(false). Whatever reaches the screens is posted to the main thread without
// waiting (MainThread::post): the queue's thread never waits for the main thread.
//
// Threading: addToQueue(), cancel() and setShouldKeepRunning() may be called from any thread;
// performRequest(), runWhileShouldKeepRunning(), request() and releaseRequest() belong to the
// queue's thread, inside main().
class NetworkOperation : public Operation, public std::enable_shared_from_this<NetworkOperation>
{
public:
    // The most operations of one kind, the running one included, that the queue holds.
    static constexpr int kMaxOperationsOfAKind = 2;
    // The pump wakes at least this often to look at its flags again.
    static constexpr std::chrono::milliseconds kRunLoopSlice{10000};

    NetworkOperation() = default;
    ~NetworkOperation() override;

    // The shared serial queue, made on first use and kept for the life of the process.
    static OperationQueue &queue();
    // Cancels and drains the shared queue, then drops it; the next queue() makes a new one
    // (tests). No other thread may use the queue meanwhile.
    static void resetQueueForTesting();

    // addToQueue(false): the form every caller uses.
    bool addToQueue() { return addToQueue(false); }
    // Adds the operation to the shared queue and answers whether it was added. Unless forced, an
    // operation is refused while the network is not reachable: it is dropped, not kept for
    // later. Subclasses apply their count rule here.
    virtual bool addToQueue(bool force);

    // True while the operation waits for its request; cleared by the request callbacks.
    bool shouldKeepRunning() const { return m_shouldKeepRunning.load(); }
    // Clearing the flag ends the pump at once, from any thread.
    void setShouldKeepRunning(bool keepRunning);

    // Turns the current thread's event loop in slices of kRunLoopSlice until the operation is
    // cancelled or shouldKeepRunning() is false; either one ends it promptly. A cancelled
    // operation's request still in flight is then aborted here, on its own thread, so its
    // callbacks (requestDidCancelLoad) run before this returns and never after main() ended.
    void runWhileShouldKeepRunning();

    // Marks the operation cancelled and wakes its pump, which then aborts the request in flight.
    void cancel() override;

    // The lock on the operation: the body runs under it, and callbacks may take it again.
    std::recursive_mutex &operationLock() const { return m_operationLock; }

protected:
    // Makes, sends and returns the operation's request; null when there is nothing to wait for.
    using RequestStarter = std::function<std::unique_ptr<URLRequest>()>;

    // Under the operation's lock: sets shouldKeepRunning, lets `start` make and send the request
    // (with the operation as its delegate), keeps the request and runs the pump until a
    // callback or a cancellation ends it. The request is destroyed before this returns.
    void performRequest(const RequestStarter &start);

    // The request in flight; null before performRequest() and after releaseRequest().
    URLRequest *request() const { return m_request; }
    // Holds every request the operation sends; operations that send several at once (the
    // sender's pass) send them through it. It is empty again when main() returns.
    ApiRequestOwner &requestOwner() { return m_requestOwner; }
    // Lets go of the request. Safe inside the request's own callbacks: the object itself goes
    // once the callback has returned.
    void releaseRequest();

    // Adds the operation when `accept` answers true for the queue's current operations (the
    // running one, then the waiting ones); checking and adding are one step under the queue's
    // lock, so two threads cannot both slip past the rule. Refused while offline unless forced.
    bool addToQueueIf(bool force, const OperationQueue::Predicate &accept);

    // The count rule: refused when kMaxOperationsOfAKind operations of class Kind, or of a class
    // derived from it, are already queued or running.
    template <typename Kind> bool addToQueueCountingKind(bool force)
    {
        return addToQueueIf(force, [](const std::vector<OperationQueue::OperationPtr> &ops) {
            return countOfKind<Kind>(ops) < kMaxOperationsOfAKind;
        });
    }

    template <typename Kind>
    static int countOfKind(const std::vector<OperationQueue::OperationPtr> &operations)
    {
        int count = 0;
        for (const OperationQueue::OperationPtr &operation : operations) {
            if (dynamic_cast<const Kind *>(operation.get()))
                ++count;
        }
        return count;
    }

private:
    static bool networkIsReachable();
    // Quits the pump's current slice, from any thread.
    void wakePump();
    // Destroys the released requests; only outside their callbacks.
    void destroyReleasedRequests();

    mutable std::recursive_mutex m_operationLock;
    std::atomic<bool> m_shouldKeepRunning{false};

    // Guards m_pump: cancel() and setShouldKeepRunning() reach the loop from other threads.
    std::mutex m_pumpMutex;
    QEventLoop *m_pump = nullptr;

    // Only on the queue's thread. The owner holds the request; m_request names the one
    // performRequest() waits for.
    ApiRequestOwner m_requestOwner;
    URLRequest *m_request = nullptr;
};
