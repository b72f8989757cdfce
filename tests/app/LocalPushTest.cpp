/*
 * Runs three simulated phones against the local service and checks which of them its pushes reach.
 * SetUp() connects each phone's push channel and gets it a device token, but the service links a
 * token to an account only when an authenticated API request carries it, which introduce() sends.
 * Tests then send messages through call() and read what each phone's recorder collected. To show
 * that a phone got nothing, they push a marker with flush() and count the signals. Everything
 * waits in the event loop, with no sleeps.
 */
#include "tools/localservice/LocalPush.h"
#include "platform/net/URLRequest.h"
#include "platform/net/URLRequestDelegate.h"
#include "platform/services/WebSocketPushService.h"
#include "tests/support/SignalRecorder.h"
#include "tests/support/TempEnvironment.h"
#include "tests/support/TrustedAuthority.h"
#include "tools/localservice/LocalService.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonObject>
#include <QThread>

#include <functional>
#include <memory>
#include <type_traits>

using namespace Qt::StringLiterals;

namespace {

// `done` ends the wait on either outcome, and `failed` lets call() tell a transport failure from a
// reply that carries an error in its body.
class Waiter : public URLRequestDelegate
{
public:
    void requestDidFinishLoad(URLRequest *) override { done = true; }
    void didFailLoadWithError(URLRequest *, const NetworkError &) override { done = failed = true; }
    bool done = false;
    bool failed = false;
};

// A device of one account: the real push channel, registered with the local endpoint.
struct Phone
{
    QString number;
    QString authToken;
    std::unique_ptr<WebSocketPushService> push;
    // Listens to `push` and is declared after it, so it is destroyed first.
    std::unique_ptr<SignalRecorder> received;
    // The token as the API takes it: the 32 bytes handed out at registration, written as 64
    // upper-case hex digits by connectPhone().
    QString token;
};

class LocalPushTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (Phone *phone : {&alice, &bob, &carol})
            service.addAccount({phone->number, phone->authToken, {}});
        ASSERT_TRUE(service.start(authority.serverIdentity()));
        ASSERT_GT(service.push().port(), 0);
        ASSERT_TRUE(service.push().url().startsWith(u"wss://127.0.0.1:"_s));
        for (Phone *phone : {&alice, &bob, &carol})
            ASSERT_NO_FATAL_FAILURE(connectPhone(*phone, phone->number + u"-device"_s));
    }

    void TearDown() override
    {
        for (Phone *phone : {&alice, &bob, &carol}) {
            // The recorder goes before the channel it listens to, and both go before the service
            // stops, so a closing connection isn't recorded.
            phone->received.reset();
            phone->push.reset();
        }
        service.stop();
    }

    // Registers the phone under `deviceId` and returns once its token has come. The token belongs
    // to the device id, so a second call with the same id gets the same token.
    void connectPhone(Phone &phone, const QString &deviceId)
    {
        WebSocketPushService::Options options;
        options.url = QUrl(service.push().url());
        options.deviceId = deviceId;
        phone.push = std::make_unique<WebSocketPushService>(options);
        phone.received = std::make_unique<SignalRecorder>(
            phone.push.get(), &WebSocketPushService::notificationReceived);
        // Both recorders are attached before registration starts, so no signal can come before
        // something listens for it.
        SignalRecorder registered(phone.push.get(), &WebSocketPushService::registered);
        phone.push->registerForRemoteNotifications(0xFF);
        ASSERT_TRUE(waitUntil([&] { return registered.size() == 1; }));
        const QByteArray token = registered.at(0).at(0).toByteArray();
        ASSERT_EQ(token.size(), 32);
        phone.token = QString::fromLatin1(token.toHex().toUpper());
    }

    // Sends one request of the service's API over HTTP and answers the reply's body.
    QByteArray call(const QString &method, const QVariantMap &fields)
    {
        // The wait keeps the event loop running, so the call looks synchronous to a test although
        // pushes may arrive at the phones during it.
        Waiter waiter;
        URLRequest request(service.baseUrl() + u"/RestWeb/"_s + method + u".xml"_s, &waiter);
        request.parameters() = fields;
        EXPECT_TRUE(request.send());
        EXPECT_TRUE(waitUntil([&] { return waiter.done; }));
        EXPECT_FALSE(waiter.failed);
        return request.responseData();
    }

    // The push token is a separate argument so that a test can present one account's credentials
    // with another device's token.
    QVariantMap credentials(const Phone &phone, const QString &pushToken) const
    {
        return {{u"teravox_phone_number"_s, phone.number},
                {u"auth_token"_s, phone.authToken},
                {u"push_notification_token"_s, pushToken}};
    }

    // Any authenticated request would carry the token; fetching messages is used because it stores
    // none.
    void introduce(const Phone &phone)
    {
        QVariantMap fields = credentials(phone, phone.token);
        fields.insert(u"since_id"_s, u"0"_s);
        call(u"get_messages"_s, fields);
    }

    // Every payload queued for `phone` before this call has reached it once this returns.
    void flush(Phone &phone)
    {
        const qsizetype before = phone.received->size();
        ASSERT_TRUE(service.push().pushToToken(phone.token, {{u"marker"_s, u"flush"_s}}));
        ASSERT_TRUE(waitUntil([&] { return phone.received->size() > before; }));
        EXPECT_EQ(phone.received->last().at(0).toMap().value(u"marker"_s).toString(), u"flush"_s);
    }

    TrustedAuthority authority;
    LocalService service;
    Phone alice{u"+15550001111"_s, u"alice-token"_s, {}, {}, {}};
    Phone bob{u"+15552223333"_s, u"bob-token"_s, {}, {}, {}};
    Phone carol{u"+15554445555"_s, u"carol-token"_s, {}, {}, {}};
};

