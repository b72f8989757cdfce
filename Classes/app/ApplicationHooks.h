#pragma once

#include "platform/ui/navigation/ScreenRegistration.h"

#include <QString>

// The screen classes whose presence on top the engine asks about, named by their types so that
// renaming a class cannot silently change what the engine sees. A class left unset is never on
// top.
class ScreenClasses
{
public:
    // Shows one thread; its snapshot carries the thread's id as "threadId".
    template <typename Screen> ScreenClasses &withThreadScreen()
    {
        m_threadScreen = screenClassName<Screen>();
        return *this;
    }
    template <typename Screen> ScreenClasses &withProductDetailScreen()
    {
        m_productDetailScreen = screenClassName<Screen>();
        return *this;
    }
    QString threadScreen() const { return m_threadScreen; }
    QString productDetailScreen() const { return m_productDetailScreen; }

private:
    QString m_threadScreen;
    QString m_productDetailScreen;
};

// Binds the hooks through which the engine reaches the screens (the top screen, alerts, URLs
// and the URLs mapped to engine objects) to the navigator, the alerts and the URL map; the
// settings initialisation to the product catalogue; and the location service to the chat
// services. The launch calls it once; tests call it too, with their own screen classes. Main
// thread.
void bindApplicationHooks(const ScreenClasses &classes = {});

class AppDelegate;

// Binds the remaining hooks the lower layers declare to the application: SQLite error alerts to
// the error handler, the settings store's queued operations (on the network's return) to
// the settings initialisation and the message operations, and the receive pass's
// closing of a modal screen to the delegate. The launch calls it once the delegate exists; the
// bindings do nothing once the delegate is gone. Main thread.
void bindLaunchHooks(AppDelegate *delegate);
