#include "Classes/engine/Retriever.h"
#include "Classes/engine/RetrieverHooks.h"
#include "Classes/engine/Sender.h"
#include "EngineServiceFixture.h"
#include "platform/services/SoundPlayer.h"

#include <QTimer>

namespace {

const QString kPath = u"/RestWeb/get_messages.aspx"_s;

// A normal reply: a received message, a system message and one the account sent from its other
// phone to a number and a chat-service user.
const QByteArray kNormalReply = R"(
  <server_time>2011-03-04 17:25:00.000 +0000</server_time>
  <is_away>false</is_away>
  <message source="+15552223333" source_service_id="0" cannot_call="0" system="false" is_new="True" time_stamp="2011-03-04 17:22:05.123">
    <text>Hi there</text>
    <receiver destination="+15550001111" destination_service_id="0" cannot_call="0" status="unknown" server_message_id="4294967301"/>
  </message>
  <message source="+15550000000" source_service_id="0" cannot_call="1" system="TRUE" is_new="True" time_stamp="2011-03-04 17:23:00.000">
    <text>Your away mode has ended</text>
    <receiver destination="+15550001111" destination_service_id="0" cannot_call="0" status="unknown" server_message_id="4294967302"/>
  </message>
  <message source="+15550001111" source_service_id="0" cannot_call="0" system="false" is_new="False" time_stamp="2011-03-04 17:24:10.500">
    <text>Sent from my other phone</text>
    <receiver destination="+15552223333" destination_service_id="0" cannot_call="0" status="delivered" server_message_id="4294967303"/>
    <receiver destination="100004567" destination_service_id="3" cannot_call="1" status="pending" server_message_id="4294967303"/>
  </message>)";

QByteArray inbound(const QString &attributes, const QString &id, const QString &text = u"hi"_s)
{
    return QStringLiteral("<message source=\"+15552223333\" source_service_id=\"0\" %1>"
                          "<text>%3</text><receiver destination=\"+15550001111\" "
                          "destination_service_id=\"0\" status=\"unknown\" "
                          "server_message_id=\"%2\"/></message>")
        .arg(attributes, id, text)
        .toUtf8();
}

class RecordingRetrieverHooks : public RetrieverHooks
{
public:
    int threadForServerMessageId(qint64 serverMessageId) override
    {
        asked.append(serverMessageId);
        return pushedThread;
    }
    void closeModalBeforeOpeningWelcome() override { ++closed; }
    void unloadInbox() override { ++unloaded; }
    void updateMessageCountsForItemWithThreadId(int threadId, sqlite3 *) override
    {
        updatedThreads.append(threadId);
    }
    QList<qint64> asked;
    int pushedThread = 0;
    int closed = 0;
    int unloaded = 0;
    QList<int> updatedThreads;
};

} // namespace

class RetrieverTest : public EngineServiceFixture
{
protected:
    void SetUp() override
    {
        EngineServiceFixture::SetUp();
        SoundPlayer::resetForTesting();
        hooks = std::make_shared<RecordingRetrieverHooks>();
        RetrieverHooks::setShared(hooks);
        Retriever::setInitialServerMessageId(0);
        drain();
        Settings::sharedInstance().setSoundFile(u"arrival.caf"_s);
        Settings::sharedInstance().setPlaySounds(true);
        Settings::sharedInstance().setVibrate(true);
        record({Retriever::kDidStartLoadNotification, Retriever::kDidFinishLoadNotification,
                Retriever::kGotMessagesNotification});
    }

    void TearDown() override
    {
        RetrieverHooks::setShared(nullptr);
        Retriever::setInitialServerMessageId(0);
        EngineServiceFixture::TearDown();
    }

    std::shared_ptr<Retriever> runPass(const QByteArray &inner)
    {
        service.setReply(kPath, xmlReply(inner));
        auto retriever = Retriever::retriever();
        retriever->main();
        drain();
        return retriever;
    }

    int finishedCount() const
    {
        const QList<Notification> finished = postedNamed(Retriever::kDidFinishLoadNotification);
        return finished.isEmpty()
                   ? -1
                   : finished.last().userInfo.value(Retriever::kMessageCountKey).toInt();
    }

    std::shared_ptr<RecordingRetrieverHooks> hooks;
};

