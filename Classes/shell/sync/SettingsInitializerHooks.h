#pragma once

#include <QVariantMap>

#include <memory>

// What the settings initialisation needs from the subsystems above the shell: the product
// catalogue lives in the store, so the reply's "products" element is handed up through this
// interface. The application binds it at launch (bindApplicationHooks); unbound, the catalogue is
// left as it is.
//
// Threading: called on the network queue's thread (and on the main thread by the welcome
// screen); implementations take their own locks. setShared() and shared() may be called from
// any thread.
class SettingsInitializerHooks
{
public:
    virtual ~SettingsInitializerHooks() = default;

    // Replaces the catalogue with the products of a settings reply root and stores it. Answers
    // whether the catalogue was replaced (false when the root has no "products").
    virtual bool fillProductCatalogue(const QVariantMap &replyRoot) = 0;

    static void setShared(std::shared_ptr<SettingsInitializerHooks> hooks);
    // The bound hooks; nullptr before the launch bound them.
    static std::shared_ptr<SettingsInitializerHooks> shared();
};
