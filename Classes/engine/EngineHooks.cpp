#include "EngineHooks.h"

#include <QDebug>

#include <mutex>

namespace {

std::mutex &hooksMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<EngineHooks> &hooksSlot()
{
    static std::shared_ptr<EngineHooks> hooks;
    return hooks;
}

} // namespace

void EngineHooks::setShared(std::shared_ptr<EngineHooks> hooks)
{
    std::lock_guard lock(hooksMutex());
    hooksSlot() = std::move(hooks);
}

std::shared_ptr<EngineHooks> EngineHooks::shared()
{
    std::lock_guard lock(hooksMutex());
    return hooksSlot();
}

void EngineHooks::reportSqliteError(int resultCode, const QString &message)
{
    if (const auto hooks = shared()) {
        hooks->showSqliteError(resultCode, message);
        return;
    }
    qWarning().noquote() << "SQLite error" << resultCode << message;
}