TEST_F(RetrieverTest, NormalReplyStoresEachKindAndCountsThem)
{
    Settings::sharedInstance().setLastServerMessageId(4294967296LL);
    const auto retriever = runPass(kNormalReply);

    ASSERT_EQ(service.requestsForPath(kPath).size(), 1);
    EXPECT_EQ(service.requestsForPath(kPath).first().fields.value(u"since_id"_s), u"4294967296"_s);
    EXPECT_EQ(retriever->numInboundProcessed(), 2);
    EXPECT_EQ(retriever->numOutboundProcessed(), 1);
    EXPECT_EQ(rows(u"SELECT server_message_id, text, is_inbound, status, time_stamp FROM "
                   "messages ORDER BY server_message_id"_s),
              (QList<QStringList>{
                  {u"4294967301"_s, u"Hi there"_s, u"1"_s, u"0"_s, u"2011-03-04 17:22:05.123"_s},
                  {u"4294967302"_s, u"Your away mode has ended"_s, u"2"_s, u"0"_s,
                   u"2011-03-04 17:23:00.000"_s},
                  {u"4294967303"_s, u"Sent from my other phone"_s, u"0"_s, u"1"_s,
                   u"2011-03-04 17:24:10.500"_s}}));
    EXPECT_EQ(countRows(u"statuses"_s), 2);
    EXPECT_EQ(Settings::sharedInstance().lastServerMessageId(), 4294967303LL);
    EXPECT_FALSE(Settings::sharedInstance().away());
    // The sender's thread: one per sender, unread raised by each new received message.
    EXPECT_EQ(rows(u"SELECT t.unread_message_count FROM threads t JOIN thread_recipients tr ON "
                   "tr.thread_id = t.thread_id JOIN recipients r ON r.recipient_id = "
                   "tr.recipient_id WHERE r.destination='+15550000000'"_s),
              (QList<QStringList>{{u"1"_s}}));
    EXPECT_EQ(rows(u"SELECT cannot_call FROM recipients WHERE destination='+15550000000'"_s),
              (QList<QStringList>{{u"1"_s}}));

    EXPECT_EQ(postedNamed(Retriever::kDidStartLoadNotification).size(), 1);
    EXPECT_EQ(finishedCount(), 3);
    EXPECT_EQ(postedNamed(Retriever::kGotMessagesNotification).size(), 1);
    EXPECT_EQ(SoundPlayer::sharedInstance().playedSounds(), QStringList{u"arrival.caf"_s});
    EXPECT_EQ(SoundPlayer::sharedInstance().vibrationCount(), 1);
    EXPECT_EQ(hooks->updatedThreads.size(), 1);
}

TEST_F(RetrieverTest, AwayGroupAndMalformedMessages)
{
    const QByteArray reply =
        "<is_away>TRUE</is_away>"
        R"(<message source="+15552223333" source_service_id="0" is_new="True" time_stamp="2011-03-04 18:00:00.000">
    <text>group hello</text>
    <receiver destination="+15550001111" destination_service_id="0" status="unknown" server_message_id="4294967310"/>
    <receiver destination="+15554445555" destination_service_id="0" status="unknown" server_message_id="4294967310"/>
  </message>)" +
        inbound(u"is_new=\"True\""_s, u"4294967311"_s) +
        R"(<message source="+15552223333" source_service_id="0" is_new="true" time_stamp="2011-03-04 18:01:00.000">
    <receiver destination="+15550001111" destination_service_id="0" status="unknown" server_message_id="4294967312"/>
  </message>)";
    runPass(reply);
    EXPECT_TRUE(Settings::sharedInstance().away());
    EXPECT_EQ(rows(u"SELECT server_message_id, text FROM messages"_s),
              (QList<QStringList>{{u"4294967312"_s, QString()}}));
    EXPECT_EQ(rows(u"SELECT unread_message_count FROM threads"_s), (QList<QStringList>{{u"0"_s}}));
    EXPECT_EQ(finishedCount(), 1);
    EXPECT_EQ(Settings::sharedInstance().lastServerMessageId(), 4294967312LL);
    EXPECT_TRUE(ErrorHandler::sharedInstance().isShowingErrorAlert());
}

