#pragma once

#include "Classes/engine/StoreStatement.h"

#include <QDateTime>
#include <QList>
#include <QString>

struct sqlite3;

// One message of a thread as the thread screen shows it: a plain value, read in one statement
// for the whole thread, that needs no further database access to be drawn.
struct BubbleMessage
{
    // The trimmed text; a null text when the row held NULL.
    QString text;
    // Invalid when the stored time stamp is missing or cannot be read.
    QDateTime timeStamp;
    bool inbound = false;
    bool systemMsg = false;
    // 0 while the server has not accepted the message.
    qint64 serverMessageId = 0;
    int clientMessageId = 0;
    int status = 0;
};

// The statements of the thread screen over the messages of one thread, and the typed operations
// on them. Every value reaches SQL through a bound parameter.
//
// Threading: works on the connection it was given, which belongs to one thread; it takes no lock
// of its own. deleteMessages() is one transaction and is meant to run off the main thread.
class ThreadMessageStore
{
public:
    static constexpr const char *kSelectThreadRecipientIdsSql =
        "SELECT recipient_id FROM thread_recipients WHERE thread_id=? ORDER BY rowid";
    // The rowid keeps messages of one time stamp in the order they were stored.
    static constexpr const char *kSelectThreadMessagesSql =
        "SELECT text, time_stamp, is_inbound, server_message_id, client_message_id, status FROM "
        "messages WHERE thread_id=? ORDER BY time_stamp ASC, client_message_id ASC";
    // The server learns of a deletion only by the server id; a message it never accepted has
    // none to send, so no row is recorded for it.
    static constexpr const char *kRecordDeletedMessageSql =
        "INSERT INTO deleted_messages (server_message_id) SELECT server_message_id FROM messages "
        "WHERE client_message_id=? AND thread_id=? AND server_message_id IS NOT NULL AND "
        "server_message_id<>0";
    static constexpr const char *kDeleteMessageSql =
        "DELETE FROM messages WHERE client_message_id=? AND thread_id=?";
    static constexpr const char *kResetUnreadCountSql =
        "UPDATE threads SET unread_message_count=0 WHERE thread_id=?";

    static constexpr const char *kStatements[] = {
        kSelectThreadRecipientIdsSql, kSelectThreadMessagesSql,
        kRecordDeletedMessageSql,     kDeleteMessageSql,
        kResetUnreadCountSql,
    };

    explicit ThreadMessageStore(sqlite3 *db);

    StoreResult<QList<qint64>> recipientIds(qint64 threadId);
    // Every message of the thread, oldest first.
    StoreResult<QList<BubbleMessage>> messages(qint64 threadId);
    // In one transaction: records the server ids of the messages for the server-side deletion,
    // deletes the messages, the statuses left without a message and the thread's unread count.
    // A failure rolls everything back.
    StoreResult<> deleteMessages(qint64 threadId, const QList<int> &clientMessageIds);
    // The same on a connection opened for it and closed before returning (a worker's).
    static StoreResult<> deleteMessagesOnOwnConnection(qint64 threadId,
                                                       const QList<int> &clientMessageIds);

private:
    enum Statement {
        SelectThreadRecipientIds,
        SelectThreadMessages,
        RecordDeletedMessage,
        DeleteMessage,
        ResetUnreadCount,
        DeleteOrphanedStatuses,
        StatementCount
    };

    sqlite3 *m_db;
    StoreStatement m_statements[StatementCount];
};
