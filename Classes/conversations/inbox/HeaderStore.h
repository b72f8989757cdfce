#pragma once

#include "Classes/conversations/thread/ThreadMessageStore.h"
#include "Classes/engine/MessageStore.h"
#include "Classes/engine/StoreStatement.h"

#include <QList>
#include <QString>

#include <array>
#include <functional>
#include <optional>

struct sqlite3;

// The statements of the inbox over the threads, their recipients and their newest messages, and
// the typed operations on them. Every value reaches SQL through a bound parameter.
//
// Threading: works on the connection it was given, which belongs to one thread; it takes no lock
// of its own. Statements are prepared on first use and kept while the store lives.
class HeaderStore
{
public:
    // One result row per recipient of each thread's newest message. The thread id after the time
    // keeps the rows of one thread together when two threads share their newest time, and the
    // local id puts the last stored of two equally new messages first.
    static constexpr const char *kInboxSql =
        "select m.thread_id, m.time_stamp, m.text, tr.recipient_id, (select count(*) from "
        "messages where thread_id=t.thread_id), t.unread_message_count, m.status, "
        "m.client_message_id from messages m, threads t, thread_recipients tr, recipients r "
        "where m.thread_id=t.thread_id and tr.thread_id=t.thread_id and "
        "r.recipient_id=tr.recipient_id and m.time_stamp=(select max(time_stamp) from messages "
        "m1 where m1.thread_id=m.thread_id) order by m.time_stamp desc, m.thread_id desc, "
        "m.client_message_id desc, tr.rowid asc;";
    static constexpr const char *kThreadCountsSql =
        "select (select count(*) from messages where thread_id=?1), unread_message_count from "
        "threads where thread_id=?1";
    static constexpr const char *kNewestTextSql =
        "SELECT text FROM messages WHERE thread_id=? ORDER BY time_stamp DESC, client_message_id "
        "DESC LIMIT 1";
    static constexpr const char *kThreadOfServerMessageIdSql =
        "SELECT thread_id FROM messages WHERE server_message_id=?";
    // "\" escapes "%", "_" and itself, so that the text typed is matched as it stands. Every
    // text is read anyway; NOT INDEXED keeps the planner from walking the thread index for the
    // DISTINCT, which reads the table in thread order, one row lookup per message (many times
    // slower than reading it straight through).
    static constexpr const char *kSearchSql =
        "select distinct thread_id from messages not indexed where text like ? escape '\\'";

    // Deleting a thread. The server learns of a deletion only by the server id; a message it never
    // accepted has none to send, so no row is recorded for it.
    static constexpr const char *kRecordDeletedThreadMessagesSql =
        "INSERT INTO deleted_messages (server_message_id) SELECT server_message_id FROM messages "
        "WHERE thread_id=? AND server_message_id IS NOT NULL AND server_message_id<>0";
    static constexpr const char *kDeleteThreadMessagesSql =
        "DELETE FROM messages WHERE thread_id=?";
    static constexpr const char *kDeleteThreadSql = "DELETE FROM threads WHERE thread_id=?";
    static constexpr const char *kDeleteThreadRecipientsSql =
        "DELETE FROM thread_recipients WHERE thread_id=?";

    static constexpr const char *kStatements[] = {
        kInboxSql,
        kThreadCountsSql,
        kNewestTextSql,
        kThreadOfServerMessageIdSql,
        kSearchSql,
        kRecordDeletedThreadMessagesSql,
        kDeleteThreadMessagesSql,
        kDeleteThreadSql,
        kDeleteThreadRecipientsSql,
    };

    // One result row of the inbox statement.
    struct InboxRow
    {
        int threadId = 0;
        // As stored; a null text for NULL. Read into a date only for a thread's first row.
        QString timeStamp;
        QString text;
        int recipientId = 0;
        int messageCount = 0;
        int unreadMessageCount = 0;
        int status = 0;
        int clientMessageId = 0;
    };

    struct Counts
    {
        int messageCount = 0;
        int unreadMessageCount = 0;
    };

    // "%", "_" and "\" made literal for kSearchSql, and the text wrapped in "%" to match anywhere.
    static QString likePattern(const QString &text);

    explicit HeaderStore(sqlite3 *db);

    // Prepares the search statement now, so that a search connection that cannot run it is
    // known before the first keystroke.
    StoreResult<> prepareSearch();

    // The inbox's rows (a row per thread and recipient, the thread's newest message, newest
    // first), handed to `deliver` in lists of `batchSize` while the statement runs.
    StoreResult<> inboxRows(qsizetype batchSize,
                            const std::function<void(QList<InboxRow>)> &deliver);
    // Nothing when the thread has no row.
    StoreResult<std::optional<Counts>> counts(int threadId);
    // Nothing when the thread has no message; a null text when the newest holds NULL.
    StoreResult<std::optional<QString>> newestText(int threadId);
    // 0 when no stored message has the server id.
    StoreResult<int> threadOfServerMessageId(qint64 serverMessageId);
    StoreResult<QList<qint64>> recipientIds(int threadId);
    StoreResult<> resetUnreadCount(int threadId);
    // The threads with a message whose text contains `text` (ASCII letters in any case).
    StoreResult<QList<int>> threadsWithText(const QString &text);
    // In one transaction: records the server ids of the thread's messages, deletes the messages,
    // the thread, its membership rows and the statuses left without a message. A failure rolls
    // everything back.
    StoreResult<> deleteThread(int threadId);

private:
    enum Statement {
        Inbox,
        ThreadCounts,
        NewestText,
        ThreadOfServerMessageId,
        Search,
        SelectThreadRecipientIds,
        ResetUnreadCount,
        RecordDeletedThreadMessages,
        DeleteThreadMessages,
        DeleteThread,
        DeleteThreadRecipients,
        DeleteOrphanedStatuses,
        StatementCount
    };

    sqlite3 *m_db;
    std::array<StoreStatement, StatementCount> m_statements;
};
