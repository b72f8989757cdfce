#pragma once

#include "platform/foundation/LifetimeToken.h"

#include <memory>

// Base of delegate protocols that their callers do not retain: a caller keeps lifetimeToken()
// beside the raw pointer and calls the delegate only while the token has not expired, so a
// delegate destroyed first is simply no longer told anything.
class DelegateLifetime
{
public:
    virtual ~DelegateLifetime() = default;
    std::weak_ptr<void> lifetimeToken() const { return m_token.watch(); }

private:
    LifetimeToken m_token;
};
