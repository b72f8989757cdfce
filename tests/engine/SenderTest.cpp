/*
 * Sends stored messages to a local fake web service and checks the requests, the rows left in the
 * database and the notifications posted. Most tests store a message with status 3 (unsent), give
 * the service a reply, run one send pass and read the status back: 1 is pending, 2 delivered, 4
 * client offline and -1 failed. A message is known by two ids, the local row id and the id the
 * server assigns, and several tests check that a reply finds the right row through them. Storing a
 * message posts a notification too, so tests clear the recorded ones before a pass whose posts
 * they count.
 */
#include "Classes/engine/Sender.h"
#include "Classes/engine/KolvoMessage.h"
#include "Classes/shell/errors/ErrorHandler.h"
#include "Classes/shell/network/ApiRequest.h"
#include "Classes/shell/text/KolvoAdditions.h"
#include "EngineServiceFixture.h"
#include "tools/fakeservice/FakeService.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

namespace {

const QString kSendPath = u"/RestWeb/send_message.aspx"_s;

// Builds one receiver element of a reply. The values go in unescaped and through chained arg()
// calls, so they must hold no markup characters and no percent sign followed by a digit.
QByteArray receiverXml(const QString &destination, int serviceId, const QString &status,
                       qint64 serverId)
{
    return QStringLiteral("<receiver destination=\"%1\" destination_service_id=\"%2\" "
                          "cannot_call=\"0\" status=\"%3\" server_message_id=\"%4\"/>")
        .arg(destination)
        .arg(serviceId)
        .arg(status)
        .arg(serverId)
        .toUtf8();
}

} // namespace

class SenderTest : public EngineServiceFixture
{
protected:
    void SetUp() override
    {
        EngineServiceFixture::SetUp();
        record({Sender::kMessageAddedNotification, Sender::kMessageSentNotification,
                Sender::kMessageStatusChangedNotification});
    }

    // Creates or finds a database row for each number, so the recipients have the ids a thread
    // needs. The message itself is not stored yet.
    std::shared_ptr<KolvoMessage> messageTo(const QStringList &numbers, const QString &text)
    {
        auto message = std::make_shared<KolvoMessage>();
        message->setText(text);
        for (const QString &number : numbers)
            message->addRecipient(
                Recipient::findOrCreateRecipientWithPhoneNumber(number, texting, false, nullptr));
        return message;
    }

    // Returns the local message id, which is 0 if nothing was stored. The final false marks the
    // message as not coming from the retriever, and ends up in the notification as is_retriever.
    int store(const QStringList &numbers, const QString &text)
    {
        return Sender::sender()->addMessage(messageTo(numbers, text), nullptr, false);
    }

    // Gives the status as text, or an empty string when the row does not exist, so a missing
    // message cannot pass for one with status 0.
    static QString statusOf(int clientMessageId)
    {
        return rows(u"SELECT status FROM messages WHERE client_message_id=?"_s, {clientMessageId})
            .value(0)
            .value(0);
    }

    void runPass()
    {
        // main() is called directly, without the queue. The local pointer keeps the sender alive
        // until drain() returns, so replies handled there still have their object.
        auto sender = Sender::sender();
        sender->main();
        drain();
    }
};

TEST_F(SenderTest, AddMessageStoresUnsentRowInTheRecipientsThreadAndTellsTheScreens)
{
    auto message = messageTo({u"+15552223333"_s, u"+15554445555"_s}, u"hello"_s);
    const int first = Sender::sender()->addMessage(message, nullptr, false);
    ASSERT_GT(first, 0);
    EXPECT_EQ(message->clientMessageId(), first);
    EXPECT_GT(message->threadId(), 0);
    // The parties hold their names, read where the message was stored, for the screens that
    // show it at once.
    for (const std::shared_ptr<Recipient> &party : message->recipients())
        EXPECT_EQ(party->compositeName(),
                  KolvoAdditions::stringAsPhoneNumber(party->phoneNumber()));
    EXPECT_EQ(
        rows(u"SELECT thread_id, text, is_inbound, status, server_message_id FROM messages"_s),
        (QList<QStringList>{
            {QString::number(message->threadId()), u"hello"_s, u"0"_s, u"3"_s, QString()}}));

    // The same set in another order finds the same thread.
    auto again = messageTo({u"+15554445555"_s, u"+15552223333"_s}, u"again"_s);
    EXPECT_GT(Sender::sender()->addMessage(again, nullptr, true), first);
    EXPECT_EQ(again->threadId(), message->threadId());
    EXPECT_EQ(countRows(u"threads"_s), 1);

    drain();
    const QList<Notification> added = postedNamed(Sender::kMessageAddedNotification);
    ASSERT_EQ(added.size(), 2);
    EXPECT_EQ(added[0].userInfo.value(u"message"_s).value<std::shared_ptr<KolvoMessage>>(),
              message);
    EXPECT_FALSE(added[0].userInfo.value(u"is_retriever"_s).toBool());
    EXPECT_TRUE(added[1].userInfo.value(u"is_retriever"_s).toBool());
}

