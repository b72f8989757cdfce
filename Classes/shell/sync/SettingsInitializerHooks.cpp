#include "SettingsInitializerHooks.h"

#include <mutex>

namespace {

struct Slot
{
    std::mutex mutex;
    std::shared_ptr<SettingsInitializerHooks> hooks;
};

// Never freed: an operation still running at exit may ask for the hooks.
Slot &slot()
{
    static auto *bound = new Slot;
    return *bound;
}

} // namespace

void SettingsInitializerHooks::setShared(std::shared_ptr<SettingsInitializerHooks> hooks)
{
    std::lock_guard lock(slot().mutex);
    slot().hooks = std::move(hooks);
}

std::shared_ptr<SettingsInitializerHooks> SettingsInitializerHooks::shared()
{
    std::lock_guard lock(slot().mutex);
    return slot().hooks;
}
