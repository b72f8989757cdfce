/*
 * Binds and hands out the shared hooks through the one HookSlot that both functions use.
 */
#include "LocationHooks.h"

#include "platform/foundation/HookSlot.h"

void LocationHooks::setShared(std::shared_ptr<LocationHooks> hooks)
{
    HookSlot<LocationHooks>::instance().set(std::move(hooks));
}

std::shared_ptr<LocationHooks> LocationHooks::shared()
{
    return HookSlot<LocationHooks>::instance().getOrDefault();
}