TEST_F(SenderTest, AddMessageWithADuplicateServerIdStoresNothingAndReportsNothing)
{
    auto first = messageTo({u"+15552223333"_s}, u"one"_s);
    // The id is 2^32 + 5. Cut to 32 bits it would be stored as 5, which the text comparison at the
    // end would reveal.
    first->setServerMessageId(4294967301LL);
    auto sender = Sender::sender();
    EXPECT_GT(sender->addMessage(first, nullptr, true), 0);
    auto duplicate = messageTo({u"+15552223333"_s}, u"one"_s);
    duplicate->setServerMessageId(4294967301LL);
    // A server id that is already stored is an expected case, not an error: the call answers 0,
    // the first row stays alone and the user hears nothing.
    EXPECT_EQ(sender->addMessage(duplicate, nullptr, true), 0);
    EXPECT_EQ(countRows(u"messages"_s), 1);
    EXPECT_TRUE(engineHooks->errors().empty());
    EXPECT_EQ(rows(u"SELECT server_message_id FROM messages"_s).value(0).value(0), u"4294967301"_s);
}

TEST_F(SenderTest, ThreadNeedsStoredRecipients)
{
    EXPECT_EQ(Sender::findOrCreateThread({}, nullptr), 0);
    // A recipient object without a row has id 0.
    auto unsaved = std::make_shared<Recipient>();
    unsaved->setPhoneNumber(u"+15559990000"_s);
    const auto stored =
        Recipient::findOrCreateRecipientWithPhoneNumber(u"+15552223333"_s, texting, false, nullptr);
    // One recipient without a row voids the whole set. No thread is made for the stored one alone,
    // since that would put the message in the wrong conversation.
    EXPECT_EQ(Sender::findOrCreateThread({stored, unsaved}, nullptr), 0);
    EXPECT_EQ(countRows(u"threads"_s), 0);
    EXPECT_EQ(countRows(u"thread_recipients"_s), 0);

    auto message = std::make_shared<KolvoMessage>();
    message->setText(u"to nobody"_s);
    EXPECT_EQ(Sender::sender()->addMessage(message, nullptr, false), 0);
    EXPECT_EQ(countRows(u"messages"_s), 0);
    // The stored recipient gets a thread when alone, which shows that the refusal above was due to
    // the unsaved one.
    EXPECT_GT(Sender::findOrCreateThread({stored}, nullptr), 0);
}

TEST_F(SenderTest, PassWithNothingUnsentSendsAndPostsNothing)
{
    runPass();
    EXPECT_EQ(service.requestCount(), 0);
    EXPECT_TRUE(posted.isEmpty());
}

TEST_F(SenderTest, PassWithoutAccountOrPushTokenLeavesRowsUnsent)
{
    const int id = store({u"+15552223333"_s}, u"hi"_s);
    // Only the token is cleared here, and that is enough to hold the pass back. The row stays at
    // 3, not -1, so it remains unsent and has not failed.
    Settings::sharedInstance().setEncodedPushNotificationToken(QString());
    runPass();
    EXPECT_EQ(service.requestCount(), 0);
    EXPECT_EQ(statusOf(id), u"3"_s);
}