TEST_F(RetrieverTest, MalformedInboundMessagesAreSkippedAndNotCounted)
{
    struct Case
    {
        const char *name;
        QByteArray message;
    };
    const Case cases[] = {
        {"blank source", inbound(u"time_stamp=\"2011-03-04 18:00:00.000\""_s, u"11"_s)
                             .replace("source=\"+15552223333\"", "source=\" \"")},
        {"unknown source service",
         inbound(u"time_stamp=\"2011-03-04 18:00:00.000\""_s, u"12"_s)
             .replace("source_service_id=\"0\"", "source_service_id=\"9\"")},
        {"missing time stamp", inbound(QString(), u"13"_s)},
        {"unparsable time stamp", inbound(u"time_stamp=\"yesterday\""_s, u"14"_s)},
        {"missing id", inbound(u"time_stamp=\"2011-03-04 18:00:00.000\""_s, QString())},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        posted.clear();
        runPass(c.message);
        EXPECT_EQ(countRows(u"messages"_s), 0);
        EXPECT_EQ(finishedCount(), 0);
        EXPECT_EQ(Settings::sharedInstance().lastServerMessageId(), 0);
    }
}

TEST_F(RetrieverTest, DuplicateIsStoredOnceAndStillCounted)
{
    const QByteArray message =
        inbound(u"is_new=\"True\" time_stamp=\"2011-03-04 18:00:00.000\""_s, u"2147483648"_s);
    runPass(message + message);
    EXPECT_EQ(finishedCount(), 2);
    runPass(message);
    EXPECT_EQ(finishedCount(), 1);
    EXPECT_EQ(countRows(u"messages"_s), 1);
    EXPECT_EQ(rows(u"SELECT unread_message_count FROM threads"_s), (QList<QStringList>{{u"1"_s}}));
    EXPECT_TRUE(engineHooks->errors().empty());
}

TEST_F(RetrieverTest, StoreFailureLeavesTheMessageToBeFetchedAgain)
{
    // Every insert into messages fails for a reason other than a duplicate.
    exec(u"CREATE TRIGGER broken BEFORE INSERT ON messages BEGIN INSERT INTO missing_table "
         "VALUES (1); END"_s);
    runPass(inbound(u"time_stamp=\"2011-03-04 18:00:00.000\""_s, u"77"_s));
    EXPECT_EQ(finishedCount(), 0);
    EXPECT_EQ(Settings::sharedInstance().lastServerMessageId(), 0);
    EXPECT_FALSE(engineHooks->errors().empty());
}

TEST_F(RetrieverTest, PushedMessageOpensItsThreadWithoutSoundAndIsForgotten)
{
    hooks->pushedThread = 5;
    Retriever::setInitialServerMessageId(4294967301LL);
    runPass("");
    // Nothing counted: the id is kept.
    EXPECT_EQ(Retriever::initialServerMessageId(), 4294967301LL);
    runPass(kNormalReply);
    EXPECT_EQ(Retriever::initialServerMessageId(), 0);
    EXPECT_TRUE(hooks->asked.contains(4294967301LL));
    EXPECT_TRUE(SoundPlayer::sharedInstance().playedSounds().isEmpty());
    EXPECT_EQ(SoundPlayer::sharedInstance().vibrationCount(), 0);
}

TEST_F(RetrieverTest, SoundChoiceAndOutboundOnlyPassesPlayNothing)
{
    Settings::sharedInstance().setPendingSoundFile(u"pending.caf"_s);
    runPass(inbound(u"time_stamp=\"2011-03-04 18:00:00.000\""_s, u"21"_s));
    EXPECT_EQ(SoundPlayer::sharedInstance().playedSounds(), QStringList{u"pending.caf"_s});

    SoundPlayer::resetForTesting();
    Settings::sharedInstance().setPlaySounds(false);
    Settings::sharedInstance().setVibrate(false);
    runPass(inbound(u"time_stamp=\"2011-03-04 18:00:00.000\""_s, u"22"_s));
    EXPECT_TRUE(SoundPlayer::sharedInstance().playedSounds().isEmpty());
    EXPECT_EQ(SoundPlayer::sharedInstance().vibrationCount(), 0);

    Settings::sharedInstance().setPlaySounds(true);
    posted.clear();
    runPass(R"(<message source="+15550001111" time_stamp="2011-03-04 18:00:00.000"><text>x</text>
      <receiver destination="+15552223333" destination_service_id="0" status="delivered" server_message_id="23"/></message>)");
    EXPECT_EQ(postedNamed(Retriever::kGotMessagesNotification).size(), 1);
    EXPECT_TRUE(SoundPlayer::sharedInstance().playedSounds().isEmpty());
}

