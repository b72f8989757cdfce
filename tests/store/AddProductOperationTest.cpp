/*
 * Runs the add-product operation against a fake service with prepared replies, and checks both the
 * request sent and what the reply installs. Most tests call main() directly and read lastResult()
 * afterwards; the last one also uses the shared queue. The queue and the sound list outlive a
 * test, so the fixture resets them before and after each one.
 */
#include "Classes/account/SoundLocker.h"
#include "Classes/store/AddProduct.h"
#include "tests/shell/UserDataServiceFixture.h"

namespace {
const QString kMethod = u"add_product"_s;
} // namespace

class AddProductOperationTest : public UserDataServiceFixture
{
protected:
    void SetUp() override
    {
        UserDataServiceFixture::SetUp();
        // An operation left waiting by another test would otherwise take one of the queue's two
        // places.
        NetworkOperation::resetQueueForTesting();
        SoundLocker::resetSharedInstanceForTesting();
    }
    void TearDown() override
    {
        NetworkOperation::resetQueueForTesting();
        SoundLocker::resetSharedInstanceForTesting();
        UserDataServiceFixture::TearDown();
    }
};

TEST_F(AddProductOperationTest, SuccessfulReplyIsInstalled)
{
    // The capital S matters: the status is compared without regard to case, as other replies say
    // "success". The sound carries no content and is still installed.
    reply(kMethod, "<status>Success</status><product category=\"sound\"><sounds>"
                   "<sound name=\"Chime\" mediaPreviewUrl=\"chime.caf\"/></sounds></product>");
    auto operation = AddProduct::addProduct(u"sound_pack_chimes"_s);
    operation->main();
    EXPECT_EQ(sentCount(kMethod), 1);
    EXPECT_EQ(lastFields(kMethod).value(u"product_id"_s), u"sound_pack_chimes"_s);
    EXPECT_EQ(operation->lastResult().installed, QStringList{u"chime.caf"_s});
    EXPECT_EQ(SoundLocker::sharedInstance().soundNameForFile(u"chime.caf"_s), u"Chime"_s);
}

TEST_F(AddProductOperationTest, FailedOrErrorRepliesInstallNothing)
{
    struct Case
    {
        const char *what;
        QByteArray body;
        int status;
    };
    // The first two replies carry this valid product, so installing it in spite of the failure
    // would show in hideAdsToggle().
    const QByteArray product = "<product category=\"adfree\"/>";
    const QList<Case> cases = {
        {"error element",
         "<?xml version=\"1.0\"?><response><error id=\"no_product\" "
         "message=\"No\"/>" +
             product + "</response>",
         200},
        {"status not success", "<response><status>failed</status>" + product + "</response>", 200},
        {"not XML", "<<<", 200},
        {"server error", "", 500},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        replyWithBody(kMethod, c.body, c.status);
        auto operation = AddProduct::addProduct();
        operation->main();
        EXPECT_TRUE(operation->lastResult().installed.isEmpty());
        EXPECT_FALSE(Settings::sharedInstance().hideAdsToggle());
    }
}

TEST_F(AddProductOperationTest, NothingIsSentWithoutTokensAndTheQueueHoldsTwo)
{
    // One empty token is enough to hold the request back.
    ApiRequest::setDefaultParameter(Settings::kPushNotificationTokenKey, QString());
    AddProduct::addProduct()->main();
    EXPECT_EQ(sentCount(kMethod), 0);

    // The queue's thread waits on a request that is never answered, so the rule sees them all.
    FakeService::Reply never;
    never.neverAnswer = true;
    service.setReply(pathOf(kMethod), never);
    ApiRequest::setDefaultParameter(Settings::kPushNotificationTokenKey, u"push-token"_s);
    EXPECT_TRUE(AddProduct::addProduct()->addToQueue());
    EXPECT_TRUE(AddProduct::addProduct()->addToQueue());
    // The first two are unfinished and fill the queue, so the third is refused.
    EXPECT_FALSE(AddProduct::addProduct()->addToQueue());
}