TEST_F(SenderTest, OneMessageIsSentWithItsParametersAndGetsItsReply)
{
    service.requireApiSignature(Configuration::apiSigningKey());
    Settings::sharedInstance().setShareMyLocation(true);
    Settings::sharedInstance().setCurrentLatitude(u"45.5"_s);
    Settings::sharedInstance().setCurrentLongitude(u"-73.6"_s);
    const int id = store({u"+15552223333"_s}, u"hi there"_s);
    service.setReply(kSendPath,
                     xmlReply(receiverXml(u"+15552223333"_s, 0, u"delivered"_s, 4294967303LL)));
    posted.clear();
    runPass();

    ASSERT_EQ(service.requestsForPath(kSendPath).size(), 1);
    EXPECT_TRUE(service.signatureFailures().isEmpty());
    const FakeService::Request sent = service.requestsForPath(kSendPath).first();
    EXPECT_EQ(sent.fields.value(u"source"_s), u"+15550001111"_s);
    // The destination is written as the service id, a slash and the number.
    EXPECT_EQ(sent.fields.value(u"destinations"_s), u"0/+15552223333"_s);
    EXPECT_EQ(sent.fields.value(u"text"_s), u"hi there"_s);
    // The id sent is the local row id plus the database's creation time: row 1 with a creation
    // time of 1300000000 goes out as 1300000001.
    EXPECT_EQ(sent.fields.value(u"client_message_id"_s),
              QString::number(id + Settings::sharedInstance().dbCreationUnixTime()));
    EXPECT_EQ(sent.fields.value(u"latitude"_s), u"45.5"_s);
    EXPECT_EQ(sent.fields.value(u"longitude"_s), u"-73.6"_s);
    EXPECT_TRUE(sent.fields.contains(u"locationFixTimeStamp"_s));

    EXPECT_EQ(rows(u"SELECT server_message_id, status FROM messages"_s),
              (QList<QStringList>{{u"4294967303"_s, u"2"_s}}));
    EXPECT_EQ(rows(u"SELECT s.server_message_id, r.destination, s.status FROM statuses s JOIN "
                   "recipients r ON r.recipient_id = s.recipient_id"_s),
              (QList<QStringList>{{u"4294967303"_s, u"+15552223333"_s, u"2"_s}}));
    EXPECT_EQ(postedNamed(Sender::kMessageSentNotification).size(), 1);
    const QList<Notification> changed = postedNamed(Sender::kMessageStatusChangedNotification);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0].userInfo.value(u"client_message_id"_s).toInt(), id);
    EXPECT_EQ(changed[0].userInfo.value(u"new_status"_s).toInt(), 2);
}

TEST_F(SenderTest, TwoMessagesGoOutTogetherAndRepliesInAnyOrderFindTheirMessage)
{
    const int first = store({u"+15552223333"_s}, u"first"_s);
    // Stored without a plus, while the reply below names +100004567. The reply must still reach
    // this message, so it cannot depend on both spellings being equal.
    const int second = store({u"100004567"_s}, u"second"_s);
    const int creation = Settings::sharedInstance().dbCreationUnixTime();
    // The first message's reply comes last.
    service.setValidator(
        [&](const FakeService::Request &request) -> std::optional<FakeService::Reply> {
            const int local = request.fields.value(u"client_message_id"_s).toInt() - creation;
            // The validator takes the creation time off the id again to learn which message it is
            // answering. This reply is held back by 400, so the second message's reply overtakes
            // it.
            if (local == first)
                return xmlReply(receiverXml(u"+15552223333"_s, 0, u"pending"_s, 5000000001LL), 400);
            return xmlReply(receiverXml(u"+100004567"_s, 0, u"delivered"_s, 5000000002LL));
        });
    posted.clear();
    QElapsedTimer timer;
    timer.start();
    runPass();

    EXPECT_EQ(service.requestsForPath(kSendPath).size(), 2);
    // There is one sent notification for the whole pass, not one for each message.
    EXPECT_EQ(postedNamed(Sender::kMessageSentNotification).size(), 1);
    EXPECT_EQ(rows(u"SELECT client_message_id, server_message_id, status FROM messages ORDER BY "
                   "client_message_id"_s),
              (QList<QStringList>{{QString::number(first), u"5000000001"_s, u"1"_s},
                                  {QString::number(second), u"5000000002"_s, u"2"_s}}));
    // Both were out together: the pass took one delay, not a delay per message.
    EXPECT_LT(timer.elapsed(), 3000);
}

