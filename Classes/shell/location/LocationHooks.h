#pragma once

#include "platform/services/PositionSource.h"

#include <QList>

#include <functional>
#include <memory>

// What the location service needs from the subsystems above it: the chat services in the
// registry's order (to ask the built-in one for the users nearby) and the ad manager (to hear
// the position). The application binds the chat services at launch; unbound, there are no
// services and the ad manager hears nothing.
//
// Threading: main thread only.
class LocationHooks
{
public:
    // A plain view of one registered chat service.
    struct ChatServiceEntry
    {
        int serviceId = -1;
        bool isDisabled = false;
        bool isReady = false;
        std::function<void()> getFullRoster;
    };

    virtual ~LocationHooks() = default;

    virtual QList<ChatServiceEntry> chatServices() const { return {}; }
    // Hands a position to the ad manager.
    virtual void updateAdLocation(const GeoPosition &) {}

    static void setShared(std::shared_ptr<LocationHooks> hooks);
    // The bound hooks, else a set that reaches nothing.
    static std::shared_ptr<LocationHooks> shared();
};