TEST_F(LocalPushTest, AMessageIsPushedToTheReceiversDeviceOnly)
{
    for (const Phone *phone : {&alice, &bob, &carol})
        introduce(*phone);
    // Tokens are kept in upper case here, so the lower-case form checks that the lookup ignores
    // case.
    EXPECT_EQ(service.push().accountOfToken(bob.token.toLower()), bob.number);

    QVariantMap fields = credentials(alice, alice.token);
    fields.insert(u"destinations"_s, u"0/"_s + bob.number);
    fields.insert(u"text"_s, u"Lunch at noon?"_s);
    EXPECT_TRUE(call(u"send_message"_s, fields).contains("delivered"));
    ASSERT_EQ(service.messages().size(), 1);
    const QString serverId = QString::number(service.messages().first().serverMessageId);

    ASSERT_TRUE(waitUntil([&] { return bob.received->size() == 1; }));
    const QVariantMap payload = bob.received->at(0).at(0).toMap();
    // The type is checked by itself because toString() would also turn a number into the same
    // text.
    EXPECT_EQ(payload.value(u"svr_msg_id"_s).typeId(), QMetaType::QString);
    EXPECT_EQ(payload.value(u"svr_msg_id"_s).toString(), serverId);
    const QVariantMap alert = payload.value(u"aps"_s).toMap().value(u"alert"_s).toMap();
    EXPECT_EQ(alert.value(u"loc-key"_s).toString(), u"new_message"_s);
    EXPECT_EQ(alert.value(u"loc-args"_s).toList(), QVariantList{alice.number});

    for (Phone *other : {&alice, &carol}) {
        flush(*other);
        // The one signal is the marker from flush(); a push of the message would make it two.
        EXPECT_EQ(other->received->size(), 1) << other->number.toStdString();
    }
}

TEST_F(LocalPushTest, ATokenIsBoundOnlyByAnAuthenticatedRequestOfItsAccount)
{
    introduce(bob);
    // Carol's device claims Bob's number with a wrong auth token, then a token nobody was
    // issued is presented with Carol's real credentials.
    QVariantMap forged = credentials(bob, carol.token);
    // insert() replaces the right auth token from credentials(), which leaves Bob's number, a
    // wrong secret and Carol's device token.
    forged.insert(u"auth_token"_s, u"guessed"_s);
    forged.insert(u"since_id"_s, u"0"_s);
    EXPECT_TRUE(call(u"get_messages"_s, forged).contains("invalid_auth_token"));
    QVariantMap unknown = credentials(carol, QString(64, u'A'));
    unknown.insert(u"since_id"_s, u"0"_s);
    call(u"get_messages"_s, unknown);
    // Carol hasn't been introduced in this test, so an account here could only have come from one
    // of the two requests above.
    EXPECT_TRUE(service.push().accountOfToken(carol.token).isEmpty());
    EXPECT_TRUE(service.push().accountOfToken(QString(64, u'A')).isEmpty());

    QVariantMap fields = credentials(alice, alice.token);
    fields.insert(u"destinations"_s, u"0/"_s + bob.number);
    fields.insert(u"text"_s, u"hi"_s);
    call(u"send_message"_s, fields);
    ASSERT_TRUE(waitUntil([&] { return bob.received->size() == 1; }));
    flush(carol);
    // Only the marker: had the forged request bound Carol's device to Bob, she would have Bob's
    // message as well.
    EXPECT_EQ(carol.received->size(), 1);

    // A device that goes to another account follows it.
    introduce(carol);
    QVariantMap moved = credentials(carol, bob.token);
    moved.insert(u"since_id"_s, u"0"_s);
    call(u"get_messages"_s, moved);
    EXPECT_EQ(service.push().accountOfToken(bob.token), carol.number);
    // Bob had one token and it has moved, so no device is left for him. Carol now has two, her own
    // and Bob's, which gives the 2 below.
    EXPECT_EQ(service.push().pushToAccount(bob.number, {{u"x"_s, u"1"_s}}), 0);
    EXPECT_EQ(service.push().pushToAccount(carol.number, {{u"x"_s, u"1"_s}}), 2);
}

