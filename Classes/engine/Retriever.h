#pragma once

#include "Classes/engine/ReceiveStatements.h"
#include "Classes/shell/network/ApiRequestDelegate.h"
#include "Classes/shell/network/NetworkOperation.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class SqliteConnection;
class ApiRequest;
class ChatService;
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
    // The last server message id never passes a message that failed to store: from the pass's
    // first such failure on it stays where it is, so that the next pass fetches that message
    // again (what stored after it is then dropped as already stored). The id is kept in memory
    // during the pass and written at the first failure and at the end.
    void processMessages(const QVariantMap &rootObject);
    static bool isInbound(const QVariantMap &message);
    static bool isOutbound(const QVariantMap &message);
    // Each stores one message and answers its server id, 0 when it was skipped or could not be
    // stored. With a connection they use it as it is (the inbound one needs the pass's
    // statements prepared on it, the outbound one the sender's insert); with null they open a
    // connection of their own, run inside one transaction, rolled back unless the message was
    // stored (or was stored already), and close it. The outbound one then prepares and
    // finalizes `withSender`'s insert on that connection itself.
    qint64 processInboundMessage(const QVariantMap &message, sqlite3 *withDb);
    qint64 processOutboundMessage(const QVariantMap &message, sqlite3 *withDb, Sender &withSender);
    // Whether the last processInboundMessage / processOutboundMessage failed to write what it
    // should have (a SQLite failure); a skipped or malformed message is no failure.
    bool lastStoreFailed() const { return m_lastOutcome == StoreOutcome::Failed; }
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
    // Stores one message on a connection of its own inside one transaction, under the write lock:
    // `work` stores it and answers its server id, or sets a failure that came before storing.
    // Committed when the message was kept, rolled back otherwise; failures are reported.
    using OwnTransactionWork =
        std::function<qint64(SqliteConnection &connection, std::optional<StoreError> &failure)>;
    qint64 storeInOwnTransaction(const OwnTransactionWork &work);
    enum class StoreOutcome { Skipped, Stored, AlreadyStored, Failed };

    Retriever() = default;
    void finishPass(int messageCount);
    static void resetAccount();
    static void showMalformed(const QString &text);
    // The thread screen's thread when it is on top, else 0.
    static int openThreadId();
    qint64 storeInboundMessage(const QVariantMap &message, sqlite3 *db,
                               ReceiveStatements &statements);
    qint64 storeOutboundMessage(const QVariantMap &message, sqlite3 *db, Sender &sender);
    // The registered service of a service id text; looked up once per pass.
    std::shared_ptr<ChatService> chatServiceForIdText(const QString &serviceIdText);
    bool lastStoreKept() const
    {
        return m_lastOutcome == StoreOutcome::Stored ||
               m_lastOutcome == StoreOutcome::AlreadyStored;
    }

    std::optional<ReceiveStatements> m_statements;
    StoreOutcome m_lastOutcome = StoreOutcome::Skipped;
    // Services by id text, filled during a pass and dropped at its end; null while no pass runs.
    std::optional<QHash<QString, std::shared_ptr<ChatService>>> m_passServices;
    int m_numInboundProcessed = 0;
    int m_numOutboundProcessed = 0;
    bool m_finishPosted = false;
    static std::atomic<qint64> s_initialServerMessageId;
};
