#include "Classes/engine/Sender.h"
#include "RetrieverFixture.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTimer>

#include <functional>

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
    EXPECT_EQ(sounds->playedFiles(), QStringList{u"bloop.wav"_s});
    EXPECT_EQ(sounds->vibrationCount(), 1);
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
    EXPECT_TRUE(sounds->playedFiles().isEmpty());
    EXPECT_EQ(sounds->vibrationCount(), 0);
}

TEST_F(RetrieverTest, SoundChoiceAndOutboundOnlyPassesPlayNothing)
{
    Settings::sharedInstance().setPendingSoundFile(u"crystal.caf"_s);
    runPass(inbound(u"time_stamp=\"2011-03-04 18:00:00.000\""_s, u"21"_s));
    EXPECT_EQ(sounds->playedFiles(), QStringList{u"crystal.wav"_s});

    listenToSounds();
    Settings::sharedInstance().setPlaySounds(false);
    Settings::sharedInstance().setVibrate(false);
    runPass(inbound(u"time_stamp=\"2011-03-04 18:00:00.000\""_s, u"22"_s));
    EXPECT_TRUE(sounds->playedFiles().isEmpty());
    EXPECT_EQ(sounds->vibrationCount(), 0);

    Settings::sharedInstance().setPlaySounds(true);
    posted.clear();
    runPass(R"(<message source="+15550001111" time_stamp="2011-03-04 18:00:00.000"><text>x</text>
      <receiver destination="+15552223333" destination_service_id="0" status="delivered" server_message_id="23"/></message>)");
    EXPECT_EQ(postedNamed(Retriever::kGotMessagesNotification).size(), 1);
    EXPECT_TRUE(sounds->playedFiles().isEmpty());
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

TEST_F(RetrieverTest, ClassificationOfMessages)
{
    const QString me = u"+15550001111"_s;
    const QVariantMap toMe{{u"destination"_s, me}, {u"destination_service_id"_s, u"0"_s}};
    const QVariantMap toBob{{u"destination"_s, u"+15552223333"_s},
                            {u"destination_service_id"_s, u"0"_s}};
    const QVariantMap toChat{{u"destination"_s, u"bob"_s}, {u"destination_service_id"_s, u"3"_s}};
    struct Case
    {
        const char *name;
        QVariantMap message;
        bool inbound;
        bool outbound;
    };
    const Case cases[] = {
        {"received", {{u"source"_s, u"+15552223333"_s}, {u"receiver"_s, toMe}}, true, false},
        {"sent to myself", {{u"source"_s, me}, {u"receiver"_s, toMe}}, true, true},
        {"group including me",
         {{u"source"_s, u"+15552223333"_s}, {u"receiver"_s, QVariantList{toMe, toChat}}},
         false,
         false},
        {"sent elsewhere, service id missing",
         {{u"source"_s, me}, {u"receiver"_s, toBob}},
         false,
         true},
        {"sent elsewhere to two, service 0",
         {{u"source"_s, me},
          {u"source_service_id"_s, u"0"_s},
          {u"receiver"_s, QVariantList{toBob, toChat}}},
         false,
         true},
        {"my number on another service",
         {{u"source"_s, me}, {u"source_service_id"_s, u"3"_s}, {u"receiver"_s, toBob}},
         false,
         false},
        {"my number in another form",
         {{u"source"_s, u"+15552223333"_s},
          {u"receiver"_s, QVariantMap{{u"destination"_s, u"15550001111"_s}}}},
         false,
         false},
        {"no receiver", {{u"source"_s, u"+15552223333"_s}}, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Retriever::isInbound(c.message), c.inbound);
        EXPECT_EQ(Retriever::isOutbound(c.message), c.outbound);
    }

    // A message the number sent to itself is stored as received, not as sent.
    const auto retriever = runPass(
        R"(<message source="+15550001111" source_service_id="0" is_new="True" time_stamp="2011-03-04 18:00:00.000"><text>note to self</text>
      <receiver destination="+15550001111" destination_service_id="0" status="delivered" server_message_id="61"/></message>)");
    EXPECT_EQ(retriever->numInboundProcessed(), 1);
    EXPECT_EQ(retriever->numOutboundProcessed(), 0);
    EXPECT_EQ(rows(u"SELECT text, is_inbound, status FROM messages"_s),
              (QList<QStringList>{{u"note to self"_s, u"1"_s, u"0"_s}}));
}

TEST_F(RetrieverTest, IsAwayValueSwitchesAwayModeOnlyForTrueOrFalse)
{
    struct Case
    {
        const char *value; // null: the reply has no value
        bool awayBefore;
        bool awayAfter;
    };
    const Case cases[] = {
        {"TRUE", false, true},  {"true", false, true}, {"false", true, false},
        {"False", true, false}, {"1", false, false},   {"1", true, true},
        {"", true, true},       {nullptr, true, true}, {nullptr, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(none)");
        Settings::sharedInstance().setAway(c.awayBefore);
        QVariantMap root;
        if (c.value)
            root.insert(u"is_away"_s, QString::fromUtf8(c.value));
        Retriever::retriever()->processMessages(root);
        EXPECT_EQ(Settings::sharedInstance().away(), c.awayAfter);
    }
}

TEST_F(RetrieverTest, NoRequestWithoutAccountPushTokenOrAcceptedTerms)
{
    struct Case
    {
        const char *name;
        std::function<void(Settings &)> change;
    };
    const Case cases[] = {
        {"no auth token",
         [](Settings &s) {
             s.setTeravoxAuthToken(QString());
         }},
        {"no number",
         [](Settings &s) {
             s.setTeravoxPhoneNumber(QString());
         }},
        {"no push token",
         [](Settings &s) {
             s.setEncodedPushNotificationToken(QString());
         }},
        {"terms not accepted",
         [](Settings &s) {
             s.setTAndCAccepted(false);
         }},
        {"away without an end",
         [](Settings &s) {
             s.setAway(true);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Settings &settings = Settings::sharedInstance();
        settings.setTeravoxPhoneNumber(u"+15550001111"_s);
        settings.setTeravoxAuthToken(u"auth-token"_s);
        settings.setEncodedPushNotificationToken(u"push-token"_s);
        settings.setTAndCAccepted(true);
        settings.setAway(false);
        c.change(settings);
        posted.clear();
        runPass(inbound(u"time_stamp=\"2011-03-04 18:00:00.000\""_s, u"71"_s));
        EXPECT_EQ(service.requestsForPath(kPath).size(), 0);
        EXPECT_TRUE(posted.isEmpty());
        EXPECT_EQ(countRows(u"messages"_s), 0);
    }
}

TEST_F(RetrieverTest, LocationGoesOutOnlyWhileSharedWithBothCoordinates)
{
    struct Case
    {
        const char *name;
        bool share;
        QString longitude;
        QString latitude;
        bool sent;
    };
    const Case cases[] = {
        {"shared", true, u"-73.6"_s, u"45.5"_s, true},
        {"latitude missing", true, u"-73.6"_s, QString(), false},
        {"longitude missing", true, QString(), u"45.5"_s, false},
        {"not shared", false, u"-73.6"_s, u"45.5"_s, false},
    };
    const QRegularExpression stamp(u"^\\d{2}/\\d{1,2}/\\d{4} \\d{2}:\\d{2}:\\d{2}$"_s);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Settings &settings = Settings::sharedInstance();
        settings.setShareMyLocation(c.share);
        settings.setCurrentLongitude(c.longitude);
        settings.setCurrentLatitude(c.latitude);
        service.reset();
        runPass("");
        ASSERT_EQ(service.requestsForPath(kPath).size(), 1);
        const auto fields = service.requestsForPath(kPath).first().fields;
        EXPECT_EQ(fields.value(u"since_id"_s), u"0"_s);
        EXPECT_EQ(fields.contains(u"locationFixTimeStamp"_s), c.sent);
        EXPECT_EQ(fields.contains(u"longitude"_s), c.sent);
        EXPECT_EQ(fields.contains(u"latitude"_s), c.sent);
        if (c.sent) {
            EXPECT_TRUE(stamp.match(fields.value(u"locationFixTimeStamp"_s)).hasMatch())
                << fields.value(u"locationFixTimeStamp"_s).toStdString();
            EXPECT_EQ(fields.value(u"longitude"_s), c.longitude);
            EXPECT_EQ(fields.value(u"latitude"_s), c.latitude);
        }
    }
}

TEST_F(RetrieverTest, QueueHoldsAtMostTwoReceivePasses)
{
    FakeService::Reply never;
    never.neverAnswer = true;
    service.setReply(kPath, never);
    EXPECT_TRUE(Retriever::retriever()->addToQueue());
    EXPECT_TRUE(Retriever::retriever()->addToQueue());
    EXPECT_FALSE(Retriever::retriever()->addToQueue());
}

TEST_F(RetrieverTest, AlertRaisedInsideThePassNeverWaitsForTheMainThread)
{
    // The pass holds the store's lock for a while after its first message; its second message
    // is malformed and raises an alert.
    hooks->holdMs = 300;
    service.setReply(
        kPath,
        xmlReply(
            R"(<message source="+15550001111" source_service_id="0" time_stamp="2011-03-04 18:00:00.000"><text>from my other phone</text>
      <receiver destination="+15552223333" destination_service_id="0" status="delivered" server_message_id="101"/></message>)" +
            inbound(QString(), u"102"_s)));
    ASSERT_TRUE(Retriever::retriever()->addToQueue(true));
    ASSERT_TRUE(waitUntil([&] { return hooks->insidePass.load(); }, 20000));

    // The main thread now waits for the store, as a send from a screen would, without turning
    // its event loop meanwhile.
    std::recursive_mutex &lock = Database::sharedInstance().lock();
    QElapsedTimer timer;
    timer.start();
    bool acquired = false;
    while (!(acquired = lock.try_lock()) && timer.elapsed() < 30000)
        QThread::msleep(5);
    ASSERT_TRUE(acquired);
    lock.unlock();

    ASSERT_TRUE(waitUntil([&] { return finishedCount() >= 0; }, 20000));
    EXPECT_EQ(finishedCount(), 1);
    drain();
    EXPECT_TRUE(ErrorHandler::sharedInstance().isShowingErrorAlert());
    EXPECT_EQ(countRows(u"messages"_s), 1);
}

TEST_F(RetrieverTest, OutboundMessageWhoseThreadCannotBeStoredIsFetchedAgain)
{
    const QByteArray message =
        R"(<message source="+15550001111" source_service_id="0" time_stamp="2011-03-04 18:00:00.000"><text>x</text>
      <receiver destination="+15552223333" destination_service_id="0" status="delivered" server_message_id="111"/></message>)";
    exec(u"CREATE TRIGGER broken BEFORE INSERT ON threads BEGIN SELECT RAISE(ABORT, 'disk "
         "trouble'); END"_s);
    runPass(message);
    EXPECT_EQ(countRows(u"messages"_s), 0);
    EXPECT_EQ(finishedCount(), 0);
    EXPECT_EQ(Settings::sharedInstance().lastServerMessageId(), 0);
    EXPECT_FALSE(engineHooks->errors().empty());

    exec(u"DROP TRIGGER broken"_s);
    posted.clear();
    runPass(message);
    EXPECT_EQ(finishedCount(), 1);
    EXPECT_EQ(rows(u"SELECT server_message_id, status FROM messages"_s),
              (QList<QStringList>{{u"111"_s, u"2"_s}}));
    EXPECT_EQ(Settings::sharedInstance().lastServerMessageId(), 111);
}

TEST_F(RetrieverTest, MalformedOutboundMessagesAreReportedNotStoredButCounted)
{
    struct Case
    {
        const char *name;
        QString attributes;
        QString text;
    };
    const Case cases[] = {
        {"missing text", u"time_stamp=\"2011-03-04 18:00:00.000\""_s, QString()},
        {"blank text", u"time_stamp=\"2011-03-04 18:00:00.000\""_s, u"<text>  </text>"_s},
        {"missing time stamp", QString(), u"<text>x</text>"_s},
        {"unparsable time stamp", u"time_stamp=\"soon\""_s, u"<text>x</text>"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ErrorHandler::resetSharedInstanceForTesting();
        Settings::sharedInstance().setLastServerMessageId(0);
        posted.clear();
        runPass(QStringLiteral("<message source=\"+15550001111\" source_service_id=\"0\" %1>%2"
                               "<receiver destination=\"+15552223333\" "
                               "destination_service_id=\"0\" status=\"delivered\" "
                               "server_message_id=\"121\"/></message>")
                    .arg(c.attributes, c.text)
                    .toUtf8());
        EXPECT_EQ(countRows(u"messages"_s), 0);
        EXPECT_EQ(finishedCount(), 1);
        EXPECT_EQ(Settings::sharedInstance().lastServerMessageId(), 121);
        EXPECT_TRUE(ErrorHandler::sharedInstance().isShowingErrorAlert());
    }
}

TEST_F(RetrieverTest, AccountResetEmptiesTheFileThatOpenConnectionsStillUse)
{
    runPass(inbound(u"time_stamp=\"2011-03-04 18:00:00.000\""_s, u"131"_s));
    ASSERT_EQ(countRows(u"messages"_s), 1);
    // Another unit of work has the store open across the reset.
    SqliteConnection held = SqliteConnection::open();
    ASSERT_TRUE(held.isOpen());
    runPass("<error><id>invalid_auth_token</id><message>m</message></error>");
    EXPECT_TRUE(Settings::sharedInstance().teravoxAuthToken().isEmpty());

    const auto countThrough = [](SqliteConnection &connection, const QString &table) {
        SqliteStatement count(connection, u"SELECT count(*) FROM "_s + table);
        return count.step() == SQLITE_ROW ? count.columnInt(0) : -1;
    };
    for (const QString &table : {u"messages"_s, u"threads"_s, u"thread_recipients"_s,
                                 u"recipients"_s, u"statuses"_s, u"deleted_messages"_s}) {
        SCOPED_TRACE(table.toStdString());
        EXPECT_EQ(countThrough(held, table), 0);
        EXPECT_EQ(countRows(table), 0);
    }
    // What the held connection writes afterwards lands in the file every new connection opens.
    ASSERT_EQ(held.exec(u"INSERT INTO recipients (destination, chat_service_id) VALUES "
                        "('+15559990000', 0)"_s),
              SQLITE_OK);
    EXPECT_EQ(countRows(u"recipients"_s), 1);
    EXPECT_EQ(countRows(u"database_info"_s), 1);
}
