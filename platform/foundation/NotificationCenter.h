#pragma once

#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// A posted notification: its name, the object that posted it (nullptr for none) and its user info.
struct Notification
{
    QString name;
    const void *object = nullptr;
    QVariantMap userInfo;
};

// Name-based broadcast between objects that do not know each other. Observers are keyed by an
// owner pointer so that an object removes all of its observations with one call, usually from
// its destructor. Handlers run on the thread that posts; use postOnMainThread to reach screens.
class NotificationCenter
{
public:
    using Handler = std::function<void(const Notification &)>;

    static NotificationCenter &defaultCenter();

    // Observes `name`; with a non-null `sender`, only posts from that object.
    void addObserver(const void *owner, const QString &name, Handler handler,
                     const void *sender = nullptr);
    void removeObserver(const void *owner);
    void removeObserver(const void *owner, const QString &name);

    void post(const QString &name, const void *object = nullptr, const QVariantMap &userInfo = {});
    // Posts on the main thread. Waiting from the main thread posts directly.
    void postOnMainThread(const QString &name, const void *object, const QVariantMap &userInfo,
                          bool waitUntilDone);

    int observerCount() const;

private:
    struct Observer
    {
        const void *owner;
        QString name;
        const void *sender;
        Handler handler;
        // Cleared on removal so that a post already in progress skips the handler.
        std::shared_ptr<std::atomic<bool>> alive;
    };

    mutable std::mutex m_mutex;
    std::vector<Observer> m_observers;
};
