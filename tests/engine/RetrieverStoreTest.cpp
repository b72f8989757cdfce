#include "Classes/engine/KolvoMessage.h"
#include "Classes/engine/Sender.h"
#include "RetrieverFixture.h"
#include "platform/net/XMLResponse.h"

#include <algorithm>

// How a receive pass keeps its last server message id, refreshes messages the account sent
// from another device, and how one message is stored on a connection of its own.

namespace {

QByteArray inboundWithText(qint64 serverId, const QString &text)
{
    return inbound(u"time_stamp=\"2011-03-04 18:00:00.000\""_s, QString::number(serverId), text);
}

// A message the account's number sent from another device to a number and a chat-service user.
QByteArray sentElsewhere(qint64 serverId, const QString &text, const QString &numberStatus,
                         const QString &chatStatus = QString())
{
    QString receivers = QStringLiteral("<receiver destination=\"+15552223333\" "
                                       "destination_service_id=\"0\" cannot_call=\"0\" "
                                       "status=\"%1\" server_message_id=\"%2\"/>")
                            .arg(numberStatus)
                            .arg(serverId);
    if (!chatStatus.isNull())
        receivers += QStringLiteral("<receiver destination=\"100004567\" "
                                    "destination_service_id=\"3\" cannot_call=\"1\" "
                                    "status=\"%1\" server_message_id=\"%2\"/>")
                         .arg(chatStatus)
                         .arg(serverId);
    return QStringLiteral("<message source=\"+15550001111\" source_service_id=\"0\" "
                          "time_stamp=\"2011-03-04 18:00:00.000\"><text>%1</text>%2</message>")
        .arg(text, receivers)
        .toUtf8();
}

// The "message" element of a reply, read by the real reply reader.
QVariantMap messageElement(const QByteArray &xml)
{
    XMLResponse response;
    response.processResponse(nullptr, "<response>" + xml + "</response>");
    return response.rootObject().value(u"message"_s).toMap();
}

void failInsertsOfText(const QString &text)
{
    SqliteConnection connection = SqliteConnection::open();
    SqliteStatement trigger(connection,
                            u"CREATE TRIGGER broken BEFORE INSERT ON messages WHEN NEW.text = '"_s +
                                text + u"' BEGIN SELECT RAISE(ABORT, 'disk full'); END"_s);
    ASSERT_TRUE(trigger.isValid());
    ASSERT_EQ(trigger.step(), SQLITE_DONE);
}

} // namespace

