#pragma once

#include <functional>

// Hops onto the application's main (GUI) thread. Needs a QCoreApplication.
class MainThread
{
public:
    static bool isMainThread();
    // Queues `work` on the main thread and returns at once.
    static void post(std::function<void()> work);
    // Runs `work` on the main thread. With `waitUntilDone`, returns after it ran; a caller that
    // is already on the main thread runs it directly (a blocking hop would deadlock).
    static void run(std::function<void()> work, bool waitUntilDone);
};
