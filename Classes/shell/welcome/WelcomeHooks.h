#pragma once

#include <QString>

#include <memory>

// What the welcome screen needs from the layers above the shell: whether the push channel can
// deliver the auth token (the application delegate owns the channel) and how the built-in texting
// service writes a typed number (the chat services live in the engine). The application binds it
// at launch (bindLaunchHooks). Unbound, the defaults below answer: pushes enabled, and the number
// as typed, trimmed.
//
// Threading: main thread. setShared() and current() may be called from any thread.
class WelcomeHooks
{
public:
    virtual ~WelcomeHooks() = default;

    // Whether at least one kind of remote notification is enabled: the auth token can come.
    virtual bool remoteNotificationsEnabled() const { return true; }
    // `number` as the built-in texting service writes it.
    virtual QString normalizedPhoneNumber(const QString &number) const { return number.trimmed(); }

    static void setShared(std::shared_ptr<WelcomeHooks> hooks);
    // The bound hooks, or the defaults when none are bound.
    static std::shared_ptr<WelcomeHooks> current();
};