TEST_F(RetrieverTest, MarkStopsBeforeTheFirstMessageThatFailedToStore)
{
    struct Case
    {
        const char *name;
        qint64 firstId;
        QByteArray middle; // id 202, fails to store at first
    };
    const Case cases[] = {
        {"received", 201, inboundWithText(202, u"second"_s)},
        {"sent elsewhere", 201, sentElsewhere(202, u"second"_s, u"delivered"_s)},
        {"listed after a later one", 205, inboundWithText(202, u"second"_s)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        exec(u"DELETE FROM messages"_s);
        exec(u"DROP TRIGGER IF EXISTS broken"_s);
        Settings::sharedInstance().setLastServerMessageId(0);
        service.reset();
        failInsertsOfText(u"second"_s);
        const QByteArray first = inboundWithText(c.firstId, u"first"_s);
        const QByteArray third = inboundWithText(203, u"third"_s);
        runPass(first + c.middle + third);
        // The messages around it are kept; the mark stays before the one that failed.
        QList<QStringList> kept{{QString::number(c.firstId)}, {u"203"_s}};
        std::sort(kept.begin(), kept.end());
        EXPECT_EQ(rows(u"SELECT server_message_id FROM messages ORDER BY server_message_id"_s),
                  kept);
        EXPECT_EQ(Settings::sharedInstance().lastServerMessageId(), 201);
        EXPECT_FALSE(engineHooks->errors().empty());

        // The trouble is over: the server sends again what came after the mark.
        exec(u"DROP TRIGGER broken"_s);
        posted.clear();
        const bool firstAgain = c.firstId > 201;
        runPass((firstAgain ? first : QByteArray()) + c.middle + third);
        const auto requests = service.requestsForPath(kPath);
        ASSERT_EQ(requests.size(), 2);
        EXPECT_EQ(requests.last().fields.value(u"since_id"_s), u"201"_s);
        QList<QStringList> all{{QString::number(c.firstId), u"first"_s},
                               {u"202"_s, u"second"_s},
                               {u"203"_s, u"third"_s}};
        std::sort(all.begin(), all.end());
        EXPECT_EQ(rows(u"SELECT server_message_id, text FROM messages ORDER BY "
                       "server_message_id"_s),
                  all);
        EXPECT_EQ(finishedCount(), firstAgain ? 3 : 2);
        EXPECT_EQ(Settings::sharedInstance().lastServerMessageId(),
                  std::max<qint64>(c.firstId, 203));
    }
}

TEST_F(RetrieverTest, RefetchAskedForDuringThePassIsNotUndoneByItsMark)
{
    Settings::sharedInstance().setLastServerMessageId(100);
    // A chat service connects for the first time while the pass runs and asks for everything
    // again.
    hooks->duringPass = [] {
        Settings::sharedInstance().setLastServerMessageId(0);
    };
    runPass(sentElsewhere(301, u"x"_s, u"delivered"_s) + inboundWithText(302, u"y"_s));
    EXPECT_EQ(countRows(u"messages"_s), 2);
    EXPECT_EQ(finishedCount(), 2);
    EXPECT_EQ(Settings::sharedInstance().lastServerMessageId(), 0);

    hooks->duringPass = nullptr;
    runPass(inboundWithText(303, u"z"_s));
    EXPECT_EQ(Settings::sharedInstance().lastServerMessageId(), 303);
}

TEST_F(RetrieverTest, SentElsewhereMessageTellsTheScreensItsFinalStatus)
{
    record({Sender::kMessageAddedNotification, Sender::kMessageStatusChangedNotification});
    runPass(sentElsewhere(401, u"from my other phone"_s, u"delivered"_s, u"pending"_s));

    const QList<QStringList> stored =
        rows(u"SELECT client_message_id, status FROM messages WHERE server_message_id=401"_s);
    ASSERT_EQ(stored.size(), 1);
    const int clientMessageId = stored[0][0].toInt();
    EXPECT_EQ(stored[0][1], u"1"_s);

    QStringList order;
    for (const Notification &n : posted)
        if (n.name != Retriever::kDidStartLoadNotification)
            order.append(n.name);
    EXPECT_EQ(
        order.join(u", "_s).toStdString(),
        QStringList({Sender::kMessageAddedNotification, Sender::kMessageStatusChangedNotification,
                     Retriever::kDidFinishLoadNotification, Retriever::kGotMessagesNotification})
            .join(u", "_s)
            .toStdString());
    const Notification added = postedNamed(Sender::kMessageAddedNotification).value(0);
    const auto message = added.userInfo.value(u"message"_s).value<std::shared_ptr<KolvoMessage>>();
    ASSERT_TRUE(message);
    EXPECT_EQ(message->clientMessageId(), clientMessageId);
    EXPECT_EQ(message->status(), 1);
    EXPECT_TRUE(added.userInfo.value(u"is_retriever"_s).toBool());
    const Notification changed = postedNamed(Sender::kMessageStatusChangedNotification).value(0);
    EXPECT_EQ(changed.userInfo.value(u"client_message_id"_s).toInt(), clientMessageId);
    EXPECT_EQ(changed.userInfo.value(u"new_status"_s).toInt(), 1);
}

TEST_F(RetrieverTest, RefetchedSentElsewhereMessageRefreshesItsReceiversStatuses)
{
    runPass(sentElsewhere(501, u"x"_s, u"pending"_s, u"pending"_s));
    const QString clientMessageId = rows(u"SELECT client_message_id FROM messages"_s)[0][0];
    const QString statusesSql = u"SELECT r.destination, s.status FROM statuses s JOIN recipients "
                                "r ON r.recipient_id = s.recipient_id WHERE "
                                "s.server_message_id=501 ORDER BY r.destination"_s;
    EXPECT_EQ(rows(statusesSql),
              (QList<QStringList>{{u"+15552223333"_s, u"1"_s}, {u"100004567"_s, u"1"_s}}));

    // Fetched again from the start, after both receivers got it.
    record({Sender::kMessageAddedNotification, Sender::kMessageStatusChangedNotification});
    Settings::sharedInstance().setLastServerMessageId(0);
    runPass(sentElsewhere(501, u"x"_s, u"delivered"_s, u"delivered"_s));
    EXPECT_EQ(rows(u"SELECT client_message_id, status FROM messages"_s),
              (QList<QStringList>{{clientMessageId, u"2"_s}}));
    EXPECT_EQ(rows(statusesSql),
              (QList<QStringList>{{u"+15552223333"_s, u"2"_s}, {u"100004567"_s, u"2"_s}}));
    EXPECT_TRUE(postedNamed(Sender::kMessageAddedNotification).isEmpty());
    const QList<Notification> changed = postedNamed(Sender::kMessageStatusChangedNotification);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0].userInfo.value(u"client_message_id"_s).toString(), clientMessageId);
    EXPECT_EQ(changed[0].userInfo.value(u"new_status"_s).toInt(), 2);
    // Counted, but not added to its inbox row a second time.
    EXPECT_EQ(finishedCount(), 1);
    EXPECT_EQ(hooks->updatedThreads.size(), 1);
    EXPECT_EQ(Settings::sharedInstance().lastServerMessageId(), 501);
}

