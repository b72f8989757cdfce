/*
 * Builds messages in memory and reads them back, covering the two-way mapping between status codes
 * and wire strings, the defaults of a new message, the text form of its time, its shared hold on
 * recipients and its use from two threads. The expected values are written out by hand, so a
 * changed code, string or time format fails here. The test of the default time also sets
 * process-wide state, the current clock and the server offset, and has to do so before it
 * constructs its message.
 */
#include "Classes/engine/KolvoMessage.h"
#include "platform/foundation/ManualClock.h"
#include "tests/shell/ShellFixture.h"

#include <QTimeZone>

#include <thread>

class KolvoMessageTest : public ShellFixture
{
};

TEST_F(KolvoMessageTest, StatusCodesHaveTheirWireStrings)
{
    // The known codes run from -1 to 4. Their neighbours -2 and 5 and the extremes INT_MIN and
    // INT_MAX must all fall back to "unknown", the string that code 0 has as well.
    const std::vector<std::pair<int, QString>> cases = {
        {-1, u"error"_s},   {0, u"unknown"_s},       {1, u"pending"_s},       {2, u"delivered"_s},
        {3, u"unsent"_s},   {4, u"clientoffline"_s}, {5, u"unknown"_s},       {7, u"unknown"_s},
        {-2, u"unknown"_s}, {INT_MIN, u"unknown"_s}, {INT_MAX, u"unknown"_s},
    };
    for (const auto &[code, string] : cases) {
        SCOPED_TRACE(code);
        EXPECT_EQ(KolvoMessage::statusStringFromMessageStatus(code), string);
    }
    // The numbers themselves are pinned because SQL and bindings elsewhere use them bare, such as
    // status=3 for an unsent message.
    EXPECT_EQ(KolvoMessage::MessageStatusUnsent, 3);
    EXPECT_EQ(KolvoMessage::MessageStatusClientOffline, 4);
    EXPECT_EQ(KolvoMessage::MessageStatusError, -1);
}

TEST_F(KolvoMessageTest, StatusStringsGiveTheirCodesIgnoringCase)
{
    // Apart from case the match is exact: a space on either side, a prefix such as "deliver", a
    // digit, an empty and a null string all give 0. A result of 0 therefore does not tell a
    // literal "unknown" from a string that was not recognised.
    const std::vector<std::pair<QString, int>> cases = {
        {u"pending"_s, 1},
        {u"delivered"_s, 2},
        {u"DELIVERED"_s, 2},
        {u"Delivered"_s, 2},
        {u"unsent"_s, 3},
        {u"clientoffline"_s, 4},
        {u"ClientOffline"_s, 4},
        {u"CLIENTOFFLINE"_s, 4},
        {u"error"_s, -1},
        {u"Error"_s, -1},
        {u"unknown"_s, 0},
        {u"UNKNOWN"_s, 0},
        {u""_s, 0},
        {QString(), 0},
        {u" delivered"_s, 0},
        {u"delivered "_s, 0},
        {u"deliver"_s, 0},
        {u"2"_s, 0},
    };
    for (const auto &[string, code] : cases) {
        // A null string would print like the empty one, so it gets a label that tells the two
        // cases apart in a failure.
        SCOPED_TRACE(qPrintable(string.isNull() ? u"(null)"_s : string));
        EXPECT_EQ(KolvoMessage::messageStatusFromStatusString(string), code);
    }
    // Every code survives a round trip through its wire string.
    for (int code = -1; code <= 4; ++code) {
        EXPECT_EQ(KolvoMessage::messageStatusFromStatusString(
                      KolvoMessage::statusStringFromMessageStatus(code)),
                  code);
    }
}

TEST_F(KolvoMessageTest, NewMessageIsEmptyAtTheServerCorrectedTime)
{
    // The server's clock runs two hours ahead of the device's.
    auto clock = std::make_shared<ManualClock>();
    // The clock must be in place before the message is constructed, as the default time is taken
    // then. A clock under the test's control gives the same reading below, which makes an exact
    // comparison possible.
    Clock::setCurrent(clock);
    Settings::sharedInstance().setDeltaServerTimeClientTime(7200.0);
    KolvoMessage message;
    const QDateTime expected = clock->now().addSecs(7200);
    // The expected time is already computed, and the message must keep the time of its
    // construction, so the checks hold after the manual clock is gone.
    Clock::resetCurrent();

    EXPECT_EQ(message.timeStamp(), expected);
    EXPECT_EQ(message.timeStamp().timeSpec(), Qt::UTC);
    EXPECT_EQ(message.serverMessageId(), 0);
    // Null and not just empty: a text that was never set stays distinguishable from one set to "".
    EXPECT_TRUE(message.text().isNull());
    EXPECT_TRUE(message.recipients().isEmpty());
    EXPECT_FALSE(message.inbound());
    EXPECT_FALSE(message.systemMsg());
    EXPECT_EQ(message.threadId(), 0);
    EXPECT_EQ(message.status(), 0);
    EXPECT_EQ(message.clientMessageId(), 0);
}

