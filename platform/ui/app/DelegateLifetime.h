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

// A delegate that its caller does not retain: the pointer with the delegate's lifetime token,
// answered only while the delegate lives. `Delegate` derives from DelegateLifetime.
template <typename Delegate> class WeakDelegate
{
public:
    void set(Delegate *delegate)
    {
        m_delegate = delegate;
        m_token = delegate ? delegate->lifetimeToken() : std::weak_ptr<void>();
    }
    // Null once the delegate is destroyed.
    Delegate *get() const { return m_token.expired() ? nullptr : m_delegate; }

private:
    Delegate *m_delegate = nullptr;
    std::weak_ptr<void> m_token;
};
