/*
 * Delivers named notifications to registered handlers. A post copies the matching observers under
 * the mutex and calls them after releasing it, so a handler may add or remove observers or post
 * again. Copies share each observer's alive flag, which lets a removal reach a post already under
 * way.
 */
#include "NotificationCenter.h"

#include "MainThread.h"

NotificationCenter &NotificationCenter::defaultCenter()
{
    // Never deleted, so the center stays usable while other static objects are destroyed at exit.
    static auto *center = new NotificationCenter;
    return *center;
}

void NotificationCenter::addObserver(const void *owner, const QString &name, Handler handler,
                                     const void *sender)
{
    std::lock_guard lock(m_mutex);
    m_observers.push_back(
        {owner, name, sender, std::move(handler), std::make_shared<std::atomic<bool>>(true)});
}

void NotificationCenter::removeObserver(const void *owner)
{
    std::lock_guard lock(m_mutex);
    std::erase_if(m_observers, [owner](const Observer &o) {
        if (o.owner != owner)
            return false;
        // Erasing alone would not stop a post that already holds a copy of this observer.
        o.alive->store(false);
        return true;
    });
}

void NotificationCenter::removeObserver(const void *owner, const QString &name)
{
    std::lock_guard lock(m_mutex);
    std::erase_if(m_observers, [&](const Observer &o) {
        if (o.owner != owner || o.name != name)
            return false;
        o.alive->store(false);
        return true;
    });
}

void NotificationCenter::post(const QString &name, const void *object, const QVariantMap &userInfo)
{
    std::vector<Observer> matching;
    {
        std::lock_guard lock(m_mutex);
        for (const Observer &o : m_observers) {
            // Handlers run in the order they were added, and an observer added during the post
            // waits for the next one.
            if (o.name == name && (o.sender == nullptr || o.sender == object))
                matching.push_back(o);
        }
    }
    const Notification notification{name, object, userInfo};
    for (const Observer &o : matching) {
        if (o.alive->load())
            o.handler(notification);
    }
}

void NotificationCenter::postOnMainThread(const QString &name, const void *object,
                                          const QVariantMap &userInfo, bool waitUntilDone)
{
    // The lambda holds its own name and userInfo because a queued call outlives the caller's
    // references; object stays a bare pointer that keeps nothing alive.
    MainThread::run([this, name, object, userInfo] { post(name, object, userInfo); },
                    waitUntilDone);
}

int NotificationCenter::observerCount() const
{
    std::lock_guard lock(m_mutex);
    return int(m_observers.size());
}
