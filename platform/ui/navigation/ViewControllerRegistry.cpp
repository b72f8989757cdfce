/*
 * Keeps one shared table from class name and initialiser pairs to factories, and builds screens
 * from it. One mutex guards registration, lookup and the copying of a factory, while the factory
 * itself runs unlocked. A pair must be registered before create can build its screen.
 */
#include "ViewControllerRegistry.h"

#include <QDebug>

ViewControllerRegistry &ViewControllerRegistry::sharedInstance()
{
    // Allocated once and never deleted, so it stays usable while other static objects are
    // destroyed at exit.
    static auto *registry = new ViewControllerRegistry;
    return *registry;
}

void ViewControllerRegistry::resetForTesting()
{
    ViewControllerRegistry &registry = sharedInstance();
    std::lock_guard guard(registry.m_mutex);
    registry.m_factories.clear();
}

void ViewControllerRegistry::registerClass(const QString &className, const QString &initializer,
                                           Factory factory)
{
    std::lock_guard guard(m_mutex);
    // A second registration under the same pair replaces the earlier factory.
    m_factories[{className, initializer}] = std::move(factory);
}

bool ViewControllerRegistry::contains(const QString &className, const QString &initializer) const
{
    std::lock_guard guard(m_mutex);
    return m_factories.count({className, initializer}) > 0;
}

ViewController *ViewControllerRegistry::create(const QString &className, const QString &initializer,
                                               const QString &argument,
                                               const QVariantMap &query) const
{
    Factory factory;
    {
        std::lock_guard guard(m_mutex);
        const auto it = m_factories.find({className, initializer});
        if (it == m_factories.end()) {
            qWarning() << "ViewControllerRegistry: refused unknown screen class" << className
                       << initializer;
            return nullptr;
        }
        // The copy stays callable even if another thread replaces or clears the entry once the
        // lock is released.
        factory = it->second;
    }
    // The factory runs outside the lock: a screen's constructor may register further classes.
    return factory(argument, query);
}
