#pragma once

#include "Classes/engine/MessageStore.h"
#include "Classes/engine/RecipientStore.h"
#include "Classes/engine/ThreadStore.h"

#include <QString>

#include <optional>

struct sqlite3;

// The seven statements of a receive pass, prepared once on the pass's connection and reset after
// every use, so that a pass over many messages compiles its SQL once. Once a prepare has failed
// every operation answers that failure without touching the store.
//
// Threading: belongs to the pass's connection and thread; the pass holds the store's write lock
// while it uses them.
class ReceiveStatements
{
public:
    explicit ReceiveStatements(sqlite3 *db);

    // Completed when all seven were prepared, else the first failure.
    const StoreResult<> &prepareResult() const { return m_prepareResult; }

    // The sender's row on its service, by the number and its other form; nothing when there is
    // none.
    StoreResult<std::optional<qint64>> findSender(const QString &destination, int chatServiceId);
    // Answers the new recipient's id.
    StoreResult<qint64> insertSender(const QString &destination, int chatServiceId, int cannotCall);
    // The sender's one-recipient thread, by the recipient id bound as an integer.
    StoreResult<std::optional<qint64>> findThread(qint64 recipientId);
    // A one-recipient thread whose identity is the id's decimal text; answers its id.
    StoreResult<qint64> insertThread(qint64 recipientId);
    StoreResult<> insertThreadRecipient(qint64 threadId, qint64 recipientId);
    // A null text stores NULL. `isInbound` is 1 for a received message, 2 for a system message.
    // A server id stored already fails with StoreError::isDuplicate().
    StoreResult<> insertMessage(qint64 serverMessageId, qint64 threadId, const QString &timeStamp,
                                const QString &text, int isInbound);
    StoreResult<> incrementUnreadCount(qint64 threadId);

private:
    RecipientStore m_recipients;
    ThreadStore m_threads;
    MessageStore m_messages;
    StoreResult<> m_prepareResult;
};
