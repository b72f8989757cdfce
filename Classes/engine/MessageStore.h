#pragma once

#include "Classes/engine/StoreStatement.h"

#include <QList>
#include <QString>

#include <array>
#include <initializer_list>
#include <mutex>
#include <optional>

struct sqlite3;

// The message store: the catalogue of every statement that the engine runs on it, the write lock
// that serialises the engine's writers, and the typed operations on the messages, statuses and
// deleted_messages tables (ThreadStore and RecipientStore hold those of the other tables). Every
// value reaches SQL through a bound parameter; the identity text and integers included.
//
// Threading: a MessageStore works on the connection it was given, which belongs to one thread;
// it takes no lock of its own. Writers take writeLock() where the engine's rules say so (the
// receive pass, storing an outgoing message, reading the unsent messages) and never hold it
// while they wait for another thread. Each operation answers its value or the one StoreError;
// what to report, log or ignore stays with the caller.
class MessageStore
{
public:
    // Receiving (prepared once per pass, see ReceiveStatements).
    static constexpr const char *kSelectSenderSql =
        "SELECT recipient_id FROM recipients WHERE (destination=? OR destination=?) and "
        "chat_service_id=?";
    static constexpr const char *kInsertSenderSql =
        "INSERT INTO recipients (destination, chat_service_id, cannot_call) VALUES (?,?,?)";
    // Also finds a thread by the identity text of a recipient set: under the column's text
    // affinity a bound integer compares equal to its decimal text.
    static constexpr const char *kSelectThreadSql =
        "SELECT thread_id FROM threads WHERE recipient_ids=?";
    static constexpr const char *kInsertThreadSql =
        "INSERT INTO threads (recipient_ids) VALUES (?)";
    static constexpr const char *kInsertThreadRecipientSql =
        "INSERT INTO thread_recipients (thread_id, recipient_id) VALUES (?,?)";
    static constexpr const char *kInsertReceivedMessageSql =
        "INSERT INTO messages (server_message_id, thread_id, time_stamp, text, is_inbound) VALUES "
        "(?,?,?,?,?);";
    static constexpr const char *kIncrementUnreadCountSql =
        "UPDATE threads SET unread_message_count = unread_message_count+1 WHERE thread_id=?";
    // The local id of a message received again that the account sent from another device.
    static constexpr const char *kSelectClientMessageIdSql =
        "SELECT client_message_id FROM messages WHERE server_message_id=?";

    // Storing and sending.
    static constexpr const char *kInsertSentMessageSql =
        "INSERT INTO messages (thread_id, time_stamp, text, is_inbound, server_message_id, status) "
        "VALUES (?, ?, ?, 0, ?, ?)";
    static constexpr const char *kSelectMessagesWithStatusSql =
        "SELECT thread_id,client_message_id,text FROM messages WHERE status=?";
    static constexpr const char *kSelectThreadDestinationsSql =
        "SELECT destination,chat_service_id FROM recipients WHERE recipient_id in (SELECT "
        "recipient_id FROM thread_recipients WHERE thread_id = ?)";
    static constexpr const char *kUpdateServerMessageIdSql =
        "UPDATE messages SET server_message_id=? WHERE client_message_id=?";
    static constexpr const char *kUpdateStatusByClientMessageIdSql =
        "UPDATE messages SET status=? WHERE client_message_id=?";
    static constexpr const char *kSelectStatusByServerMessageIdSql =
        "SELECT status FROM messages WHERE server_message_id=?";
    static constexpr const char *kDeleteStatusesSql =
        "DELETE FROM statuses WHERE server_message_id = ?";
    static constexpr const char *kInsertStatusSql =
        "INSERT INTO statuses (server_message_id, recipient_id, status) VALUES (?,?,?)";
    static constexpr const char *kUpdateStatusByServerMessageIdSql =
        "UPDATE messages SET status=? WHERE server_message_id=?";
    // Per-receiver rows whose message is gone. Unsent messages hold NULL server ids, and a NULL in
    // a NOT IN list would make the test unknown for every row, so they are left out of the list.
    static constexpr const char *kDeleteOrphanedStatusesSql =
        "DELETE FROM statuses WHERE server_message_id NOT IN (SELECT server_message_id FROM "
        "messages WHERE server_message_id IS NOT NULL)";

