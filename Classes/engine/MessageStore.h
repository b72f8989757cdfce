#pragma once

#include <QList>
#include <QString>

#include <mutex>

struct sqlite3;

// The engine's statements on the message store, in one place, and the rules that they share:
// the thread identity text, the two forms of a number and the write lock. Every value reaches
// SQL through a bound parameter; the identity text and integers included.
namespace MessageStore {

// Receiving (prepared once per pass, see ReceiveStatements).
inline constexpr const char *kSelectSenderSql =
    "SELECT recipient_id FROM recipients WHERE (destination=? OR destination=?) and "
    "chat_service_id=?";
inline constexpr const char *kInsertSenderSql =
    "INSERT INTO recipients (destination, chat_service_id, cannot_call) VALUES (?,?,?)";
// Also finds a thread by the identity text of a recipient set: under the column's text affinity
// a bound integer compares equal to its decimal text.
inline constexpr const char *kSelectThreadSql =
    "SELECT thread_id FROM threads WHERE recipient_ids=?";
inline constexpr const char *kInsertThreadSql = "INSERT INTO threads (recipient_ids) VALUES (?)";
inline constexpr const char *kInsertThreadRecipientSql =
    "INSERT INTO thread_recipients (thread_id, recipient_id) VALUES (?,?)";
inline constexpr const char *kInsertReceivedMessageSql =
    "INSERT INTO messages (server_message_id, thread_id, time_stamp, text, is_inbound) VALUES "
    "(?,?,?,?,?);";
inline constexpr const char *kIncrementUnreadCountSql =
    "UPDATE threads SET unread_message_count = unread_message_count+1 WHERE thread_id=?";
// The local id of a message received again that the account sent from another device.
inline constexpr const char *kSelectClientMessageIdSql =
    "SELECT client_message_id FROM messages WHERE server_message_id=?";

// Storing and sending.
inline constexpr const char *kInsertSentMessageSql =
    "INSERT INTO messages (thread_id, time_stamp, text, is_inbound, server_message_id, status) "
    "VALUES (?, ?, ?, 0, ?, ?)";
inline constexpr const char *kSelectMessagesWithStatusSql =
    "SELECT thread_id,client_message_id,text FROM messages WHERE status=?";
inline constexpr const char *kSelectThreadDestinationsSql =
    "SELECT destination,chat_service_id FROM recipients WHERE recipient_id in (SELECT "
    "recipient_id FROM thread_recipients WHERE thread_id = ?)";
inline constexpr const char *kUpdateServerMessageIdSql =
    "UPDATE messages SET server_message_id=? WHERE client_message_id=?";
inline constexpr const char *kUpdateStatusByClientMessageIdSql =
    "UPDATE messages SET status=? WHERE client_message_id=?";
inline constexpr const char *kSelectStatusByServerMessageIdSql =
    "SELECT status FROM messages WHERE server_message_id=?";
inline constexpr const char *kDeleteStatusesSql =
    "DELETE FROM statuses WHERE server_message_id = ?";
inline constexpr const char *kInsertStatusSql =
    "INSERT INTO statuses (server_message_id, recipient_id, status) VALUES (?,?,?)";
inline constexpr const char *kUpdateStatusByServerMessageIdSql =
    "UPDATE messages SET status=? WHERE server_message_id=?";
// Per-receiver rows whose message is gone. Unsent messages hold NULL server ids, and a NULL in a
// NOT IN list would make the test unknown for every row, so they are left out of the list.
inline constexpr const char *kDeleteOrphanedStatusesSql =
    "DELETE FROM statuses WHERE server_message_id NOT IN (SELECT server_message_id FROM messages "
    "WHERE server_message_id IS NOT NULL)";

// Recipients. Looking a recipient up by destination always names its chat service: the same
// text can be a phone number on one service and a user id on another.
inline constexpr const char *kSelectRecipientByDestinationSql =
    "SELECT recipient_id,destination,ab_record_id,cannot_call,chat_service_id,display_name,"
    "image_url FROM recipients WHERE (destination=? OR destination=?) AND chat_service_id=?";
inline constexpr const char *kSelectRecipientByIdSql =
    "SELECT recipient_id,destination,ab_record_id,cannot_call,chat_service_id,display_name,"
    "image_url FROM recipients WHERE recipient_id=?";
inline constexpr const char *kInsertRecipientSql =
    "INSERT INTO recipients (destination, chat_service_id) VALUES (?,?)";
inline constexpr const char *kUpdateDisplayNameAndImageUrlSql =
    "UPDATE recipients SET display_name=?,image_url=? WHERE recipient_id=? AND chat_service_id=?";

// Address-book matching. The link select also answers the rows' ids, so that a change is
// reported for the rows themselves rather than for a number normalised once more.
inline constexpr const char *kSelectLinkSql =
    "SELECT recipient_id,ab_record_id,ab_record_modification_date FROM recipients WHERE "
    "(destination=? OR destination=?) AND chat_service_id=0";
inline constexpr const char *kUpdateLinkSql =
    "UPDATE recipients SET ab_record_id=?,ab_record_modification_date=? WHERE (destination=? OR "
    "destination=?) AND chat_service_id=0";
inline constexpr const char *kSelectLinkedRecipientsSql =
    "SELECT recipient_id,ab_record_id,ab_record_modification_date,destination FROM recipients "
    "WHERE ab_record_id IS NOT NULL";
inline constexpr const char *kUnlinkSql =
    "UPDATE recipients SET ab_record_id=NULL,ab_record_modification_date=NULL WHERE "
    "recipient_id=?";

// Server-side deletion: one delete per confirmed id, each parsed as a 64-bit integer.
inline constexpr const char *kSelectDeletedMessagesSql =
    "SELECT server_message_id FROM deleted_messages";
inline constexpr const char *kDeleteDeletedMessageSql =
    "DELETE FROM deleted_messages WHERE server_message_id=?";

// A number's other form: one beginning with "+" also as its digits alone, any other as "+"
// followed by it.
QString otherNumberForm(const QString &destination);

// The identity of a thread: its recipient ids in ascending order, in decimal, joined with ","
// and no blank ({40, 3, 12} gives "3,12,40").
QString threadIdentityString(QList<qint64> recipientIds);

// Finds the thread of a recipient set by its identity text, or inserts it with one membership
// row per id in ascending order. Answers the SQLite result (SQLITE_OK on success) and the thread
// id in `*threadId` (0 after a failure). The caller holds the write lock and decides on a
// transaction.
int findOrCreateThread(sqlite3 *db, const QList<qint64> &recipientIds, qint64 *threadId);

// The engine's write lock on the shared Database object; re-entrant on one thread.
std::unique_lock<std::recursive_mutex> writeLock();

} // namespace MessageStore
