/*
 * Runs the engine's send, receive and delete paths against an in-process HTTPS service, and checks
 * both a device's SQLite rows and the service's own message list. One process plays every device:
 * switchTo points the environment, the settings and the shared instances at one device's folder,
 * so it has to be called before Sender, Retriever or MessageDeleter is used for that device. These
 * workers are run by calling main() directly, mostly followed by drain() to let queued events run
 * before the assertions. The service object outlives the switches, which is how a message gets
 * from one device to another.
 */
#include "Classes/engine/MessageDeleter.h"
#include "Classes/engine/Retriever.h"
#include "Classes/engine/Sender.h"
#include "Classes/shell/errors/ErrorHandler.h"
#include "Classes/shell/network/NetworkOperation.h"
#include "EngineFixture.h"
#include "tests/support/TrustedAuthority.h"
#include "tools/localservice/LocalService.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

// Two devices, each with its own documents folder and settings, talk through the local service
// over HTTPS: the engine runs for one device at a time in this process.
class EndToEndTest : public EngineFixture
{
protected:
    // The folder has to be filled in before switchTo, which creates the device's two directories
    // beneath it.
    struct Device
    {
        QString number;
        QString token;
        QString folder;
    };

    void SetUp() override
    {
        EngineFixture::SetUp();
        NetworkOperation::resetQueueForTesting();
        service.addAccount({alice.number, alice.token, {}});
        service.addAccount({bob.number, bob.token, {}});
        // switchTo reads service.port() for the server address, so the service has to be running
        // before the first switch.
        ASSERT_TRUE(service.start(authority.serverIdentity()));
        alice.folder = tempPath(u"alice"_s);
        bob.folder = tempPath(u"bob"_s);
    }

    void TearDown() override
    {
        // Queued requests are dropped while the service is still up, so none is left to run
        // against a stopped one.
        NetworkOperation::resetQueueForTesting();
        service.stop();
        ErrorHandler::resetSharedInstanceForTesting();
        EngineFixture::TearDown();
    }

    // Makes the device the current one. The paths are set before the resets, so that an instance
    // rebuilt afterwards starts from the new folder and not from the previous device's.
    void switchTo(const Device &device)
    {
        const QString documents = QDir(device.folder).filePath(u"Documents"_s);
        const QString data = QDir(device.folder).filePath(u"Data"_s);
        QDir().mkpath(documents);
        QDir().mkpath(data);
        qputenv("KOLVO_DOCUMENTS_DIR", documents.toUtf8());
        qputenv("KOLVO_DATA_DIR", data.toUtf8());
        UserDefaults::setStandardStoragePath(QDir(data).filePath(u"UserDefaults.cbor"_s));
        Bundle::resetForTesting();
        Settings::resetSharedInstanceForTesting();
        ApiRequest::resetClassDefaults();
        Database::resetSharedInstanceForTesting();
        ErrorHandler::resetSharedInstanceForTesting();
        markLaunchedBefore();
        // Not forced, so coming back to a device finds its earlier rows. The first test depends on
        // this when it returns to Alice and reads the message she sent.
        ASSERT_EQ(Database::sharedInstance().createIfNecessaryWithForce(false), 0);
        Settings &settings = Settings::sharedInstance();
        settings.setDefaultServer(QStringLiteral("127.0.0.1:%1").arg(service.port()));
        settings.setDefaultApplicationPath(u"RestWeb"_s);
        settings.setTeravoxPhoneNumber(device.number);
        settings.setTeravoxAuthToken(device.token);
        settings.setEncodedPushNotificationToken(u"push-"_s + device.number);
        settings.setTAndCAccepted(true);
    }

