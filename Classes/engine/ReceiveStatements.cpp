/*
 * Bundles the recipient, thread and message stores for one receive pass and puts a shared gate in
 * front of them. The constructor prepares the statements and keeps the outcome in m_prepareResult;
 * each operation checks that outcome and then forwards to the store that owns the statement. A new
 * sender therefore goes through findSender(), insertSender(), insertThread() and
 * insertThreadRecipient() before its message can be stored with a thread id.
 */
#include "ReceiveStatements.h"

ReceiveStatements::ReceiveStatements(sqlite3 *db) : m_recipients(db), m_threads(db), m_messages(db)
{
    // Each step runs only while the result is still good, so the first failure is the one kept and
    // a later success cannot overwrite it.
    m_prepareResult =
        m_recipients.prepare({RecipientStore::SelectSender, RecipientStore::InsertSender});
    if (m_prepareResult)
        m_prepareResult = m_threads.prepare({ThreadStore::SelectThread, ThreadStore::InsertThread,
                                             ThreadStore::InsertThreadRecipient});
    if (m_prepareResult)
        m_prepareResult = m_messages.prepare({MessageStore::InsertReceivedMessage});
    if (m_prepareResult)
        m_prepareResult = m_threads.prepare({ThreadStore::IncrementUnreadCount});
}

StoreResult<std::optional<qint64>> ReceiveStatements::findSender(const QString &destination,
                                                                 int chatServiceId)
{
    if (!m_prepareResult)
        return m_prepareResult.error();
    return m_recipients.findSender(destination, chatServiceId);
}

StoreResult<qint64> ReceiveStatements::insertSender(const QString &destination, int chatServiceId,
                                                    int cannotCall)
{
    if (!m_prepareResult)
        return m_prepareResult.error();
    return m_recipients.insertSender(destination, chatServiceId, cannotCall);
}

StoreResult<std::optional<qint64>> ReceiveStatements::findThread(qint64 recipientId)
{
    if (!m_prepareResult)
        return m_prepareResult.error();
    return m_threads.threadOfRecipient(recipientId);
}

StoreResult<qint64> ReceiveStatements::insertThread(qint64 recipientId)
{
    if (!m_prepareResult)
        return m_prepareResult.error();
    // The identity of a one-recipient thread is the id as text, so recipient 42 is stored as "42".
    // findThread() relies on this form; another spelling, such as a leading zero, would not be
    // found again.
    return m_threads.insertThread(QString::number(recipientId));
}

StoreResult<> ReceiveStatements::insertThreadRecipient(qint64 threadId, qint64 recipientId)
{
    if (!m_prepareResult)
        return m_prepareResult;
    return m_threads.insertThreadRecipient(threadId, recipientId);
}

StoreResult<> ReceiveStatements::insertMessage(qint64 serverMessageId, qint64 threadId,
                                               const QString &timeStamp, const QString &text,
                                               int isInbound)
{
    if (!m_prepareResult)
        return m_prepareResult;
    return m_messages.insertReceivedMessage(serverMessageId, threadId, timeStamp, text, isInbound);
}

StoreResult<> ReceiveStatements::incrementUnreadCount(qint64 threadId)
{
    if (!m_prepareResult)
        return m_prepareResult;
    return m_threads.incrementUnreadCount(threadId);
}
