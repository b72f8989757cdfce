#pragma once

#include <memory>

// What the settings store queues when the network comes back, and what the error handler queues
// when the network returns after an outage: the operations live in the subsystems above the
// shell, so they are reached through this interface. The application binds it at launch
// (bindLaunchHooks); unbound, nothing is queued.
//
// Threading: called on the main thread. setShared() and shared() may be called from any thread.
class SettingsOperationHooks
{
public:
    virtual ~SettingsOperationHooks() = default;
    virtual void queueSettingsInitializer() = 0;
    // A send, a receive and a server-side deletion, in that order.
    virtual void queueMessageOperations() = 0;
    // A receive and a send, in that order (the error handler, when the network comes back).
    // Nothing is queued by a binding that does not provide it.
    virtual void queueReceiveAndSend() {}

    static void setShared(std::shared_ptr<SettingsOperationHooks> hooks);
    // The bound hooks; nullptr before the launch bound them.
    static std::shared_ptr<SettingsOperationHooks> shared();
};
