#include "BackgroundWorker.h"

#include "MainThread.h"
#include "OperationQueue.h"

namespace {

// One job as an operation of the queue under the worker.
class JobOperation : public Operation
{
public:
    explicit JobOperation(std::function<void()> job) : m_job(std::move(job)) {}

    void main() override
    {
        if (!isCancelled())
            m_job();
        // What the job captured goes on the worker, not on whichever thread drops the last
        // reference to the operation.
        m_job = nullptr;
    }

private:
    std::function<void()> m_job;
};

} // namespace

BackgroundWorker::BackgroundWorker(QString name) : m_name(std::move(name))
{}

BackgroundWorker::~BackgroundWorker()
{
    std::unique_ptr<OperationQueue> queue;
    {
        std::lock_guard lock(m_mutex);
        queue = std::move(m_queue);
    }
    if (queue)
        queue->waitUntilAllOperationsAreFinished();
}

void BackgroundWorker::run(std::function<void()> job)
{
    OperationQueue *queue = nullptr;
    {
        std::lock_guard lock(m_mutex);
        if (!m_queue)
            m_queue = std::make_unique<OperationQueue>(m_name);
        queue = m_queue.get();
    }
    queue->addOperation(std::make_shared<JobOperation>(std::move(job)));
}

OperationQueue *BackgroundWorker::existingQueue() const
{
    std::lock_guard lock(m_mutex);
    return m_queue.get();
}

void BackgroundWorker::cancelWaiting()
{
    OperationQueue *queue = existingQueue();
    if (!queue)
        return;
    // The running job is marked too, but a job is plain code that does not look at the mark.
    queue->cancelAllOperations();
}

void BackgroundWorker::waitUntilIdle()
{
    if (OperationQueue *queue = existingQueue())
        queue->waitUntilAllOperationsAreFinished();
}

bool BackgroundWorker::isIdle() const
{
    OperationQueue *queue = existingQueue();
    return !queue || queue->operationCount() == 0;
}

void BackgroundWorker::deliverWhileAlive(std::weak_ptr<void> owner, std::function<void()> work)
{
    MainThread::post([owner = std::move(owner), work = std::move(work)] {
        if (!owner.expired())
            work();
    });
}

NewestWork::NewestWork(QString name) : m_worker(std::move(name))
{}

NewestWork::~NewestWork()
{
    // A running job sees it is no longer current and may stop early; the worker then waits for it.
    m_generation->fetch_add(1);
}

void NewestWork::supersede()
{
    m_delivered = m_generation->fetch_add(1) + 1;
}

bool NewestWork::isPending() const
{
    return m_delivered != m_generation->load();
}