TEST_F(KolvoMessageTest, FieldsKeepWhatWasSet)
{
    auto message = std::make_shared<KolvoMessage>();
    message->setText(u"Hi 'there'"_s);
    // This is 2^53 + 1. A detour through a double would round it to 9007199254740992 and fail the
    // check below.
    message->setServerMessageId(9007199254740993LL); // beyond a double's exact integers
    message->setInbound(true);
    message->setSystemMsg(true);
    message->setThreadId(12);
    message->setStatus(KolvoMessage::MessageStatusUnsent);
    message->setClientMessageId(345);

    EXPECT_EQ(message->text(), u"Hi 'there'"_s);
    EXPECT_EQ(message->serverMessageId(), 9007199254740993LL);
    EXPECT_TRUE(message->inbound());
    EXPECT_TRUE(message->systemMsg());
    EXPECT_EQ(message->threadId(), 12);
    EXPECT_EQ(message->status(), 3);
    EXPECT_EQ(message->clientMessageId(), 345);
}

TEST_F(KolvoMessageTest, TimeStampStringIsTheStoresUtcText)
{
    KolvoMessage message;
    // 12:34:56.007 at UTC+05:30 is 07:04:56.007 UTC.
    message.setTimeStamp(
        QDateTime(QDate(2011, 3, 9), QTime(12, 34, 56, 7), QTimeZone(5 * 3600 + 1800)));
    // The milliseconds are padded to three digits, 7 becoming "007". Without the fixed width the
    // text would not sort in the order of the times.
    EXPECT_EQ(message.timeStampString(), u"2011-03-09 07:04:56.007"_s);
    EXPECT_EQ(message.timeStamp().timeSpec(), Qt::UTC);
    EXPECT_EQ(KolvoAdditions::dateFromKolvoTimestamp(message.timeStampString()),
              message.timeStamp());

    // The text sorts as the times do, as the store's readers expect.
    KolvoMessage later;
    // 7 ms plus 993 ms makes a full second, so the text has to carry from 56.007 to 57.000.
    later.setTimeStamp(message.timeStamp().addMSecs(993));
    EXPECT_EQ(later.timeStampString(), u"2011-03-09 07:04:57.000"_s);
    EXPECT_LT(message.timeStampString(), later.timeStampString());
}

TEST_F(KolvoMessageTest, RecipientsAreRetainedInOrder)
{
    // Recipients are only held here, never looked into: tokens with their own owners stand in.
    auto firstOwner = std::make_shared<int>(1);
    auto secondOwner = std::make_shared<int>(2);
    std::weak_ptr<int> firstAlive = firstOwner;
    // The aliasing constructor shares ownership with firstOwner while the stored pointer is null.
    // The reference count works as usual, but the pointer must not be dereferenced.
    std::shared_ptr<Recipient> first(firstOwner, nullptr);
    std::shared_ptr<Recipient> second(secondOwner, nullptr);
    // Both tokens hold a null pointer, so == would call them equal. owner_before compares the
    // owners instead, and two pointers share one when neither orders before the other.
    const auto same = [](const std::shared_ptr<Recipient> &a, const std::shared_ptr<Recipient> &b) {
        return !a.owner_before(b) && !b.owner_before(a);
    };

    auto message = std::make_shared<KolvoMessage>();
    message->setRecipients({first});
    message->addRecipient(second);
    // With the test's own two references dropped, the message is the only owner left. A message
    // that kept raw or weak pointers would let the value expire here.
    firstOwner.reset();
    first.reset();
    EXPECT_FALSE(firstAlive.expired());

    const QList<std::shared_ptr<Recipient>> recipients = message->recipients();
    ASSERT_EQ(recipients.size(), 2);
    // The test no longer holds the first token to compare with, so its place is checked by not
    // being the second.
    EXPECT_FALSE(same(recipients.at(0), second));
    EXPECT_TRUE(same(recipients.at(1), second));

    message->setRecipients({});
    EXPECT_TRUE(message->recipients().isEmpty());
    EXPECT_FALSE(firstAlive.expired()); // still held by the copy taken above
}

TEST_F(KolvoMessageTest, FieldsAreSafeToShareAcrossThreads)
{
    auto message = std::make_shared<KolvoMessage>();
    // The two values differ in both 32-bit halves, so a read that mixed them, such as
    // 0x000000017fffffff, would match neither.
    const qint64 low = 0x0000000100000001LL;
    const qint64 high = 0x7fffffff7fffffffLL;
    // The reader may run before the first write, so the message must already hold accepted values
    // when the threads start.
    message->setServerMessageId(low);
    message->setText(u"a"_s);
    std::atomic<bool> torn{false};

    std::thread writer([&] {
        for (int i = 0; i < 20000; ++i) {
            message->setServerMessageId(i % 2 ? high : low);
            message->setText(i % 2 ? u"b"_s : u"a"_s);
            message->setStatus(i % 5);
        }
    });
    std::thread reader([&] {
        for (int i = 0; i < 20000; ++i) {
            const qint64 id = message->serverMessageId();
            const QString text = message->text();
            // Id and text are judged apart because they are written by two calls: a high id seen
            // together with "a" is allowed, a value that was never written is not.
            if ((id != low && id != high) || (text != u"a"_s && text != u"b"_s))
                torn = true;
        }
    });
    writer.join();
    reader.join();
    EXPECT_FALSE(torn);
    // The last round has i = 19999, which is odd and writes high.
    EXPECT_EQ(message->serverMessageId(), high);
}
