#include "LocationHooks.h"

#include <mutex>

namespace {

std::mutex hooksMutex;

// Never freed, like the location manager that calls through it.
std::shared_ptr<LocationHooks> &boundHooks()
{
    static auto *hooks = new std::shared_ptr<LocationHooks>;
    return *hooks;
}

} // namespace

void LocationHooks::setShared(std::shared_ptr<LocationHooks> hooks)
{
    std::lock_guard lock(hooksMutex);
    boundHooks() = std::move(hooks);
}

std::shared_ptr<LocationHooks> LocationHooks::shared()
{
    std::lock_guard lock(hooksMutex);
    if (!boundHooks())
        boundHooks() = std::make_shared<LocationHooks>();
    return boundHooks();
}
