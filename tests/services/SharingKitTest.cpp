/*
 * Signs in to services on the SharingKit singleton and checks which ones a log-out reports, how
 * many rounds it counts and what is left; the fixture resets the singleton around each test so
 * that the counts start afresh.
 */
#include "platform/services/SharingKit.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class SharingKitTest : public ::testing::Test
{
protected:
    void SetUp() override { SharingKit::resetForTesting(); }
    void TearDown() override { SharingKit::resetForTesting(); }
    SharingKit &kit() { return SharingKit::sharedInstance(); }
};

TEST_F(SharingKitTest, LogOutWithNothingSignedInIsARoundThatSignsOutNone)
{
    EXPECT_TRUE(kit().logOutOfAllServices().isEmpty());
    EXPECT_EQ(kit().logOutRounds(), 1);
    EXPECT_TRUE(kit().lastLoggedOutServices().isEmpty());
}

TEST_F(SharingKitTest, LogOutSignsOutOfEveryServiceOnce)
{
    kit().signIn(u"microblog"_s);
    kit().signIn(u"social"_s);
    // A repeated name is not added again and a blank one is ignored, so two names remain.
    kit().signIn(u"microblog"_s);
    kit().signIn(u"  "_s);
    EXPECT_EQ(kit().signedInServices(), (QStringList{u"microblog"_s, u"social"_s}));

    EXPECT_EQ(kit().logOutOfAllServices(), (QStringList{u"microblog"_s, u"social"_s}));
    EXPECT_TRUE(kit().signedInServices().isEmpty());
    // Background, then terminate: the second round finds nothing left.
    EXPECT_TRUE(kit().logOutOfAllServices().isEmpty());
    EXPECT_EQ(kit().logOutRounds(), 2);
    // Covers the latest round only: the two names from the first round are gone.
    EXPECT_TRUE(kit().lastLoggedOutServices().isEmpty());
}

} // namespace