    // Recipients. Looking a recipient up by destination always names its chat service: the same
    // text can be a phone number on one service and a user id on another.
    static constexpr const char *kSelectRecipientByDestinationSql =
        "SELECT recipient_id,destination,ab_record_id,cannot_call,chat_service_id,display_name,"
        "image_url FROM recipients WHERE (destination=? OR destination=?) AND chat_service_id=?";
    static constexpr const char *kSelectRecipientByIdSql =
        "SELECT recipient_id,destination,ab_record_id,cannot_call,chat_service_id,display_name,"
        "image_url FROM recipients WHERE recipient_id=?";
    // Every recipient that belongs to a thread, read in one pass for a whole inbox.
    static constexpr const char *kSelectRecipientsInThreadsSql =
        "SELECT recipient_id,destination,ab_record_id,cannot_call,chat_service_id,display_name,"
        "image_url FROM recipients WHERE recipient_id IN (SELECT recipient_id FROM "
        "thread_recipients)";
    static constexpr const char *kInsertRecipientSql =
        "INSERT INTO recipients (destination, chat_service_id) VALUES (?,?)";
    static constexpr const char *kUpdateDisplayNameAndImageUrlSql =
        "UPDATE recipients SET display_name=?,image_url=? WHERE recipient_id=? AND "
        "chat_service_id=?";

    // Address-book matching. The link select also answers the rows' ids, so that a change is
    // reported for the rows themselves rather than for a number normalised once more.
    static constexpr const char *kSelectLinkSql =
        "SELECT recipient_id,ab_record_id,ab_record_modification_date FROM recipients WHERE "
        "(destination=? OR destination=?) AND chat_service_id=0";
    static constexpr const char *kUpdateLinkSql =
        "UPDATE recipients SET ab_record_id=?,ab_record_modification_date=? WHERE (destination=? "
        "OR destination=?) AND chat_service_id=0";
    static constexpr const char *kSelectLinkedRecipientsSql =
        "SELECT recipient_id,ab_record_id,ab_record_modification_date,destination FROM recipients "
        "WHERE ab_record_id IS NOT NULL";
    static constexpr const char *kUnlinkSql =
        "UPDATE recipients SET ab_record_id=NULL,ab_record_modification_date=NULL WHERE "
        "recipient_id=?";

    // Server-side deletion: one delete per confirmed id, each parsed as a 64-bit integer.
    static constexpr const char *kSelectDeletedMessagesSql =
        "SELECT server_message_id FROM deleted_messages";
    static constexpr const char *kDeleteDeletedMessageSql =
        "DELETE FROM deleted_messages WHERE server_message_id=?";

    // The account reset empties every table but these two, which hold the file's own facts.
    static constexpr const char *kSelectUserTablesSql =
        "SELECT name FROM sqlite_master WHERE type='table' AND name NOT IN ('database_info', "
        "'sqlite_sequence')";
    // A row without an id (a message deleted before the server knew it) can never be confirmed.
    static constexpr const char *kDeleteDeletedMessagesWithoutIdSql =
        "DELETE FROM deleted_messages WHERE server_message_id IS NULL";

