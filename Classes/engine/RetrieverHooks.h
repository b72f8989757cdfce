#pragma once

#include <QtGlobal>

#include <memory>

struct sqlite3;

// What the receive pass needs from the inbox and the application shell, which are built above
// the engine and bind an implementation at launch. Unbound, the pass stores and reports as
// usual and leaves the screens alone.
class RetrieverHooks
{
public:
    virtual ~RetrieverHooks() = default;

    // Drops the inbox's rows so that it reads the store again.
    virtual void unloadInbox() {}
    // The thread of a stored message by its server id; 0 when none.
    virtual int threadForServerMessageId(qint64 /*serverMessageId*/) { return 0; }
    // Refreshes the inbox row of a thread after a message was added to it.
    virtual void updateMessageCountsForItemWithThreadId(int /*threadId*/, sqlite3 * /*withDb*/) {}
    // Closes a full-screen modal screen before the welcome screen opens (main thread).
    virtual void closeModalBeforeOpeningWelcome() {}
    // The account was reset and its store emptied: closes every screen that shows what the
    // store held (main thread).
    virtual void closeScreensOfResetAccount() {}

    static void setShared(std::shared_ptr<RetrieverHooks> hooks);
    // The bound hooks, else a set that does nothing.
    static std::shared_ptr<RetrieverHooks> shared();
};