TEST_F(SenderTest, OverallStatusFollowsTheLastReceiverThatIsNotDelivered)
{
    struct Case
    {
        const char *name;
        QList<std::pair<QString, int>> receivers; // status, service id
        int overall;
        int statusRows;
    };
    // A delivered receiver never hides another state: delivered and pending give 1 in either
    // order. An unrecognised status is passed over, so "bogus" alone leaves the overall 2 and
    // stores no row. A receiver on the unregistered service 9 still sets the overall status to 1,
    // but gets no row in statuses.
    const Case cases[] = {
        {"delivered then pending", {{u"delivered"_s, 0}, {u"pending"_s, 0}}, 1, 2},
        {"pending then delivered", {{u"pending"_s, 0}, {u"delivered"_s, 0}}, 1, 2},
        {"delivered alone", {{u"delivered"_s, 0}}, 2, 1},
        {"unrecognised", {{u"bogus"_s, 0}}, 2, 0},
        {"client offline", {{u"delivered"_s, 0}, {u"clientoffline"_s, 0}}, 4, 2},
        // The server holds the message: a receiver's "unsent" must not queue it again.
        {"unsent from a receiver", {{u"unsent"_s, 0}}, 1, 1},
        {"unregistered service", {{u"pending"_s, 9}}, 1, 0},
    };
    // Starts above 2147483647, the largest signed 32-bit value. Each case takes the next id, so
    // the count of status rows at the end covers that case alone.
    qint64 serverId = 3000000000LL;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int id = store({u"+15552223333"_s}, QString::fromUtf8(c.name));
        ++serverId;
        // Gives the row its server id directly, as if an earlier send had been accepted, so the
        // status update can be tested without a request.
        exec(u"UPDATE messages SET server_message_id=? WHERE client_message_id=?"_s,
             {serverId, id});
        QVariantList receivers;
        // Numbers the receivers of a case as +15550000001, +15550000002 and so on. With equal
        // numbers, two receivers would be one recipient and the row counts would mean nothing.
        int n = 0;
        for (const auto &[status, serviceId] : c.receivers)
            receivers.append(QVariantMap{
                {u"destination"_s, QStringLiteral("+1555000%1").arg(++n, 4, 10, QChar(u'0'))},
                {u"destination_service_id"_s, QString::number(serviceId)},
                {u"status"_s, status},
                {u"server_message_id"_s, QString::number(serverId)}});
        EXPECT_EQ(Sender::updateStatusesForServerMessageId(serverId, id, receivers, nullptr),
                  SQLITE_OK);
        EXPECT_EQ(statusOf(id), QString::number(c.overall));
        EXPECT_EQ(rows(u"SELECT count(*) FROM statuses WHERE server_message_id=?"_s, {serverId})
                      .value(0)
                      .value(0)
                      .toInt(),
                  c.statusRows);
    }
}

TEST_F(SenderTest, FailuresMarkTheMessageFailed)
{
    // In each case the outcome must be -1, whether the service answers with an error, names no
    // receiver, gives a server id of 0 despite "delivered", or cannot be reached.
    struct Case
    {
        const char *name;
        FakeService::Reply reply;
        bool stopService;
    };
    FakeService::Reply apiError = xmlReply("<error><id>over_limit</id><message>Too many"
                                           "</message></error>");
    const Case cases[] = {
        {"error element", apiError, false},
        {"no receivers", xmlReply(""), false},
        {"zero ids", xmlReply(receiverXml(u"+15552223333"_s, 0, u"delivered"_s, 0)), false},
        {"transport failure", {}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the previous case's message, so the pass has just one to send and one status
        // change to post.
        exec(u"DELETE FROM messages"_s);
        const int id = store({u"+15552223333"_s}, u"x"_s);
        // The service is not started again, so the case that stops it has to be the last in the
        // table.
        if (c.stopService)
            service.stop();
        else
            service.setReply(kSendPath, c.reply);
        posted.clear();
        runPass();
        EXPECT_EQ(statusOf(id), u"-1"_s);
        const QList<Notification> changed = postedNamed(Sender::kMessageStatusChangedNotification);
        ASSERT_EQ(changed.size(), 1);
        EXPECT_EQ(changed[0].userInfo.value(u"new_status"_s).toInt(), -1);
        EXPECT_EQ(changed[0].userInfo.value(u"client_message_id"_s).toInt(), id);
        // These failures show on the message alone; no alert is raised. The INACTIVE error in the
        // next test is the one that does raise it.
        EXPECT_EQ(ErrorHandler::sharedInstance().isShowingErrorAlert(), false);
    }
}

TEST_F(SenderTest, InactiveIsLeftToTheStandardReport)
{
    service.setReply(kSendPath, xmlReply("<error><id>INACTIVE</id><message>m</message></error>"));
    const int id = store({u"+15552223333"_s}, u"x"_s);
    runPass();
    EXPECT_EQ(statusOf(id), u"-1"_s);
    drain();
    EXPECT_TRUE(ErrorHandler::sharedInstance().isShowingErrorAlert());
}

TEST_F(SenderTest, MessageOfAThreadWithoutRecipientsIsMarkedFailedWithoutARequest)
{
    // The row is written by SQL because findOrCreateThread() refuses an empty set of recipients.
    // The message then has nobody to go to, and leaving it at 3 would keep it unsent for good.
    const qint64 thread = exec(u"INSERT INTO threads (recipient_ids) VALUES ('')"_s);
    const qint64 id = exec(u"INSERT INTO messages (thread_id, time_stamp, text, is_inbound, "
                           "status) VALUES (?, '2011-03-04 17:22:05.123', 'lost', 0, 3)"_s,
                           {thread});
    runPass();
    EXPECT_EQ(service.requestCount(), 0);
    EXPECT_EQ(statusOf(int(id)), u"-1"_s);
}

TEST_F(SenderTest, CancelledPassLeavesTheMessageUnsent)
{
    FakeService::Reply never;
    // A request that is never answered keeps the send under way until it is cancelled, so the
    // outcome does not depend on how fast a reply would come.
    never.neverAnswer = true;
    service.setReply(kSendPath, never);
    const int id = store({u"+15552223333"_s}, u"x"_s);
    auto sender = Sender::sender();
    // Cancelled once the request is out, however slowly the machine runs.
    QTimer poll;
    // The timer keeps firing after the request has been seen, so cancel() may be called several
    // times and has to tolerate that.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!service.requestsForPath(kSendPath).isEmpty())
            sender->cancel();
    });
    poll.start(20);
    sender->main();
    drain();
    EXPECT_EQ(service.requestsForPath(kSendPath).size(), 1);
    // Cancelling is not a failure: the row goes back to waiting with status 3 instead of -1, and
    // no send is left pending.
    EXPECT_EQ(statusOf(id), u"3"_s);
    EXPECT_EQ(sender->pendingSends(), 0);
}

