/*
 * Holds the bound hooks in one process-wide shared pointer behind a mutex, and routes the static
 * shortcuts through it. Each shortcut takes its own reference from shared(), so the lock is
 * released before the virtual call and the hooks stay alive until it returns, even if setShared()
 * replaces them meanwhile.
 */
#include "ChatServiceHooks.h"

#include <mutex>

namespace {

std::mutex &hooksMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<ChatServiceHooks> &hooksSlot()
{
    static std::shared_ptr<ChatServiceHooks> hooks;
    return hooks;
}

} // namespace

void ChatServiceHooks::setShared(std::shared_ptr<ChatServiceHooks> hooks)
{
    std::lock_guard lock(hooksMutex());
    hooksSlot() = std::move(hooks);
}

std::shared_ptr<ChatServiceHooks> ChatServiceHooks::shared()
{
    std::lock_guard lock(hooksMutex());
    return hooksSlot();
}

std::shared_ptr<ChatService> ChatServiceHooks::serviceById(int serviceId)
{
    const auto hooks = shared();
    return hooks ? hooks->chatServiceByServiceId(serviceId) : nullptr;
}

int ChatServiceHooks::idOf(const ChatService &service)
{
    const auto hooks = shared();
    return hooks ? hooks->serviceId(service) : 0;
}

QString ChatServiceHooks::nameOf(const ChatService &service)
{
    const auto hooks = shared();
    return hooks ? hooks->name(service) : QString();
}

QString ChatServiceHooks::normalize(const ChatService *service, const QString &number)
{
    const auto hooks = shared();
    // A null service is answered like unbound hooks, and must be caught before the dereference
    // below.
    if (!hooks || !service)
        return number;
    return hooks->normalizedPhoneNumber(*service, number);
}
