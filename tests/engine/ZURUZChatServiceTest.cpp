/*
 * Tests how the chat service normalises phone numbers, keeps them out of the log, and handles
 * readiness and reconnecting. Normalisation depends on the shared Settings as well as on the
 * input, so tests set country, dialing code and the append switch before calling it. The
 * connection test uses the fixture's canned replies and its count of sent requests.
 */
#include "Classes/engine/ZURUZChatService.h"
#include "ChatServiceFixture.h"

#include <gtest/gtest.h>

#include <QtGlobal>

class ZURUZChatServiceTest : public ChatServiceFixture
{
};

TEST_F(ZURUZChatServiceTest, NormalisesNumbers)
{
    // One row: the three settings to apply, the number as typed and the result wanted; the name
    // labels a failure.
    struct Case
    {
        const char *name;
        QString country;
        QString code;
        bool append;
        QString input;
        QString expected;
    };
    // With the local code on, 0721 123 456 loses its blanks and leading zero and gains +40, giving
    // +40721123456. A leading plus or 00 takes precedence over that code. Ten digits such as
    // 5552223333 gain a 1, but 0721123456, also ten digits, comes back unprefixed when the code is
    // off or no country is set.
    const Case cases[] = {
        {"plus, blanks and dashes", {}, {}, false, u"+1 (555) 222-3333"_s, u"+15552223333"_s},
        {"plus wins over the local code", u"RO"_s, u"40"_s, true, u"+44 20 7946"_s, u"+44207946"_s},
        {"international 00", {}, {}, false, u"0044 20 7946 0000"_s, u"00442079460000"_s},
        {"00 with the local code on", u"RO"_s, u"40"_s, true, u"0044 20"_s, u"004420"_s},
        {"longer than ten digits", {}, {}, false, u"49 151 1234 5678"_s, u"4915112345678"_s},
        {"ten-digit North American", {}, {}, false, u"(555) 222-3333"_s, u"15552223333"_s},
        {"already with 1", {}, {}, false, u"1 555 222 3333"_s, u"15552223333"_s},
        {"local code", u"RO"_s, u"40"_s, true, u"0721 123 456"_s, u"+40721123456"_s},
        {"local code switched off", u"RO"_s, u"40"_s, false, u"0721 123 456"_s, u"0721123456"_s},
        {"no country", {}, u"40"_s, true, u"0721 123 456"_s, u"0721123456"_s},
        {"seven-digit local", {}, {}, false, u"222-3333"_s, u"2223333"_s},
        {"one digit", {}, {}, false, u"5"_s, u"5"_s},
        {"empty", {}, {}, false, u""_s, u""_s},
    };
    // One service object serves all rows, so a changed setting must take effect on the next call.
    auto service = ZURUZChatService::chatService();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Settings &settings = Settings::sharedInstance();
        // All three are set for each row, because Settings is shared and a value left from the row
        // before would change the result.
        settings.setCountry(c.country);
        settings.setLocalDialingCode(c.code);
        settings.setAppendLocalDialingCode(c.append);
        EXPECT_EQ(service->normalizedPhoneNumber(c.input), c.expected);
    }
}

namespace {

// Static storage, because a Qt message handler is a plain function and cannot carry a capture.
QStringList &loggedLines()
{
    static QStringList lines;
    return lines;
}

void recordLine(QtMsgType, const QMessageLogContext &, const QString &message)
{
    loggedLines() << message;
}

} // namespace

TEST_F(ZURUZChatServiceTest, NumbersStayOutOfTheLog)
{
    Settings &settings = Settings::sharedInstance();
    settings.setCountry(u"RO"_s);
    settings.setLocalDialingCode(u"40"_s);
    settings.setAppendLocalDialingCode(true);
    auto service = ZURUZChatService::chatService();
    loggedLines().clear();
    // Captures just the two calls below; the previous handler is put back before the checks run.
    const QtMessageHandler previous = qInstallMessageHandler(recordLine);
    const QString normalized = service->normalizedPhoneNumber(u"0721 123 456"_s);
    const QString stripped = ZURUZChatService::stripLeadingZeros(u"00721123456"_s);
    qInstallMessageHandler(previous);
    EXPECT_EQ(normalized, u"+40721123456"_s);
    EXPECT_EQ(stripped, u"721123456"_s);
    // These nine digits occur in both results, +40721123456 and 721123456, so one search covers
    // either being logged.
    for (const QString &line : loggedLines())
        EXPECT_FALSE(line.contains(u"721123456"_s)) << line.toStdString();
}

TEST_F(ZURUZChatServiceTest, Helpers)
{
    EXPECT_EQ(ZURUZChatService::stripLeadingZeros(u"000721"_s), u"721"_s);
    // Nothing but zeros strips down to an empty string; no last zero is kept.
    EXPECT_EQ(ZURUZChatService::stripLeadingZeros(u"000"_s), u""_s);
    // Ten digits gain the 1; eleven digits that already start with it and a seven-digit local
    // number stay as they are.
    EXPECT_EQ(ZURUZChatService::add1ForNorthAmerican(u"5552223333"_s), u"15552223333"_s);
    EXPECT_EQ(ZURUZChatService::add1ForNorthAmerican(u"15552223333"_s), u"15552223333"_s);
    EXPECT_EQ(ZURUZChatService::add1ForNorthAmerican(u"2223333"_s), u"2223333"_s);
}

TEST_F(ZURUZChatServiceTest, StaysReadyAndAvailable)
{
    auto service = ZURUZChatService::chatService();
    EXPECT_TRUE(service->isReady());
    EXPECT_TRUE(service->isAvailable(u"anyone"_s));
    // Losing the network must not clear the ready flag.
    service->reachabilityChanged(Reachability::NotReachable);
    EXPECT_TRUE(service->isReady());
    // Reconnecting makes it ready first, then connects once the account is known.
    service->setIsReady(false);
    // Set up before either reconnect, so that whichever one sends the request finds an answer.
    reply(u"connect_to_service"_s, R"(<response status="connected"/>)");
    service->reconnect();
    EXPECT_TRUE(service->isReady());
    // No account is known yet, so reconnect may set the flag but must not send.
    EXPECT_EQ(sent(u"connect_to_service"_s), 0);
    signIn();
    service->reconnect();
    // The request is awaited rather than expected at once, and the count of 1 covers both
    // reconnects together.
    ASSERT_TRUE(waitUntil([&] { return sent(u"connect_to_service"_s) == 1; }, 10000));
}