TEST_F(RetrieverTest, MessageWithoutAConnectionIsStoredInATransactionOfItsOwn)
{
    struct Case
    {
        const char *name;
        QByteArray xml;
        bool outbound;
        bool failing;
    };
    const Case cases[] = {
        {"received", inboundWithText(601, u"hello"_s), false, false},
        {"received, insert fails", inboundWithText(602, u"doomed"_s), false, true},
        {"sent elsewhere", sentElsewhere(603, u"hello"_s, u"delivered"_s, u"pending"_s), true,
         false},
        {"sent elsewhere, insert fails", sentElsewhere(604, u"doomed"_s, u"delivered"_s), true,
         true},
    };
    failInsertsOfText(u"doomed"_s);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString &table :
             {u"messages"_s, u"statuses"_s, u"thread_recipients"_s, u"threads"_s, u"recipients"_s})
            exec(u"DELETE FROM "_s + table);
        const QVariantMap message = messageElement(c.xml);
        auto retriever = Retriever::retriever();
        auto sender = Sender::sender();
        const qint64 serverId = c.outbound
                                    ? retriever->processOutboundMessage(message, nullptr, *sender)
                                    : retriever->processInboundMessage(message, nullptr);
        EXPECT_EQ(retriever->lastStoreFailed(), c.failing);
        if (c.failing) {
            EXPECT_EQ(serverId, 0);
            // Nothing of the message is left: not its sender or receivers, nor their thread.
            EXPECT_EQ(countRows(u"messages"_s), 0);
            EXPECT_EQ(countRows(u"recipients"_s), 0);
            EXPECT_EQ(countRows(u"threads"_s), 0);
            EXPECT_EQ(countRows(u"thread_recipients"_s), 0);
            EXPECT_FALSE(engineHooks->errors().empty());
            continue;
        }
        EXPECT_EQ(serverId, Retriever::serverMessageIdFromMessageObject(message));
        // Committed: the fixture reads through connections of its own.
        EXPECT_EQ(rows(u"SELECT server_message_id, text FROM messages"_s),
                  (QList<QStringList>{{QString::number(serverId), u"hello"_s}}));
        EXPECT_EQ(countRows(u"threads"_s), 1);
        EXPECT_EQ(countRows(u"statuses"_s), c.outbound ? 2 : 0);
    }
}

TEST_F(RetrieverTest, RefetchFromZeroLeavesMessagesWhoseDeletionIsPendingDeleted)
{
    // The user deleted 302 (received) and 303 (sent from another device); the server has not
    // confirmed either deletion when an empty inbox asks for the whole history again.
    exec(u"INSERT INTO deleted_messages (server_message_id) VALUES (302)"_s);
    exec(u"INSERT INTO deleted_messages (server_message_id) VALUES (303)"_s);
    Settings::sharedInstance().setLastServerMessageId(0);
    runPass(inboundWithText(301, u"kept"_s) + inboundWithText(302, u"deleted"_s) +
            sentElsewhere(303, u"deleted too"_s, u"delivered"_s) + inboundWithText(304, u"new"_s));
    EXPECT_EQ(rows(u"SELECT server_message_id FROM messages ORDER BY server_message_id"_s),
              (QList<QStringList>{{u"301"_s}, {u"304"_s}}));
    // Still waiting for the server, and the mark moves past them.
    EXPECT_EQ(rows(u"SELECT server_message_id FROM deleted_messages ORDER BY 1"_s),
              (QList<QStringList>{{u"302"_s}, {u"303"_s}}));
    EXPECT_EQ(Settings::sharedInstance().lastServerMessageId(), 304);
}