TEST_F(LocalPushTest, RegistrationKeepsTheDevicesTokenAndRefusesAnAnonymousDevice)
{
    // The same device on a new connection is given its token again and takes its pushes there.
    Phone again{bob.number, bob.authToken, {}, {}, {}};
    // This is the device id that SetUp() used for Bob, while his first connection is still open.
    ASSERT_NO_FATAL_FAILURE(connectPhone(again, bob.number + u"-device"_s));
    EXPECT_EQ(again.token, bob.token);
    EXPECT_NE(alice.token, bob.token);
    flush(again);

    // The device id is left unset, and that is what makes this device anonymous.
    WebSocketPushService::Options options;
    options.url = QUrl(service.push().url());
    WebSocketPushService anonymous(options);
    SignalRecorder failed(&anonymous, &WebSocketPushService::failedToRegister);
    anonymous.registerForRemoteNotifications(0xFF);
    ASSERT_TRUE(waitUntil([&] { return failed.size() == 1; }));
    EXPECT_FALSE(failed.at(0).at(0).toString().isEmpty());

    // A token that was never handed out is refused at once instead of being queued.
    EXPECT_FALSE(service.push().pushToToken(QString(64, u'B'), {{u"x"_s, u"1"_s}}));
}

TEST_F(LocalPushTest, ARepeatedClientMessageIdOfOneAccountIsTheSameMessage)
{
    for (const Phone *phone : {&alice, &bob, &carol})
        introduce(*phone);
    const auto send = [&](const Phone &from, const QString &clientMessageId, const QString &text) {
        QVariantMap fields = credentials(from, from.token);
        fields.insert(u"destinations"_s, u"0/"_s + bob.number);
        fields.insert(u"text"_s, text);
        fields.insert(u"client_message_id"_s, clientMessageId);
        return call(u"send_message"_s, fields);
    };

    // Alice's client lost the first answer and sends the same message again, text and all.
    const QByteArray first = send(alice, u"1700000001"_s, u"Lunch at noon?"_s);
    ASSERT_TRUE(first.contains("delivered"));
    // The whole reply is compared, so the server's message id has to be the same too, not just the
    // outcome.
    EXPECT_EQ(send(alice, u"1700000001"_s, u"Lunch at noon?"_s), first);
    EXPECT_EQ(send(alice, u"1700000001"_s, u"Lunch at noon?"_s), first);
    ASSERT_EQ(service.messages().size(), 1);
    const QString serverId = QString::number(service.messages().first().serverMessageId);
    EXPECT_TRUE(first.contains(serverId.toLatin1()));

    // Another id of the same account, and the same id from another account, are new messages.
    const QByteArray next = send(alice, u"1700000002"_s, u"Or one?"_s);
    // Carol reuses Alice's first id. It counts as new because a repeat is recognised by account
    // and client id together.
    const QByteArray carols = send(carol, u"1700000001"_s, u"Me too"_s);
    for (const QByteArray &answer : {next, carols}) {
        EXPECT_TRUE(answer.contains("delivered"));
        EXPECT_FALSE(answer.contains(serverId.toLatin1()));
    }
    QStringList texts;
    for (const LocalService::StoredMessage &message : service.messages())
        texts.append(message.source + u": "_s + message.text);
    EXPECT_EQ(texts, (QStringList{alice.number + u": Lunch at noon?"_s,
                                  alice.number + u": Or one?"_s, carol.number + u": Me too"_s}));

    // Bob's device was told of each message once.
    flush(bob);
    QStringList pushedIds;
    for (const QVariantList &signal : std::as_const(*bob.received))
        pushedIds.append(signal.at(0).toMap().value(u"svr_msg_id"_s).toString());
    // The marker from flush() has no message id and was added as an empty string, so it is dropped
    // before the comparison.
    pushedIds.removeAll(QString());
    QStringList storedIds;
    for (const LocalService::StoredMessage &message : service.messages())
        storedIds.append(QString::number(message.serverMessageId));
    // The lists are compared in order and with duplicates: three stored messages must give three
    // ids, and a push for either of Alice's repeats would add a fourth.
    EXPECT_EQ(pushedIds, storedIds);
}

} // namespace
