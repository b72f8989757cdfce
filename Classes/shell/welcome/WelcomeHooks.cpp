/*
 * Keeps the welcome screen's hooks in one shared slot, which answers with the defaults while
 * unbound.
 */
#include "WelcomeHooks.h"

#include "platform/foundation/HookSlot.h"

void WelcomeHooks::setShared(std::shared_ptr<WelcomeHooks> hooks)
{
    HookSlot<WelcomeHooks>::instance().set(std::move(hooks));
}

std::shared_ptr<WelcomeHooks> WelcomeHooks::current()
{
    return HookSlot<WelcomeHooks>::instance().getOrDefault();
}
