#pragma once

#include <memory>
#include <mutex>

// Where a hook interface keeps the implementation bound at launch. One slot per interface, made
// on first use and never freed: operations and services still running while the process exits
// may ask for their hooks.
//
// Threading: every member may be called from any thread.
template <typename Hooks> class HookSlot
{
public:
    static HookSlot &instance()
    {
        static auto *slot = new HookSlot;
        return *slot;
    }

    void set(std::shared_ptr<Hooks> hooks)
    {
        std::lock_guard lock(m_mutex);
        m_hooks = std::move(hooks);
    }

    // The bound hooks, or null.
    std::shared_ptr<Hooks> get() const
    {
        std::lock_guard lock(m_mutex);
        return m_hooks;
    }

    // The bound hooks, or the interface's own defaults when none are bound.
    std::shared_ptr<Hooks> getOrDefault() const
    {
        if (auto hooks = get())
            return hooks;
        return std::make_shared<Hooks>();
    }

private:
    HookSlot() = default;
    mutable std::mutex m_mutex;
    std::shared_ptr<Hooks> m_hooks;
};
