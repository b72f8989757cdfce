/*
 * Carries an operation from its cancel check through main() to its completion callback.
 */
#include "Operation.h"

void Operation::cancel()
{
    m_cancelled.store(true);
}

void Operation::setCompletionCallback(std::function<void()> callback)
{
    std::lock_guard lock(m_completionMutex);
    m_completion = std::move(callback);
}

void Operation::run()
{
    if (!isCancelled()) {
        m_executing.store(true);
        main();
        m_executing.store(false);
    }
    finish();
}

void Operation::finish()
{
    std::function<void()> completion;
    {
        std::lock_guard lock(m_completionMutex);
        // Moving the callback out lets it run without the lock and frees its captures once
        // finish() returns.
        completion = std::move(m_completion);
        m_completion = nullptr;
    }
    m_finished.store(true);
    if (completion)
        completion();
}
