#pragma once

#include "platform/foundation/Operation.h"

#include "Classes/shell/store/SqliteConnection.h"

#include <QList>

#include <functional>
#include <memory>

class OperationQueue;
class Recipient;
struct StoreError;

// Address-book matching: links every stored texting-service number that an address-book person
// holds to that person (record id and modification date in its rows), unlinks rows whose
// person or number has gone, and posts Recipient::kInfoChangedNotification on the main thread
// with the recipients that changed (possibly none), so that screens drop cached names and
// pictures.
//
// Lookups run one at a time, at low priority, on a queue of their own. A new request replaces
// the lookups still waiting; the one running goes on (so that a burst of requests cannot starve
// matching), while cancelAll() also stops the running one at its next check, as the receive and
// send passes need while they write. A busy or locked database makes the lookup queue a new one
// 2.0 s later through the shared scheduler. A cancelled lookup posts nothing and retries nothing;
// what it wrote stays written.
class ReversePhoneLookup : public Operation, public std::enable_shared_from_this<ReversePhoneLookup>
{
public:
    static constexpr double kBusyRetryDelay = 2.0;

    static std::shared_ptr<ReversePhoneLookup> reversePhoneLookup();
    static void cancelAll();
    // The lookup queue, created on first use and never freed.
    static OperationQueue &operationQueue();

    // Drains and replaces the queue and forgets the connection opener (tests).
    static void resetForTesting();
    // How lookups open their connection (tests lower the busy timeout with it); null restores
    // SqliteConnection::open.
    static void setConnectionOpenerForTesting(std::function<SqliteConnection()> opener);

    // Cancels the waiting lookups and queues this one at low priority.
    void addToQueue();

    void main() override;

private:
    enum class Outcome { Finished, Cancelled, Failed };

    Outcome run(QList<std::shared_ptr<Recipient>> &changed);
    // Ends the lookup after a failed statement: busy and locked retry, others are reported.
    void fail(const StoreError &error);
};
