#pragma once

#include <memory>

// Lets work that runs later (on a worker, queued for the main thread, in a reply's callback) see
// that the object it was queued for is gone. The object holds a LifetimeToken as a member; the
// work captures watch() and runs only while the watch has not expired. A copy of the object gets
// a token of its own.
//
//   MainThread::post([this, alive = m_alive.watch()] {
//       if (!alive.expired())
//           apply();
//   });
//
// Threading: watch() and expired() from any thread; expire() and destruction on the owner's.
class LifetimeToken
{
public:
    LifetimeToken() = default;
    LifetimeToken(const LifetimeToken &) {}
    LifetimeToken &operator=(const LifetimeToken &) { return *this; }

    std::weak_ptr<void> watch() const { return m_token; }
    // Ends the lifetime ahead of the destructor, for an owner that tears down in steps.
    void expire() { m_token.reset(); }

private:
    std::shared_ptr<char> m_token = std::make_shared<char>();
};
