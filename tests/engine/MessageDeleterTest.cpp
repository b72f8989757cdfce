/*
 * Runs the delete pass against a fake server. The ids waiting in the deleted_messages table go out
 * as one comma-separated request field, and a row with an id is removed once the reply reports
 * success for that id. The tests fill the table, run the pass directly on the calling thread and
 * then compare the requests received and the rows that remain.
 */
#include "Classes/engine/MessageDeleter.h"
#include "EngineServiceFixture.h"

namespace {
const QString kPath = u"/RestWeb/delete_messages.aspx"_s;
}

class MessageDeleterTest : public EngineServiceFixture
{
protected:
    // A null QVariant stores a row whose id is NULL, which the test of rows without an id depends
    // on.
    static void recordDeleted(const QVariantList &ids)
    {
        for (const QVariant &id : ids)
            exec(u"INSERT INTO deleted_messages (server_message_id) VALUES (?)"_s, {id});
    }

    // Sorted by id and not by insertion, so expected lists are written in ascending order. A row
    // with a NULL id would show up as an entry of its own.
    static QStringList remaining()
    {
        QStringList ids;
        for (const QStringList &row :
             rows(u"SELECT server_message_id FROM deleted_messages ORDER BY server_message_id"_s))
            ids.append(row.value(0));
        return ids;
    }

    // The reply has to be registered before the pass runs. The pass is finished when this returns,
    // so callers can check the table at once.
    void runPass(const QByteArray &reply)
    {
        service.setReply(kPath, xmlReply(reply));
        MessageDeleter::messageDeleter()->main();
    }
};

TEST_F(MessageDeleterTest, EmptyTableSendsNothing)
{
    runPass("");
    EXPECT_EQ(service.requestCount(), 0);
}

TEST_F(MessageDeleterTest, ConfirmedIdsAreRemovedAndTheOthersStay)
{
    service.requireApiSignature(Configuration::apiSigningKey());
    // 4294967301 is 2^32 + 5 and would turn into 5 if it were cut to 32 bits anywhere on the way
    // out or back.
    recordDeleted({4294967301LL, 12, 13});
    runPass(R"(<server_message id="4294967301" status="success"/>
               <server_message id="12" status="SUCCESS"/>
               <server_message id="13" status="failed"/>)");
    ASSERT_EQ(service.requestsForPath(kPath).size(), 1);
    EXPECT_TRUE(service.signatureFailures().isEmpty());
    // Compared as a set because the order of the ids is the subject of another test.
    const QStringList sent =
        service.requestsForPath(kPath).first().fields.value(u"server_message_ids"_s).split(u',');
    EXPECT_EQ(QSet<QString>(sent.begin(), sent.end()),
              (QSet<QString>{u"4294967301"_s, u"12"_s, u"13"_s}));
    EXPECT_EQ(remaining(), QStringList{u"13"_s});
}

TEST_F(MessageDeleterTest, MalformedConfirmationsRemoveNothing)
{
    recordDeleted({21, 22});
    // The first id begins with the valid number 21, so lenient parsing would remove that row. The
    // second element lacks an id and the third a status, and neither may count as a confirmation.
    runPass(R"(<server_message id="21 OR 1=1" status="success"/>
               <server_message status="success"/>
               <server_message id="22"/>)");
    EXPECT_EQ(remaining(), (QStringList{u"21"_s, u"22"_s}));
}

TEST_F(MessageDeleterTest, FailuresKeepEveryId)
{
    recordDeleted({31});
    runPass("<error><id>oops</id><message>m</message></error>");
    EXPECT_EQ(remaining(), QStringList{u"31"_s});
    // The second kind of failure: no server answers at all, where the first was an error document
    // in a reply.
    service.stop();
    MessageDeleter::messageDeleter()->main();
    EXPECT_EQ(remaining(), QStringList{u"31"_s});
}

TEST_F(MessageDeleterTest, RowWithoutAnIdIsDroppedInsteadOfSentAsZero)
{
    recordDeleted({QVariant(), 41});
    // Building the string also deletes the rows without an id. Read as a number, NULL would be 0
    // and go out as an id.
    EXPECT_EQ(MessageDeleter::buildDeletedMessagesString(), u"41"_s);
    EXPECT_EQ(remaining(), QStringList{u"41"_s});
    recordDeleted({QVariant()});
    // This time the row without an id comes after the valid one, and it must not leave a trailing
    // comma either.
    EXPECT_EQ(MessageDeleter::buildDeletedMessagesString(), u"41"_s);
}

TEST_F(MessageDeleterTest, IdsGoOutInRowOrderAsFull64BitNumbers)
{
    // Sorted ids would begin with 12, so the expected text proves row order. 2147483648 is 2^31,
    // the first value too large for a signed 32-bit integer.
    recordDeleted({4294967301LL, 12, 2147483648LL});
    EXPECT_EQ(MessageDeleter::buildDeletedMessagesString(), u"4294967301,12,2147483648"_s);
    runPass(R"(<server_message><id>2147483648</id><status>Success</status></server_message>)");
    ASSERT_EQ(service.requestsForPath(kPath).size(), 1);
    EXPECT_EQ(service.requestsForPath(kPath).first().fields.value(u"server_message_ids"_s),
              u"4294967301,12,2147483648"_s);
    // The confirmation may come as child elements too.
    EXPECT_EQ(remaining(), (QStringList{u"12"_s, u"4294967301"_s}));
}

TEST_F(MessageDeleterTest, QueueHoldsAtMostTwoDeletePasses)
{
    FakeService::Reply never;
    // A pass that gets no answer cannot finish, so the ones already queued still count when the
    // third is offered and refused.
    never.neverAnswer = true;
    service.setReply(kPath, never);
    recordDeleted({51});
    EXPECT_TRUE(MessageDeleter::messageDeleter()->addToQueue());
    EXPECT_TRUE(MessageDeleter::messageDeleter()->addToQueue());
    EXPECT_FALSE(MessageDeleter::messageDeleter()->addToQueue());
}
