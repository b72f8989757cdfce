#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>

class Recipient;

// One text message as the engine and the screens hand it around: one about to be sent, one the
// account sent from another device, a row of the thread screen, or the carrier of a local id on
// a send request. Its stored form is a row of the messages table. Shared across threads by
// std::shared_ptr; every field is read and written atomically.
class KolvoMessage
{
public:
    // Status codes of the status field, of messages.status and statuses.status, and of the
    // server's receiver status strings.
    enum MessageStatus : int {
        MessageStatusError = -1,
        MessageStatusUnknown = 0,
        MessageStatusPending = 1,
        MessageStatusDelivered = 2,
        MessageStatusUnsent = 3,
        MessageStatusClientOffline = 4,
    };

    // Server id 0, the server-corrected current time, everything else zero or empty.
    KolvoMessage();
    KolvoMessage(const KolvoMessage &) = delete;
    KolvoMessage &operator=(const KolvoMessage &) = delete;

    QString text() const;
    void setText(const QString &text);

    // UTC.
    QDateTime timeStamp() const;
    void setTimeStamp(const QDateTime &timeStamp);
    // The store's timestamp text of timeStamp: UTC "yyyy-MM-dd HH:mm:ss.SSS".
    QString timeStampString() const;

    // 0 while the server has not accepted the message.
    qint64 serverMessageId() const { return m_serverMessageId.load(); }
    void setServerMessageId(qint64 id) { m_serverMessageId.store(id); }

    // The other parties of the message's thread.
    QList<std::shared_ptr<Recipient>> recipients() const;
    void setRecipients(const QList<std::shared_ptr<Recipient>> &recipients);
    void addRecipient(const std::shared_ptr<Recipient> &recipient);

    // True for a received message, system messages included.
    bool inbound() const { return m_inbound.load(); }
    void setInbound(bool inbound) { m_inbound.store(inbound); }

    // threads.thread_id; set when the message is stored.
    int threadId() const { return m_threadId.load(); }
    void setThreadId(int threadId) { m_threadId.store(threadId); }

    int status() const { return m_status.load(); }
    void setStatus(int status) { m_status.store(status); }

    // messages.client_message_id; set when the message is stored.
    int clientMessageId() const { return m_clientMessageId.load(); }
    void setClientMessageId(int id) { m_clientMessageId.store(id); }

    bool systemMsg() const { return m_systemMsg.load(); }
    void setSystemMsg(bool systemMsg) { m_systemMsg.store(systemMsg); }

    // The wire string of a status code; any code outside -1...4 gives "unknown".
    static QString statusStringFromMessageStatus(int status);
    // The code of a wire string, ignoring case; anything unrecognised (also "unknown", empty
    // and null) gives 0.
    static int messageStatusFromStatusString(const QString &string);

private:
    mutable std::mutex m_mutex; // guards the text, time and recipients
    QString m_text;
    QDateTime m_timeStamp;
    QList<std::shared_ptr<Recipient>> m_recipients;

    std::atomic<qint64> m_serverMessageId{0};
    std::atomic<bool> m_inbound{false};
    std::atomic<int> m_threadId{0};
    std::atomic<int> m_status{0};
    std::atomic<int> m_clientMessageId{0};
    std::atomic<bool> m_systemMsg{false};
};
