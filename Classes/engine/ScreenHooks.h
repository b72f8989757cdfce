#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// What the engine needs from the screens above it: which screen is on top, alerts, opening a
// URL and mapping the URLs that run an engine object's operations. The application binds its
// implementation at launch (bindApplicationHooks); unbound, no screen is on top, alerts and
// URLs only reach the diagnostic log, and nothing is mapped.
//
// Threading: topScreen() may be asked from any thread (it reads a copy of the top screen);
// everything else is called on the main thread, except mapURL and unmapURLs, which the URL
// map's own lock guards.
class ScreenHooks
{
public:
    // The screens whose presence on top changes what the engine does.
    enum class TopScreenKind { Other, Thread, ProductDetail };
    struct TopScreen
    {
        TopScreenKind kind = TopScreenKind::Other;
        // The thread the thread screen shows; 0 for other screens.
        int threadId = 0;
    };

    virtual ~ScreenHooks() = default;

    virtual TopScreen topScreen() const { return {}; }
    // A non-blocking alert; `buttons` start with the cancel button, and `onButton` hears the
    // index of the one pressed.
    virtual void showAlert(const QString &title, const QString &message, const QStringList &buttons,
                           std::function<void(int)> onButton = {});
    virtual void openURL(const QString &url);
    // Maps `url` to `action` for `owner` until unmapURLs(owner).
    virtual void mapURL(const void * /*owner*/, const QString & /*url*/,
                        std::function<void()> /*action*/)
    {}
    virtual void unmapURLs(const void * /*owner*/) {}

    static void setShared(std::shared_ptr<ScreenHooks> hooks);
    // The bound hooks, else a set that leaves the screens alone.
    static std::shared_ptr<ScreenHooks> shared();
};
