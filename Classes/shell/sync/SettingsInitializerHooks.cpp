#include "SettingsInitializerHooks.h"

#include "platform/foundation/HookSlot.h"

void SettingsInitializerHooks::setShared(std::shared_ptr<SettingsInitializerHooks> hooks)
{
    HookSlot<SettingsInitializerHooks>::instance().set(std::move(hooks));
}

std::shared_ptr<SettingsInitializerHooks> SettingsInitializerHooks::shared()
{
    return HookSlot<SettingsInitializerHooks>::instance().get();
}
