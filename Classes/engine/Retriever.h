#pragma once

#include "Classes/engine/ReceiveStatements.h"
#include "Classes/shell/ApiRequestDelegate.h"
#include "Classes/shell/NetworkOperation.h"

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <atomic>
#include <memory>
#include <optional>

class ApiRequest;
class Sender;
struct sqlite3;

// One receive pass: a "get_messages" request for everything since the last stored server id,
// then the reply written into the store under its write lock (messages to the user, messages
// the user's number sent from another device, system messages), the screens told, the arrival
// sound played and address-book matching queued.
class Retriever : public NetworkOperation, public ApiRequestDelegate
{
public:
    static const QString kGetMessagesMethod;
    static const QString kDidStartLoadNotification;
    static const QString kDidFinishLoadNotification;
    static const QString kGotMessagesNotification;
    static const QString kMessageCountKey;

    static std::shared_ptr<Retriever> retriever();
    ~Retriever() override;

    using NetworkOperation::addToQueue;
    bool addToQueue(bool force) override;

    // Remembers the message whose push woke the application; its thread opens after the next
    // pass that counts a message. Main thread.
    static void setInitialServerMessageId(qint64 serverMessageId);
    static qint64 initialServerMessageId();

    void main() override;
    void retrieveMessages();

    static bool checkAway();
    static bool checkAwayUntil(const QDateTime &date);
    static QDateTime convertToUTC(const QDateTime &date);

    // Stores the messages of a "get_messages" reply root; the counters say what was counted.
    void processMessages(const QVariantMap &rootObject);
    static bool isInbound(const QVariantMap &message);
    static bool isOutbound(const QVariantMap &message);
    qint64 processInboundMessage(const QVariantMap &message, sqlite3 *withDb);
    qint64 processOutboundMessage(const QVariantMap &message, sqlite3 *withDb, Sender &withSender);
    static qint64 serverMessageIdFromMessageObject(const QVariantMap &message);
    int prepareInboundStatementsWithDb(sqlite3 *db);
    void finalizeInboundStatementsWithDb(sqlite3 *db);

    static void playSound();
    static void showDeviceSwapError();
    static void showInvalidMsg();
    static void closeModalAndOpenUrl(const QString &url);
    static void openUrl(const QString &url);

    int numInboundProcessed() const { return m_numInboundProcessed; }
    int numOutboundProcessed() const { return m_numOutboundProcessed; }

    void requestDidFinishLoad(URLRequest *request) override;
    void didFailLoadWithError(URLRequest *request, const NetworkError &error) override;
    void requestDidCancelLoad(URLRequest *request) override;
    bool handledApiRequestError(ApiRequest *request, const ApiRequestError &error) override;

private:
    Retriever() = default;
    void finishPass(int messageCount);
    static void resetAccount();
    static void showMalformed(const QString &text);

    std::optional<ReceiveStatements> m_statements;
    int m_numInboundProcessed = 0;
    int m_numOutboundProcessed = 0;
    bool m_finishPosted = false;
    static std::atomic<qint64> s_initialServerMessageId;
};