TEST_F(RetrieverTest, AnUnreadableDeletionListStoresNothingAndIsReported)
{
    struct Case
    {
        const char *name;
        QStringList breakList;
        QStringList mendList;
    };
    const Case cases[] = {
        {"the statement cannot be prepared",
         {u"ALTER TABLE deleted_messages RENAME COLUMN server_message_id TO deleted_id"_s},
         {u"ALTER TABLE deleted_messages RENAME COLUMN deleted_id TO server_message_id"_s}},
        // The first id reads, the next row fails (abs() overflows), the last is never reached.
        {"a row cannot be read",
         {u"ALTER TABLE deleted_messages RENAME TO deleted_rows"_s, u"DELETE FROM deleted_rows"_s,
          u"INSERT INTO deleted_rows (server_message_id) VALUES (302), (-9223372036854775808), "
          "(303)"_s,
          u"CREATE VIEW deleted_messages (server_message_id) AS SELECT abs(server_message_id) "
          "FROM deleted_rows"_s},
         {u"DROP VIEW deleted_messages"_s,
          u"DELETE FROM deleted_rows WHERE server_message_id < 0"_s,
          u"ALTER TABLE deleted_rows RENAME TO deleted_messages"_s}},
    };
    const QByteArray history =
        inboundWithText(301, u"kept"_s) + inboundWithText(302, u"deleted"_s) +
        sentElsewhere(303, u"deleted too"_s, u"delivered"_s) + inboundWithText(304, u"new"_s);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        exec(u"DELETE FROM messages"_s);
        exec(u"DELETE FROM statuses"_s);
        exec(u"DELETE FROM deleted_messages"_s);
        exec(u"INSERT INTO deleted_messages (server_message_id) VALUES (302), (303)"_s);
        Settings::sharedInstance().setLastServerMessageId(0);
        for (const QString &sql : c.breakList)
            exec(sql);
        const std::size_t errorsBefore = engineHooks->errors().size();

        // Without the list nothing can tell a deleted message from a new one: the pass keeps
        // none of them and leaves the mark, so that they are fetched again.
        runPass(history);
        EXPECT_EQ(countRows(u"messages"_s), 0);
        EXPECT_EQ(Settings::sharedInstance().lastServerMessageId(), 0);
        EXPECT_GT(engineHooks->errors().size(), errorsBefore);

        for (const QString &sql : c.mendList)
            exec(sql);
        runPass(history);
        EXPECT_EQ(rows(u"SELECT server_message_id FROM messages ORDER BY server_message_id"_s),
                  (QList<QStringList>{{u"301"_s}, {u"304"_s}}));
        EXPECT_EQ(Settings::sharedInstance().lastServerMessageId(), 304);
    }
}

TEST_F(RetrieverTest, MessageAndItsUnreadCountCommitTogether)
{
    const auto newFromFriend = [](qint64 serverId, const QString &text) {
        return inbound(u"is_new=\"True\" time_stamp=\"2011-03-04 18:00:00.000\""_s,
                       QString::number(serverId), text);
    };
    // The store fails between a message's insert and its thread's count: raising the count to 2
    // is refused, as a full disk or an interruption would stop it.
    exec(u"CREATE TRIGGER broken BEFORE UPDATE OF unread_message_count ON threads WHEN "
         "NEW.unread_message_count = 2 BEGIN SELECT RAISE(ABORT, 'disk full'); END"_s);
    runPass(newFromFriend(701, u"one"_s) + newFromFriend(702, u"two"_s) +
            newFromFriend(703, u"three"_s));

    // The messages whose count could not be raised are not kept either: the count matches the
    // unread messages stored, and the mark stays before the first of them.
    EXPECT_EQ(rows(u"SELECT server_message_id FROM messages ORDER BY server_message_id"_s),
              (QList<QStringList>{{u"701"_s}}));
    EXPECT_EQ(unreadCounts(), u"1"_s);
    EXPECT_EQ(Settings::sharedInstance().lastServerMessageId(), 701);
    EXPECT_FALSE(engineHooks->errors().empty());

    // Once the store works again the server sends them again, each with its count.
    exec(u"DROP TRIGGER broken"_s);
    posted.clear();
    runPass(newFromFriend(702, u"two"_s) + newFromFriend(703, u"three"_s));
    EXPECT_EQ(rows(u"SELECT server_message_id FROM messages ORDER BY server_message_id"_s),
              (QList<QStringList>{{u"701"_s}, {u"702"_s}, {u"703"_s}}));
    EXPECT_EQ(unreadCounts(), u"3"_s);
    EXPECT_EQ(Settings::sharedInstance().lastServerMessageId(), 703);

    // A message stored on a connection of its own keeps the same rule.
    exec(u"CREATE TRIGGER broken BEFORE UPDATE OF unread_message_count ON threads BEGIN SELECT "
         "RAISE(ABORT, 'disk full'); END"_s);
    auto retriever = Retriever::retriever();
    EXPECT_EQ(
        retriever->processInboundMessage(messageElement(newFromFriend(704, u"four"_s)), nullptr),
        0);
    EXPECT_TRUE(retriever->lastStoreFailed());
    EXPECT_EQ(countRows(u"messages"_s), 3);
    EXPECT_EQ(unreadCounts(), u"3"_s);
}