    static void drain()
    {
        // Repeated passes let a handler post an event that a later pass picks up. processEvents
        // does not wait for new events, so the work has to be queued by the time it is called.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    // Declared before the service and therefore destroyed after it.
    TrustedAuthority authority;
    LocalService service;
    Device alice{u"+15550001111"_s, u"alice-token"_s, {}};
    Device bob{u"+15552223333"_s, u"bob-token"_s, {}};
};

// Follows one message through its life: sent by Alice, fetched by Bob, then deleted by Bob while
// Alice's copy stays.
TEST_F(EndToEndTest, AliceSendsBobReceivesAndDeletes)
{
    switchTo(alice);
    auto message = std::make_shared<KolvoMessage>();
    message->setText(u"Lunch at noon?"_s);
    message->addRecipient(
        Recipient::findOrCreateRecipientWithPhoneNumber(bob.number, texting, false, nullptr));
    // The returned id is the row's client_message_id, by which the query below finds the message.
    const int localId = Sender::sender()->addMessage(message, nullptr, false);
    ASSERT_GT(localId, 0);
    Sender::sender()->main();
    drain();
    EXPECT_EQ(rows(u"SELECT status FROM messages WHERE client_message_id=?"_s, {localId}),
              (QList<QStringList>{{u"2"_s}}));
    ASSERT_EQ(service.messages().size(), 1);
    const qint64 serverId = service.messages().first().serverMessageId;
    // 4294967296 is 2 to the power of 32, so the id does not fit in 32 bits. The later comparisons
    // with serverId would fail if a step on the way cut it to an int.
    EXPECT_GT(serverId, 4294967296LL);

    switchTo(bob);
    auto retriever = Retriever::retriever();
    retriever->main();
    drain();
    EXPECT_EQ(retriever->numInboundProcessed(), 1);
    // One joined row is expected, which also shows that there is one message and that its thread
    // has one recipient; a second of either would add a row.
    EXPECT_EQ(rows(u"SELECT m.text, m.is_inbound, t.unread_message_count, r.destination FROM "
                   "messages m JOIN threads t ON t.thread_id = m.thread_id JOIN "
                   "thread_recipients tr ON tr.thread_id = t.thread_id JOIN recipients r ON "
                   "r.recipient_id = tr.recipient_id"_s),
              (QList<QStringList>{{u"Lunch at noon?"_s, u"1"_s, u"1"_s, alice.number}}));
    EXPECT_EQ(Settings::sharedInstance().lastServerMessageId(), serverId);

    // The screens delete the row and record its server id; the deleter tells the service.
    exec(u"DELETE FROM messages WHERE server_message_id=?"_s, {serverId});
    exec(u"INSERT INTO deleted_messages (server_message_id) VALUES (?)"_s, {serverId});
    // There is no drain() here: the service's list and the local table both have to be up to date
    // when main() returns.
    MessageDeleter::messageDeleter()->main();
    EXPECT_TRUE(service.messages().isEmpty());
    EXPECT_EQ(countRows(u"deleted_messages"_s), 0);

    // Alice still sees her message as delivered.
    switchTo(alice);
    // The query has no filter, so Bob's deletion must have left exactly this one row, carrying the
    // same server id that the service gave out.
    EXPECT_EQ(rows(u"SELECT status, server_message_id FROM messages"_s),
              (QList<QStringList>{{u"2"_s, QString::number(serverId)}}));
}

// A message to a number without an account stays in the store with status 1 and does not reach the
// service's list. A token the service does not know then makes a retrieval sign the device out.
TEST_F(EndToEndTest, UnknownTokenIsRejectedAndANonLocalNumberIsPending)
{
    switchTo(alice);
    auto message = std::make_shared<KolvoMessage>();
    message->setText(u"hello"_s);
    message->addRecipient(Recipient::findOrCreateRecipientWithPhoneNumber(u"+15559998888"_s,
                                                                          texting, false, nullptr));
    const int localId = Sender::sender()->addMessage(message, nullptr, false);
    Sender::sender()->main();
    drain();
    EXPECT_EQ(rows(u"SELECT status FROM messages WHERE client_message_id=?"_s, {localId}),
              (QList<QStringList>{{u"1"_s}}));
    EXPECT_TRUE(service.messages().isEmpty());

    // This changes the device's copy alone. The service still holds alice-token for the number, so
    // the two no longer match.
    Settings::sharedInstance().setTeravoxAuthToken(u"stolen"_s);
    Retriever::retriever()->main();
    drain();
    // The account is reset: the store is emptied and the token forgotten.
    EXPECT_TRUE(Settings::sharedInstance().teravoxAuthToken().isEmpty());
    // The pending message was in this table before the retrieval, so zero shows that the reset
    // removed it.
    EXPECT_EQ(countRows(u"messages"_s), 0);
}

// Loads several files into one service, then signs in with two of the accounts. The return values
// alone would not show whether a refused file had left some of its entries behind.
TEST_F(EndToEndTest, AccountsFileSeedsTheServiceOnlyWhenEveryEntryIsComplete)
{
    // The file is closed when the lambda returns, which flushes the bytes before the loader opens
    // the path.
    const auto write = [this](const QString &name, const QByteArray &json) {
        const QString path = tempPath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(json);
        return path;
    };
    struct Case
    {
        const char *name;
        QByteArray json;
        bool accepted;
    };
    // The second case puts a complete entry before the incomplete one. A loader that added entries
    // while reading would keep dave-token, and the last check of the test looks for that.
    const Case cases[] = {
        {"complete", R"({"accounts": [{"number": "+15557770000", "auth_token": "carol-token"}]})",
         true},
        {"entry without a token",
         R"({"accounts": [{"number": "+15558880000", "auth_token": "dave-token"},
                          {"number": "+15559990000"}]})",
         false},
        {"no accounts list", R"({"number": "+15558880000"})", false},
        {"not JSON", "accounts", false},
    };
    LocalService other;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(other.addAccountsFromFile(write(QString::fromUtf8(c.name), c.json)), c.accepted);
    }
    EXPECT_FALSE(other.addAccountsFromFile(tempPath(u"missing.json"_s)));
    ASSERT_TRUE(other.start(authority.serverIdentity()));

    // The seeded account is served; the half-read file added nobody.
    const auto passFor = [&](const QString &number, const QString &token) {
        switchTo({number, token, tempPath(number)});
        // switchTo has just stored the address of the fixture's own service, so this has to come
        // after it, or the retrieval would ask a service that knows neither account.
        Settings::sharedInstance().setDefaultServer(
            QStringLiteral("127.0.0.1:%1").arg(other.port()));
        Retriever::retriever()->main();
        drain();
        // A refused token is cleared, as the test above shows, so a token that is still there
        // means the account was accepted.
        return !Settings::sharedInstance().teravoxAuthToken().isEmpty();
    };
    EXPECT_TRUE(passFor(u"+15557770000"_s, u"carol-token"_s));
    EXPECT_FALSE(passFor(u"+15558880000"_s, u"dave-token"_s));
}
