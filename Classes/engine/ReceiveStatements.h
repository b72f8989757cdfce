#pragma once

#include "Classes/shell/SqliteStatement.h"

#include <QString>

#include <optional>

struct sqlite3;

// The seven statements of a receive pass, prepared once on the pass's connection and reset after
// every use, so that a pass over many messages compiles its SQL once. Each operation answers the
// SQLite result: SQLITE_DONE for a completed write or a lookup without a row, SQLITE_ROW for a
// lookup that found one, an error code otherwise.
class ReceiveStatements
{
public:
    explicit ReceiveStatements(sqlite3 *db);

    // SQLITE_OK when all seven were prepared, else the first failure.
    int prepareResult() const { return m_prepareResult; }

    // The sender's row on its service, by the number and its other form.
    int findSender(const QString &destination, int chatServiceId, qint64 *recipientId);
    int insertSender(const QString &destination, int chatServiceId, int cannotCall,
                     qint64 *recipientId);
    // The sender's one-recipient thread, by the recipient id bound as an integer.
    int findThread(qint64 recipientId, qint64 *threadId);
    // A one-recipient thread whose identity is the id's decimal text.
    int insertThread(qint64 recipientId, qint64 *threadId);
    int insertThreadRecipient(qint64 threadId, qint64 recipientId);
    // A null text stores NULL. `isInbound` is 1 for a received message, 2 for a system message.
    int insertMessage(qint64 serverMessageId, qint64 threadId, const QString &timeStamp,
                      const QString &text, int isInbound);
    int incrementUnreadCount(qint64 threadId);

private:
    int stepAndReset(SqliteStatement &statement);

    sqlite3 *m_db;
    int m_prepareResult = 0;
    std::optional<SqliteStatement> m_findSender;
    std::optional<SqliteStatement> m_insertSender;
    std::optional<SqliteStatement> m_findThread;
    std::optional<SqliteStatement> m_insertThread;
    std::optional<SqliteStatement> m_insertThreadRecipient;
    std::optional<SqliteStatement> m_insertMessage;
    std::optional<SqliteStatement> m_incrementUnreadCount;
};