TEST_F(SenderTest, QueueHoldsAtMostTwoSendPasses)
{
    FakeService::Reply never;
    // The unanswered request keeps the first pass busy, and the stored message gives it something
    // to send. Otherwise a pass could finish between the calls and make room for the third.
    never.neverAnswer = true;
    service.setReply(kSendPath, never);
    store({u"+15552223333"_s}, u"x"_s);
    EXPECT_TRUE(Sender::sender()->addToQueue());
    EXPECT_TRUE(Sender::sender()->addToQueue());
    EXPECT_FALSE(Sender::sender()->addToQueue());
}

TEST_F(SenderTest, ReplyFindsItsMessageByTheLocalIdItWasSentWith)
{
    const int first = store({u"+15552223333"_s}, u"first"_s);
    const int second = store({u"+15552223333"_s}, u"second"_s);
    const int creation = Settings::sharedInstance().dbCreationUnixTime();
    ASSERT_GT(creation, 0);
    // Each reply carries an id derived from the local id the request was sent with.
    service.setValidator(
        [creation](const FakeService::Request &request) -> std::optional<FakeService::Reply> {
            // The server id is built from the local id, so row 1 must end up with 7000000001 and
            // row 2 with 7000000002. Swapped replies would show at once.
            const qint64 local =
                request.fields.value(u"client_message_id"_s).toLongLong() - creation;
            return xmlReply(receiverXml(u"+15552223333"_s, 0, u"delivered"_s, 7000000000LL + local),
                            300);
        });
    // The database's creation time changes while the requests are out: the replies must not
    // be matched by subtracting it again.
    QTimer::singleShot(
        0, [creation] { Settings::sharedInstance().setDbCreationUnixTime(creation + 1); });
    runPass();
    // Makes sure the creation time really changed during the pass; otherwise the test would prove
    // nothing. With creation time C, row 2 was sent as C + 2, and subtracting the new C + 1 would
    // give 1, the other message's row.
    ASSERT_EQ(Settings::sharedInstance().dbCreationUnixTime(), creation + 1);
    EXPECT_EQ(rows(u"SELECT client_message_id, server_message_id, status FROM messages ORDER BY "
                   "client_message_id"_s),
              (QList<QStringList>{
                  {QString::number(first), QString::number(7000000000LL + first), u"2"_s},
                  {QString::number(second), QString::number(7000000000LL + second), u"2"_s}}));
}
