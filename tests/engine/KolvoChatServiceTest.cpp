/*
 * Checks how KolvoChatService rewrites phone numbers, and that it has no roster and sends no
 * roster or connect request even with an account signed in.
 */
#include "Classes/engine/KolvoChatService.h"
#include "ChatServiceFixture.h"

#include <gtest/gtest.h>

class KolvoChatServiceTest : public ChatServiceFixture
{
};

TEST_F(KolvoChatServiceTest, NormalisesNumbers)
{
    // Unlike normalizeTexting, the service drops the plus from the +1 number here but keeps it for
    // +44. Ten bare digits gain a leading 1, and the remaining inputs are reduced to their digits.
    const std::pair<QString, QString> cases[] = {
        {u"+1 555 222 3333"_s, u"15552223333"_s}, {u"+44 20 7946 0000"_s, u"+442079460000"_s},
        {u"(555) 222-3333"_s, u"15552223333"_s},  {u"0044 20 7946"_s, u"0044207946"_s},
        {u"4915112345678"_s, u"4915112345678"_s}, {u"222-3333"_s, u"2223333"_s},
    };
    auto service = KolvoChatService::chatService();
    for (const auto &[input, expected] : cases)
        EXPECT_EQ(service->normalizedPhoneNumber(input), expected) << input.toStdString();
}

TEST_F(KolvoChatServiceTest, HasNoRosterAndIgnoresTheNetwork)
{
    signIn();
    auto service = KolvoChatService::chatService();
    EXPECT_EQ(service->name(), u"Kolvo SMS"_s);
    EXPECT_FALSE(service->usesCustomAuthentication());
    EXPECT_TRUE(service->isReady());
    EXPECT_TRUE(service->isAvailable(u"anyone"_s));
    service->getFullRoster();
    service->getFilteredRoster();
    service->reachabilityChanged(Reachability::NotReachable);
    EXPECT_TRUE(service->isReady());
    // Cleared by hand so that the check after reconnect() shows that reconnecting does not set it
    // again.
    service->setIsReady(false);
    service->reconnect();
    // Lets queued work run first, so a late request would still be counted below.
    drainEvents();
    EXPECT_EQ(service->rosterObjects(), nullptr);
    EXPECT_EQ(service->isReady(), false);
    EXPECT_EQ(sent(u"get_service_roster"_s) + sent(u"connect_to_service"_s), 0);
}