    // The whole catalogue, so that a check of the schema can run every statement.
    static constexpr const char *kStatements[] = {
        kSelectSenderSql,
        kInsertSenderSql,
        kSelectThreadSql,
        kInsertThreadSql,
        kInsertThreadRecipientSql,
        kInsertReceivedMessageSql,
        kIncrementUnreadCountSql,
        kSelectClientMessageIdSql,
        kInsertSentMessageSql,
        kSelectMessagesWithStatusSql,
        kSelectThreadDestinationsSql,
        kUpdateServerMessageIdSql,
        kUpdateStatusByClientMessageIdSql,
        kSelectStatusByServerMessageIdSql,
        kDeleteStatusesSql,
        kInsertStatusSql,
        kUpdateStatusByServerMessageIdSql,
        kDeleteOrphanedStatusesSql,
        kSelectRecipientByDestinationSql,
        kSelectRecipientByIdSql,
        kSelectRecipientsInThreadsSql,
        kInsertRecipientSql,
        kUpdateDisplayNameAndImageUrlSql,
        kSelectLinkSql,
        kUpdateLinkSql,
        kSelectLinkedRecipientsSql,
        kUnlinkSql,
        kSelectDeletedMessagesSql,
        kDeleteDeletedMessageSql,
        kSelectUserTablesSql,
        kDeleteDeletedMessagesWithoutIdSql,
    };

    // The engine's write lock on the shared Database object; re-entrant on one thread.
    static std::unique_lock<std::recursive_mutex> writeLock();

    // The statements of this store, for prepare().
    enum Statement {
        InsertReceivedMessage,
        SelectClientMessageId,
        InsertSentMessage,
        SelectMessagesWithStatus,
        UpdateServerMessageId,
        UpdateStatusByClientMessageId,
        SelectStatusByServerMessageId,
        DeleteStatuses,
        InsertStatus,
        UpdateStatusByServerMessageId,
        SelectDeletedMessages,
        DeleteDeletedMessage,
        DeleteDeletedMessagesWithoutId,
        StatementCount
    };

    // A message written by the send path; a server id of 0 is stored as NULL.
    struct SentMessage
    {
        qint64 threadId = 0;
        QString timeStamp;
        QString text;
        qint64 serverMessageId = 0;
        int status = 0;
    };

    // A row of the messages with one status.
    struct MessageRow
    {
        qint64 threadId = 0;
        qint64 clientMessageId = 0;
        QString text;
    };

    explicit MessageStore(sqlite3 *db);

    // Prepares the statements now, in order, so that a pass learns of a failure before it
    // starts; the first failure.
    StoreResult<> prepare(std::initializer_list<Statement> statements);

    // Receiving. A null text stores NULL; `isInbound` is 1 for a received message, 2 for a
    // system message. A server id stored already fails with StoreError::isDuplicate().
    StoreResult<> insertReceivedMessage(qint64 serverMessageId, qint64 threadId,
                                        const QString &timeStamp, const QString &text,
                                        int isInbound);
    // The local id of the message stored under the server id; nothing when there is none.
    StoreResult<std::optional<qint64>> clientMessageIdOfServerMessageId(qint64 serverMessageId);

    // Sending. Answers the new local id; a server id stored already fails with
    // StoreError::isDuplicate().
    StoreResult<qint64> insertSentMessage(const SentMessage &message);
    StoreResult<QList<MessageRow>> messagesWithStatus(int status);
    StoreResult<> setServerMessageId(qint64 clientMessageId, qint64 serverMessageId);
    StoreResult<> setStatus(qint64 clientMessageId, int status);
    // The status of the message stored under the server id; nothing when there is none.
    StoreResult<std::optional<int>> statusOfServerMessageId(qint64 serverMessageId);
    StoreResult<> setStatusOfServerMessageId(qint64 serverMessageId, int status);
    // The per-receiver statuses of a message.
    StoreResult<> deleteStatuses(qint64 serverMessageId);
    StoreResult<> insertStatus(qint64 serverMessageId, qint64 recipientId, int status);

    // Server-side deletion: the recorded ids in row order (nothing for a row holding NULL).
    StoreResult<QList<std::optional<qint64>>> deletedServerMessageIds();
    StoreResult<> deleteDeletedMessage(qint64 serverMessageId);
    StoreResult<> deleteDeletedMessagesWithoutId();

    // Deletes every row of every table but the file's own facts, in one transaction. A table
    // list that cannot be read leaves the rows and is no failure.
    StoreResult<> deleteAllRows();

private:
    sqlite3 *m_db;
    std::array<StoreStatement, StatementCount> m_statements;
};
