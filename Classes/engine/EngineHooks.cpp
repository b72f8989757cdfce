/*
 * Keeps the bound hooks in a shared slot and passes SQLite errors to them, or to the warning log
 * while none are bound; a report holds its own reference, so rebinding cannot free the hooks
 * during the call.
 */
#include "EngineHooks.h"

#include <QDebug>

#include "platform/foundation/HookSlot.h"

void EngineHooks::setShared(std::shared_ptr<EngineHooks> hooks)
{
    HookSlot<EngineHooks>::instance().set(std::move(hooks));
}

std::shared_ptr<EngineHooks> EngineHooks::shared()
{
    return HookSlot<EngineHooks>::instance().get();
}

void EngineHooks::reportSqliteError(int resultCode, const QString &message)
{
    if (const auto hooks = shared()) {
        hooks->showSqliteError(resultCode, message);
        return;
    }
    qWarning().noquote() << "SQLite error" << resultCode << message;
}
