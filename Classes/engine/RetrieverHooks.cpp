#include "RetrieverHooks.h"

#include <mutex>

namespace {
std::mutex hooksMutex;
std::shared_ptr<RetrieverHooks> boundHooks;
} // namespace

void RetrieverHooks::setShared(std::shared_ptr<RetrieverHooks> hooks)
{
    std::lock_guard lock(hooksMutex);
    boundHooks = std::move(hooks);
}

std::shared_ptr<RetrieverHooks> RetrieverHooks::shared()
{
    std::lock_guard lock(hooksMutex);
    if (!boundHooks)
        return std::make_shared<RetrieverHooks>();
    return boundHooks;
}
