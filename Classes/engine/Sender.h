#pragma once

#include "Classes/engine/KolvoMessage.h"
#include "Classes/engine/MessageStore.h"
#include "Classes/engine/Recipient.h"
#include "Classes/shell/network/ApiRequestDelegate.h"
#include "Classes/shell/network/NetworkOperation.h"

#include <QMetaType>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <map>
#include <memory>
#include <optional>
#include <vector>

class ApiRequest;
struct sqlite3;

// Puts outgoing messages into the store and sends them. The store operations (addMessage,
// findOrCreateThread) run on the main thread for the screens and on the network thread for the
// receive pass, always under the store's write lock. The network pass sends every unsent
// message at once, one "send_message" request each, and applies each reply: the server id, one
// status row per receiver and the message's overall status.
class Sender : public NetworkOperation, public ApiRequestDelegate
{
public:
    // A message was stored: userInfo {"message": the stored KolvoMessage, with its local id,
    // thread and status; "is_retriever": true when the receive pass stored it}. The recipients
    // of a message sent here hold their names and pictures, read on the connection that stored
    // it, so that a screen showing it at once reads none itself.
    static const QString kMessageAddedNotification;
    static const QString kMessageSentNotification;
    // A message's status changed: userInfo {"client_message_id", "new_status"} (numbers). A
    // message the account sent from another device is stored by the receive pass with its
    // final status at once, never as unsent; this notification still follows its "added" one
    // with that final status, so that the inbox and thread models, which learn statuses only
    // from here, show it as they show any other status change.
    static const QString kMessageStatusChangedNotification;
    static const QString kSendMessageMethod;

    static std::shared_ptr<Sender> sender();
    ~Sender() override;

    // Seconds between a screen's new message and the send pass it starts.
    static constexpr double kSendDelay = 0.25;
    // The screens' one way to send: stores the recipients that have no row yet (a number typed
    // or picked on the compose screen; an address-book pass is queued for them), then a new
    // message of `text` to `recipients` (unsent, in their thread) on the calling thread, then
    // starts a send pass kSendDelay later on the shared scheduler. The pass is held by the
    // scheduler, not by the caller, so a screen that closes right away does not hold the message
    // back. Answers the message, with its thread and local id when it was stored (0 otherwise).
    static std::shared_ptr<KolvoMessage> sendNewMessage(const QString &text,
                                                        const Recipient::List &recipients);
    // Stores each recipient that holds no id and has no row yet, keeping the service it was
    // picked on; queues the address-book pass when one was stored.
    static void storeNewRecipients(const Recipient::List &recipients);
    // A failed message goes out again: marked unsent, then a send pass. Answers false when its
    // status could not be written (nothing is sent then).
    static bool resendMessage(int clientMessageId);

    // Stores `message` in its recipients' thread with status 3 (unsent) and answers its local
    // id, 0 when nothing was stored. With a connection, prepareToAddMessagesWithDb() must have
    // been called on it. A message whose recipients cannot form a thread is not stored.
    int addMessage(const std::shared_ptr<KolvoMessage> &message, sqlite3 *withDb, bool isRetriever);
    // As addMessage, with the row written with `status` in the same insert (a message the
    // account sent from another device already has its final status).
    int addMessageWithStatus(const std::shared_ptr<KolvoMessage> &message, sqlite3 *withDb,
                             bool isRetriever, int status);
    int prepareToAddMessagesWithDb(sqlite3 *db);
    int doneAddingMessagesWithDb(sqlite3 *db);

    // The thread of the recipient set, created when there is none; 0 on failure. An empty set
    // or a recipient that has no stored row cannot form a thread.
    static int findOrCreateThread(const Recipient::List &recipients, sqlite3 *withDb);

    using NetworkOperation::addToQueue;
    bool addToQueue(bool force) override;
    void main() override;

    void sendUnsentMessagesWithDb(sqlite3 *db);
    void processResultsForClientMessageId(int clientMessageId, const QVariantMap &withRootObject);
    static qint64 serverMessageIdFromSendMessageRootObject(const QVariantMap &rootObject);
    static int updateStatusForClientMessageId(int clientMessageId, int withStatus, sqlite3 *withDb);
    static int updateStatusesForServerMessageId(qint64 serverMessageId, int withClientMessageId,
                                                const QVariantList &withReceiverObjects,
                                                sqlite3 *withDb);
    // The overall status that the receivers give: delivered unless a receiver with a known
    // status says otherwise, the last such receiver deciding. A receiver's "unsent" counts as
    // pending: the server holds the message, so it must not go out again.
    static int overallStatusOfReceivers(const QVariantList &receiverObjects);
    // Whether the last addMessage failed for another reason than the message being stored
    // already.
    bool lastAddFailed() const { return m_lastAddFailed; }
    // The "receiver" elements of a reply element (one or a list) as a list of maps.
    static QVariantList receiverObjects(const QVariantMap &element);
    // Posts kMessageStatusChangedNotification on the main thread without waiting.
    static void postStatusChanged(int clientMessageId, int status);
    // Opens a URL through the navigator, on the main thread.
    static void openUrl(const QString &url);

    int pendingSends() const { return m_pendingSends; }

    void requestDidFinishLoad(URLRequest *request) override;
    void didFailLoadWithError(URLRequest *request, const NetworkError &error) override;
    void requestDidCancelLoad(URLRequest *request) override;
    bool handledApiRequestError(ApiRequest *request, const ApiRequestError &error) override;

private:
    Sender() = default;
    // Takes the request out of the pass (answering its local id) and counts it down.
    std::optional<int> finishRequest(URLRequest *request);
    void countDown();
    // The status code that a receiver reports, as the overall status counts it; 0 to skip it.
    static int receiverStatusCode(const QVariantMap &receiver);

    // The sent-message insert, prepared once on the connection of a pass (or of one store).
    std::optional<MessageStore> m_addStore;
    int m_pendingSends = 0;
    bool m_lastAddFailed = false;
    // The requests of this pass still waiting for their answer (held by the operation's
    // request owner) and the local id each carries; only on the queue's thread.
    std::map<URLRequest *, int> m_inFlight;
};

Q_DECLARE_METATYPE(std::shared_ptr<KolvoMessage>)
