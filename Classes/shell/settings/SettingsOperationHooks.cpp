/*
 * Keeps the bound hooks in one HookSlot instance that both static functions go through.
 */
#include "SettingsOperationHooks.h"

#include "platform/foundation/HookSlot.h"

void SettingsOperationHooks::setShared(std::shared_ptr<SettingsOperationHooks> hooks)
{
    // Moving the by-value argument avoids another reference count change.
    HookSlot<SettingsOperationHooks>::instance().set(std::move(hooks));
}

std::shared_ptr<SettingsOperationHooks> SettingsOperationHooks::shared()
{
    return HookSlot<SettingsOperationHooks>::instance().get();
}
