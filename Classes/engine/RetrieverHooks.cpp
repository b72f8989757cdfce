/*
 * Keeps the receive pass's hooks in one shared slot, with a default set until some are bound.
 */
#include "RetrieverHooks.h"

#include "platform/foundation/HookSlot.h"

void RetrieverHooks::setShared(std::shared_ptr<RetrieverHooks> hooks)
{
    HookSlot<RetrieverHooks>::instance().set(std::move(hooks));
}

std::shared_ptr<RetrieverHooks> RetrieverHooks::shared()
{
    return HookSlot<RetrieverHooks>::instance().getOrDefault();
}
