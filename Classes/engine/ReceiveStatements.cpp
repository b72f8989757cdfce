#include "ReceiveStatements.h"

#include "MessageStore.h"

#include <sqlite3.h>

ReceiveStatements::ReceiveStatements(sqlite3 *db) : m_db(db)
{
    const auto prepare = [this](std::optional<SqliteStatement> &slot, const char *sql) {
        slot.emplace(m_db, QString::fromLatin1(sql));
        if (m_prepareResult == SQLITE_OK && !slot->isValid())
            m_prepareResult =
                slot->prepareResult() != SQLITE_OK ? slot->prepareResult() : SQLITE_ERROR;
    };
    prepare(m_findSender, MessageStore::kSelectSenderSql);
    prepare(m_insertSender, MessageStore::kInsertSenderSql);
    prepare(m_findThread, MessageStore::kSelectThreadSql);
    prepare(m_insertThread, MessageStore::kInsertThreadSql);
    prepare(m_insertThreadRecipient, MessageStore::kInsertThreadRecipientSql);
    prepare(m_insertMessage, MessageStore::kInsertReceivedMessageSql);
    prepare(m_incrementUnreadCount, MessageStore::kIncrementUnreadCountSql);
}

int ReceiveStatements::stepAndReset(SqliteStatement &statement)
{
    const int result = statement.step();
    statement.reset();
    statement.clearBindings();
    return result;
}

int ReceiveStatements::findSender(const QString &destination, int chatServiceId,
                                  qint64 *recipientId)
{
    *recipientId = 0;
    if (m_prepareResult != SQLITE_OK)
        return m_prepareResult;
    SqliteStatement &statement = *m_findSender;
    statement.bind(1, destination);
    // Only phone numbers (the texting service 0) have another form; a chat-service user id is
    // matched as it stands.
    statement.bind(2, chatServiceId == 0 ? MessageStore::otherNumberForm(destination)
                                         : QStringLiteral(""));
    statement.bind(3, chatServiceId);
    const int result = statement.step();
    if (result == SQLITE_ROW)
        *recipientId = statement.columnInt64(0);
    statement.reset();
    statement.clearBindings();
    return result;
}

int ReceiveStatements::insertSender(const QString &destination, int chatServiceId, int cannotCall,
                                    qint64 *recipientId)
{
    *recipientId = 0;
    if (m_prepareResult != SQLITE_OK)
        return m_prepareResult;
    m_insertSender->bind(1, destination);
    m_insertSender->bind(2, chatServiceId);
    m_insertSender->bind(3, cannotCall);
    const int result = stepAndReset(*m_insertSender);
    if (result == SQLITE_DONE)
        *recipientId = sqlite3_last_insert_rowid(m_db);
    return result;
}

int ReceiveStatements::findThread(qint64 recipientId, qint64 *threadId)
{
    *threadId = 0;
    if (m_prepareResult != SQLITE_OK)
        return m_prepareResult;
    SqliteStatement &statement = *m_findThread;
    statement.bind(1, recipientId);
    const int result = statement.step();
    if (result == SQLITE_ROW)
        *threadId = statement.columnInt64(0);
    statement.reset();
    statement.clearBindings();
    return result;
}

int ReceiveStatements::insertThread(qint64 recipientId, qint64 *threadId)
{
    *threadId = 0;
    if (m_prepareResult != SQLITE_OK)
        return m_prepareResult;
    m_insertThread->bind(1, QString::number(recipientId));
    const int result = stepAndReset(*m_insertThread);
    if (result == SQLITE_DONE)
        *threadId = sqlite3_last_insert_rowid(m_db);
    return result;
}

int ReceiveStatements::insertThreadRecipient(qint64 threadId, qint64 recipientId)
{
    if (m_prepareResult != SQLITE_OK)
        return m_prepareResult;
    m_insertThreadRecipient->bind(1, threadId);
    m_insertThreadRecipient->bind(2, recipientId);
    return stepAndReset(*m_insertThreadRecipient);
}

int ReceiveStatements::insertMessage(qint64 serverMessageId, qint64 threadId,
                                     const QString &timeStamp, const QString &text, int isInbound)
{
    if (m_prepareResult != SQLITE_OK)
        return m_prepareResult;
    m_insertMessage->bind(1, serverMessageId);
    m_insertMessage->bind(2, threadId);
    m_insertMessage->bind(3, timeStamp);
    m_insertMessage->bind(4, text);
    m_insertMessage->bind(5, isInbound);
    return stepAndReset(*m_insertMessage);
}

int ReceiveStatements::incrementUnreadCount(qint64 threadId)
{
    if (m_prepareResult != SQLITE_OK)
        return m_prepareResult;
    m_incrementUnreadCount->bind(1, threadId);
    return stepAndReset(*m_incrementUnreadCount);
}
