#pragma once

#include "ScreenClasses.h"

// Binds the hooks through which the engine reaches the screens (the top screen, alerts, URLs
// and the URLs mapped to engine objects) to the navigator, the alerts and the URL map; the
// settings initialisation to the product catalogue; and the location service to the chat
// services. The launch calls it once; tests call it too, with their own screen classes. Main
// thread.
void bindApplicationHooks(const ScreenClasses &classes = applicationScreenClasses());

class AppDelegate;

// Binds the remaining hooks the lower layers declare to the application: SQLite error alerts to
// the error handler, the settings store's queued operations (on the network's return) to
// the settings initialisation and the message operations, the receive pass's closing of a modal
// screen to the delegate, and the welcome screen's push check to the delegate's push channel and
// its numbers to the built-in texting service. The launch calls it once the delegate exists; the
// bindings do nothing once the delegate is gone (no push channel: pushes are off). Main thread.
void bindLaunchHooks(AppDelegate *delegate);