TEST_F(RetrieverTest, OutboundMessageIsStoredWithItsFinalStatusAndNeverResent)
{
    runPass(
        R"(<message source="+15550001111" source_service_id="0" time_stamp="2011-03-04 18:00:00.000"><text>x</text>
      <receiver destination="+15552223333" destination_service_id="0" status="unsent" server_message_id="31"/></message>)");
    EXPECT_EQ(rows(u"SELECT status FROM messages"_s), (QList<QStringList>{{u"1"_s}}));
    EXPECT_EQ(rows(u"SELECT count(*) FROM messages WHERE status=3"_s).value(0).value(0), u"0"_s);

    // A receiver without a service makes no recipient: no thread of nobody is made.
    runPass(R"(<message source="+15550001111" time_stamp="2011-03-04 18:00:00.000"><text>y</text>
      <receiver destination="+15552223333" status="delivered" server_message_id="32"/></message>)");
    EXPECT_EQ(countRows(u"messages"_s), 1);
    EXPECT_EQ(rows(u"SELECT count(*) FROM threads WHERE recipient_ids=''"_s).value(0).value(0),
              u"0"_s);
    EXPECT_EQ(Settings::sharedInstance().lastServerMessageId(), 32);

    // An unregistered service: nothing stored, still counted.
    posted.clear();
    runPass(R"(<message source="+15550001111" time_stamp="2011-03-04 18:00:00.000"><text>z</text>
      <receiver destination="u1" destination_service_id="8" status="delivered" server_message_id="33"/></message>)");
    EXPECT_EQ(countRows(u"messages"_s), 1);
    EXPECT_EQ(finishedCount(), 1);
}

TEST_F(RetrieverTest, PreconditionsAndAwayMode)
{
    Settings &settings = Settings::sharedInstance();
    settings.setTAndCAccepted(false);
    runPass("");
    EXPECT_EQ(service.requestsForPath(kPath).size(), 0);
    settings.setTAndCAccepted(true);

    settings.setAway(true);
    settings.setAwayUntil(
        QDateTime::currentDateTimeUtc().addSecs(3600).toString(u"MM/d/yyyy HH:mm:ss"_s));
    runPass("");
    EXPECT_EQ(service.requestsForPath(kPath).size(), 0);
    EXPECT_TRUE(posted.isEmpty());

    settings.setAwayUntil(
        u" "_s + QDateTime::currentDateTimeUtc().addSecs(-60).toString(u"MM/d/yyyy HH:mm:ss"_s));
    runPass("");
    EXPECT_FALSE(settings.away());
    EXPECT_EQ(service.requestsForPath(kPath).size(), 1);
}

TEST_F(RetrieverTest, FailedOrCancelledPassStillFinishesWithZero)
{
    FakeService::Reply never;
    never.neverAnswer = true;
    service.setReply(kPath, never);
    auto retriever = Retriever::retriever();
    QTimer::singleShot(200, [&] { retriever->cancel(); });
    retriever->main();
    drain();
    EXPECT_EQ(finishedCount(), 0);

    posted.clear();
    service.stop();
    Retriever::retriever()->main();
    drain();
    EXPECT_EQ(finishedCount(), 0);
}

TEST_F(RetrieverTest, AccountErrors)
{
    struct Case
    {
        const char *code;
        bool hasNumber;
        bool reset;
        bool welcome;
    };
    const Case cases[] = {
        {"invalid_auth_token", true, true, true}, {"INVALID_DEVICE_ID", true, true, true},
        {"inactive", true, false, false},         {"inactive", false, false, true},
        {"something_else", true, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        hooks->closed = 0;
        hooks->unloaded = 0;
        Settings &settings = Settings::sharedInstance();
        settings.setTeravoxPhoneNumber(c.hasNumber ? u"+15550001111"_s : u" "_s);
        settings.setTeravoxAuthToken(u"auth-token"_s);
        runPass(""); // stores nothing, but makes sure the store has rows to lose
        exec(u"INSERT INTO recipients (destination, chat_service_id) VALUES ('+1555', 0)"_s);
        runPass(QStringLiteral("<error><id>%1</id><message>m</message></error>")
                    .arg(QString::fromUtf8(c.code))
                    .toUtf8());
        EXPECT_EQ(countRows(u"recipients"_s) == 0, c.reset);
        EXPECT_EQ(settings.teravoxAuthToken().isEmpty(), c.reset);
        EXPECT_EQ(hooks->unloaded, c.reset ? 1 : 0);
        EXPECT_EQ(hooks->closed, c.welcome ? 1 : 0);
        exec(u"DELETE FROM recipients"_s);
    }
}
