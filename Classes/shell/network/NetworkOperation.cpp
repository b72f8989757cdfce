#include "NetworkOperation.h"

#include "Classes/shell/settings/Settings.h"
#include "platform/foundation/Reachability.h"
#include "platform/net/URLRequest.h"

#include <QDebug>
#include <QEventLoop>
#include <QMetaObject>
#include <QThread>
#include <QTimer>

namespace {

struct SharedQueue
{
    std::mutex mutex;
    std::unique_ptr<OperationQueue> queue;
};

SharedQueue &sharedQueue()
{
    // Never destroyed: the queue's thread must not be stopped during static destruction, after
    // the application object is gone.
    static auto *shared = new SharedQueue;
    return *shared;
}

} // namespace

NetworkOperation::~NetworkOperation() = default;

OperationQueue &NetworkOperation::queue()
{
    SharedQueue &shared = sharedQueue();
    std::lock_guard lock(shared.mutex);
    if (!shared.queue)
        shared.queue = std::make_unique<OperationQueue>(QStringLiteral("NetworkOperation"));
    return *shared.queue;
}

void NetworkOperation::resetQueueForTesting()
{
    std::unique_ptr<OperationQueue> old;
    {
        SharedQueue &shared = sharedQueue();
        std::lock_guard lock(shared.mutex);
        old = std::move(shared.queue);
    }
    if (!old)
        return;
    old->cancelAllOperations();
    old->waitUntilAllOperationsAreFinished();
}

bool NetworkOperation::networkIsReachable()
{
    const std::shared_ptr<Reachability> reachability = Settings::sharedInstance().reachability();
    if (!reachability)
        return false;
    const Reachability::NetworkStatus status = reachability->currentReachabilityStatus();
    return status == Reachability::ReachableViaWiFi || status == Reachability::ReachableViaWWAN;
}

bool NetworkOperation::addToQueue(bool force)
{
    return addToQueueIf(force,
                        [](const std::vector<OperationQueue::OperationPtr> &) { return true; });
}

bool NetworkOperation::addToQueueIf(bool force, const OperationQueue::Predicate &accept)
{
    if (!force && !networkIsReachable())
        return false;
    std::shared_ptr<NetworkOperation> self = weak_from_this().lock();
    if (!self) {
        qWarning() << "NetworkOperation: only an operation held by a shared pointer can be queued";
        return false;
    }
    return queue().addOperationIf(accept, std::move(self));
}

void NetworkOperation::setShouldKeepRunning(bool keepRunning)
{
    m_shouldKeepRunning.store(keepRunning);
    if (!keepRunning)
        wakePump();
}

void NetworkOperation::cancel()
{
    Operation::cancel();
    wakePump();
}

void NetworkOperation::wakePump()
{
    std::lock_guard lock(m_pumpMutex);
    if (!m_pump)
        return;
    if (m_pump->thread() == QThread::currentThread())
        m_pump->quit();
    else
        QMetaObject::invokeMethod(m_pump, &QEventLoop::quit, Qt::QueuedConnection);
}

void NetworkOperation::runWhileShouldKeepRunning()
{
    QEventLoop loop;
    // Published before the flags are read: a cancel() or a cleared flag either finds the loop
    // to wake or is seen by the test below.
    {
        std::lock_guard lock(m_pumpMutex);
        m_pump = &loop;
    }
    while (!isCancelled() && shouldKeepRunning()) {
        QTimer slice;
        slice.setSingleShot(true);
        QObject::connect(&slice, &QTimer::timeout, &loop, &QEventLoop::quit);
        slice.start(kRunLoopSlice);
        loop.exec();
        destroyReleasedRequests();
    }
    {
        std::lock_guard lock(m_pumpMutex);
        m_pump = nullptr;
    }

    // A cancelled operation stops waiting for its request; the request must not outlive the
    // wait, or its answer would reach an operation that has ended.
    if (isCancelled() && m_request && m_requestOwner.holds(m_request) && m_request->isLoading())
        m_request->cancel();
    destroyReleasedRequests();
}

void NetworkOperation::performRequest(const RequestStarter &start)
{
    std::lock_guard lock(m_operationLock);
    setShouldKeepRunning(true);
    // A request that fails at once has already been answered (and released) inside start().
    m_request = m_requestOwner.hold(start());
    if (!m_request)
        m_shouldKeepRunning.store(false); // no answer will ever come to clear it
    runWhileShouldKeepRunning();
    releaseRequest();
    destroyReleasedRequests();
}

void NetworkOperation::releaseRequest()
{
    if (!m_request)
        return;
    m_requestOwner.release(m_request);
    m_request = nullptr;
}

void NetworkOperation::destroyReleasedRequests()
{
    m_requestOwner.collectFinished();
}
