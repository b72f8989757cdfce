/*
 * Opens the inbox, and in some cases the launcher, with advertising on and a fake service
 * answering, and checks how banner, content and full-view picture share the space. The set-up
 * gives the service a banner to answer with; a test that needs another answer or setting stores it
 * before the screen opens, or changes it midway and then asks for a renewal or the next ad.
 * Loading ends later, through the event loop, so geometry is read after a wait. The ad manager,
 * the settings and the navigator are shared instances through which test and screen meet. The last
 * test builds file names and needs no screen.
 */
#include "InboxScreenFixture.h"
#include "tests/conversations/AdSlotFixture.h"

#include "Classes/conversations/launcher/FeatureViewController.h"
#include "Classes/shell/ads/AdLandingController.h"
#include "Classes/shell/ads/NetworkAdView.h"
#include "Classes/shell/ads/PlatformAdBanner.h"
#include "Classes/shell/settings/Configuration.h"

#include <QPainter>
#include <QTest>

namespace {

// The template base derives from InboxScreenFixture, so showInbox() and snapshot() are at hand
// here together with what the ad fixture adds.
class InboxAdSlotTest : public AdSlotFixture<InboxScreenFixture>
{
protected:
    void SetUp() override
    {
        // A fatal assertion inside a called function leaves only that function. The macro makes
        // this set-up stop as well instead of going on half prepared.
        ASSERT_NO_FATAL_FAILURE(AdSlotFixture::SetUp());
        // This is the default answer. A later setReply() for the same path takes its place, as the
        // no-fill and non-https tests rely on.
        service.setReply(u"/ads/smaato/banner"_s, inboxBannerReply(landingUrl()));
        // With an empty list no picture covers the inbox, so clicks reach the banner. Tests about
        // the picture store their own names before they open the screen.
        Settings::sharedInstance().setHeaderInterstitials({});
    }

    // A banner answer with a picture as a network sends it.
    static FakeService::Reply inboxBannerReply(const QString &landing)
    {
        // Twice the 320 by 50 of the shown banner in each direction, so the picture keeps the
        // banner's proportions.
        QImage image(640, 100, QImage::Format_ARGB32);
        // A new QImage has undefined pixels until it is filled.
        image.fill(QColor(230, 120, 20));
        QPainter painter(&image);
        painter.setPen(Qt::white);
        QFont font = painter.font();
        font.setPixelSize(40);
        painter.setFont(font);
        painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("Banner"));
        // Ends the painting before the image is handed on; otherwise the painter would stay active
        // on it until the function returns.
        painter.end();
        return bannerReply(image, landing);
    }

    // The inbox after the manager's start.
    HeaderControllerExt *showInboxWithAds()
    {
        // Called only so that the manager exists before the inbox opens; the result is dropped.
        QzAdManager::sharedInstance();
        HeaderControllerExt *inbox = showInbox();
        QCoreApplication::processEvents();
        return inbox;
    }

    // Answers null both when the slot has no network banner and when the banner is of another
    // class. Tests ask again each time rather than keep the pointer, because a renewal can replace
    // the banner.
    static NetworkAdView *banner(HeaderControllerExt *inbox)
    {
        return qobject_cast<NetworkAdView *>(inbox->adSlot()->qzAdBanner());
    }
};

TEST_F(InboxAdSlotTest, ALoadedBannerTakesTheBottomFiftyPointsAndAFailureGivesThemBack)
{
    HeaderControllerExt *inbox = showInboxWithAds();
    ASSERT_NE(inbox, nullptr);
    ASSERT_NE(banner(inbox), nullptr);
    // Taken once and used for both halves of the test: the view keeps its size while the table and
    // the banner move inside it.
    const QRect bounds = inbox->view()->rect();
    ASSERT_TRUE(waitUntil([&] { return banner(inbox)->bannerLoaded(); }));
    QCoreApplication::processEvents();

    // In a view 400 high, for example, the table ends up 350 high and the banner's top is at y
    // 350.
    EXPECT_EQ(inbox->tableView()->geometry().height(), bounds.height() - 50);
    EXPECT_EQ(banner(inbox)->geometry(), QRect(0, bounds.height() - 50, 320, 50));
    // The filler spans the whole width while the banner stays 320 wide, so on a wider view it
    // covers the rest of the strip.
    EXPECT_EQ(inbox->adSlot()->adFiller()->geometry(),
              QRect(0, bounds.height() - 50, bounds.width(), 50));
    EXPECT_FALSE(banner(inbox)->grab().toImage().isNull());
    // The ad's request carried the network's ids.
    const FakeService::Request request = service.requests().last();
    // Looks at the last request on record, so the banner's must be the most recent one the service
    // has received at this point.
    EXPECT_EQ(request.path, u"/ads/smaato/banner"_s);
    EXPECT_EQ(request.query.value(u"adspace_id"_s), Configuration::somaAdSpaceId());
    snapshot(u"inbox-banner"_s);

    // The network's next answer is "no fill": the banner waits below, the table is whole again.
    FakeService::Reply noFill;
    // HTTP 204 is a success without a body, yet it has to count as a failure to deliver an ad.
    noFill.status = 204;
    service.setReply(u"/ads/smaato/banner"_s, noFill);
    // The timer is stopped and the next ad asked for by hand, since the fail count of 1 checked
    // below allows for a single failed request.
    banner(inbox)->stopTimer();
    banner(inbox)->rollOver();
    ASSERT_TRUE(waitUntil([&] { return !banner(inbox)->bannerLoaded(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(inbox->tableView()->geometry().height(), bounds.height());
    // A top equal to the view's height puts the banner just under the last visible row. The object
    // is kept, not deleted.
    EXPECT_EQ(banner(inbox)->geometry().top(), bounds.height());
    EXPECT_EQ(QzAdManager::sharedInstance().providerFailCount(), 1);
    snapshot(u"inbox-banner-parked"_s);
}

TEST_F(InboxAdSlotTest, WithAdsHiddenNoBannerIsBuiltAndAForcedRenewRemovesAShownOne)
{
    HeaderControllerExt *inbox = showInboxWithAds();
    ASSERT_NE(inbox, nullptr);
    ASSERT_TRUE(waitUntil([&] { return banner(inbox) && banner(inbox)->bannerLoaded(); }));

    // The setting comes first, so that the renewal on the next line already finds ads hidden.
    Settings::sharedInstance().setHideAdsToggle(true);
    QzAdManager::sharedInstance().forceRenew();
    ASSERT_TRUE(waitUntil([&] { return !inbox->adSlot()->isBuilt(); }));
    EXPECT_EQ(inbox->adSlot()->adFiller(), nullptr);
    EXPECT_EQ(inbox->tableView()->geometry().height(), inbox->view()->height());
    // The search covers all descendants, so a banner merely parked below the visible area would
    // still be counted and fail the test.
    EXPECT_EQ(inbox->view()->findChildren<QzAdView *>().size(), 0);
}

TEST_F(InboxAdSlotTest, ABannerClickOpensItsLandingPageModallyAndRenewalsWaitUntilItCloses)
{
    HeaderControllerExt *inbox = showInboxWithAds();
    ASSERT_NE(inbox, nullptr);
    ASSERT_TRUE(waitUntil([&] { return banner(inbox) && banner(inbox)->bannerLoaded(); }));
    QCoreApplication::processEvents();
    // Kept to compare identities later: the same pointer means the slot was left alone, another
    // one that it was rebuilt.
    NetworkAdView *shown = banner(inbox);

    QTest::mouseClick(shown->getBanner(), Qt::LeftButton);
    ASSERT_NE(shown->landingPage(), nullptr);
    EXPECT_TRUE(shown->actionInProgress());
    // No status check may be waiting while the page is open; closing the page has to schedule one
    // again, as checked further down.
    EXPECT_FALSE(QzAdManager::sharedInstance().isStatusCheckPending());
    EXPECT_NE(Navigator::sharedInstance().modalViewController(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return shown->landingPage()->title() == u"Offer"_s; }));
    snapshot(u"inbox-banner-landing"_s);

    // A renewal while the page is open changes nothing.
    QzAdManager::sharedInstance().forceRenew();
    QCoreApplication::processEvents();
    EXPECT_EQ(banner(inbox), shown);

    // The action's state changes at once, but the modal screen leaves later, which is why only the
    // second is waited for.
    shown->landingPage()->doneButton()->trigger();
    EXPECT_FALSE(shown->actionInProgress());
    EXPECT_TRUE(QzAdManager::sharedInstance().isStatusCheckPending());
    ASSERT_TRUE(
        waitUntil([&] { return Navigator::sharedInstance().modalViewController() == nullptr; }));

    // The next renewal rebuilds the slot.
    QzAdManager::sharedInstance().forceRenew();
    // The condition holds as soon as the slot no longer answers the old banner, even if it answers
    // null at that moment.
    ASSERT_TRUE(waitUntil([&] { return banner(inbox) != shown; }));
}

TEST_F(InboxAdSlotTest, ALandingAddressThatIsNotHttpsIsNotOpened)
{
    service.setReply(u"/ads/smaato/banner"_s, inboxBannerReply(u"http://example.com/offer"_s));
    HeaderControllerExt *inbox = showInboxWithAds();
    ASSERT_TRUE(waitUntil([&] { return banner(inbox) && banner(inbox)->bannerLoaded(); }));
    // The refusal is the return value itself, so nothing has to be waited for. The banner still
    // loads and shows; just its page is refused.
    EXPECT_FALSE(banner(inbox)->openLandingPage());
    EXPECT_EQ(Navigator::sharedInstance().modalViewController(), nullptr);
    EXPECT_FALSE(banner(inbox)->actionInProgress());
}

TEST_F(InboxAdSlotTest, AnInterstitialShowsOnceEachAndATouchDismissesIt)
{
    Settings::sharedInstance().setHeaderInterstitials({u"header-1"_s, u"header-2"_s});
    HeaderControllerExt *inbox = showInboxWithAds();
    ASSERT_NE(inbox, nullptr);
    ASSERT_NE(inbox->interstitial(), nullptr);
    EXPECT_EQ(inbox->interstitial()->name(), u"header-1"_s);
    EXPECT_EQ(inbox->interstitial()->geometry(), inbox->view()->rect());
    // Views the inbox adds after it (the empty-list view of an empty inbox, the banner) stay
    // under the picture: a person sees it and touches it, not the view below.
    ASSERT_TRUE(waitUntil([&] { return banner(inbox)->bannerLoaded(); }));
    // The inbox's view is the parent and deletes this widget along with itself.
    auto *later = new QWidget(inbox->view()); // as the table shows its empty-list view
    later->setGeometry(inbox->view()->rect());
    later->show();
    // Puts the new widget above its siblings, the picture included. The picture must be back on
    // top once the events below have run.
    later->raise();
    QCoreApplication::processEvents();
    // The second point lies in the middle of the banner's strip: 25 above the bottom of a strip 50
    // high, and 160 across a banner 320 wide. childAt() answers the topmost visible child there.
    for (const QPoint point :
         {inbox->view()->rect().center(), QPoint(160, inbox->view()->height() - 25)})
        EXPECT_EQ(inbox->view()->childAt(point), inbox->interstitial())
            << point.x() << "," << point.y();
    snapshot(u"inbox-interstitial"_s);

    // A press without a release is enough to dismiss the picture. Its name leaves the stored list
    // immediately, while the view itself is gone only after the next turn of the event loop.
    QTest::mousePress(inbox->interstitial(), Qt::LeftButton);
    EXPECT_EQ(Settings::sharedInstance().headerInterstitials(), (QVariantList{u"header-2"_s}));
    QCoreApplication::processEvents();
    EXPECT_EQ(inbox->interstitial(), nullptr);
}

TEST_F(InboxAdSlotTest, WithoutANumberNoInterstitialShowsAndTheListStays)
{
    // Replaces the number the screen fixture stored, and must do so before the inbox opens and
    // decides about the picture.
    Settings::sharedInstance().setTeravoxPhoneNumber(QString());
    Settings::sharedInstance().setHeaderInterstitials({u"header-1"_s});
    HeaderControllerExt *inbox = showInboxWithAds();
    ASSERT_NE(inbox, nullptr);
    EXPECT_EQ(inbox->interstitial(), nullptr);
    // A picture that was not shown is not used up: its name stays in the list.
    EXPECT_EQ(Settings::sharedInstance().headerInterstitials(), (QVariantList{u"header-1"_s}));
}

struct SlotGeometryCase
{
    // Ends up in both the test's name and the screenshot's, so it must be unique and made of
    // letters, digits or underscores.
    const char *name;
    bool launcher;
    // "smaato": a network banner; "iad": the manager has none and the host shows the platform's.
    const char *network;
    // The turn happens after the banner has loaded in portrait.
    bool landscape;
    // How much the content gives up, and the banner's frame (x 0 or centred, at the bottom).
    int reduction;
    QSize bannerSize;
};

class AdSlotGeometryTest : public InboxAdSlotTest,
                           public ::testing::WithParamInterface<SlotGeometryCase>
{
};

// A loaded banner shortens the host's content by its height and sits in the freed strip, except
// on the launcher of a phone in landscape, where it stays just below the visible area; after a
// turn to landscape the platform's banner is 32 points high and the content gives up just that.
TEST_P(AdSlotGeometryTest, ALoadedBannerTakesItsStripOrWaitsBelow)
{
    const SlotGeometryCase &c = GetParam();
    const QString network = QString::fromLatin1(c.network);
    // The network has to be chosen before showInboxWithAds() starts the manager.
    Settings::sharedInstance().setInitializedSettings({{u"AdNetworks"_s, network}});
    service.setReply(u"/ads/iad/banner"_s, inboxBannerReply(landingUrl()));
    registerScreen<FeatureViewController>(
        this, u"tt://features"_s,
        [](const QString &, const QVariantMap &) { return new FeatureViewController(); });
    // The inbox opens in the launcher cases too; the launcher is then opened after it and becomes
    // the host that is measured.
    HeaderControllerExt *inbox = showInboxWithAds();
    ASSERT_NE(inbox, nullptr);
    ViewController *host = inbox;
    QWidget *content = inbox->tableView();
    BannerSlot *slot = inbox->adSlot();
    if (c.launcher) {
        auto *launcher = qobject_cast<FeatureViewController *>(
            Navigator::sharedInstance().openURL(u"tt://features"_s));
        ASSERT_NE(launcher, nullptr);
        ASSERT_TRUE(waitUntil([&] { return launcher->isViewVisible(); }));
        host = launcher;
        content = launcher->launcherView();
        slot = launcher->adSlot();
    }
    // Each branch tests for null first, because the slot may not have built its banner yet when
    // the wait begins.
    auto loaded = [&] {
        if (network == u"iad"_s)
            return slot->iAdBanner() && slot->iAdBanner()->isBannerLoaded();
        return slot->qzAdBanner() && slot->qzAdBanner()->bannerLoaded();
    };
    ASSERT_TRUE(waitUntil(loaded));
    // The network's banner must be missing exactly when the platform's is in use.
    EXPECT_EQ(slot->qzAdBanner() == nullptr, network == u"iad"_s);
    if (c.landscape)
        ASSERT_TRUE(
            Application::sharedInstance().setDeviceOrientation(Device::Orientation::LandscapeLeft));
    QCoreApplication::processEvents();

    // The two banner classes have unrelated pointer types, so both sides are cast to give the
    // conditional a single one.
    QWidget *banner = slot->qzAdBanner() ? static_cast<QWidget *>(slot->qzAdBanner())
                                         : static_cast<QWidget *>(slot->iAdBanner());
    const QRect bounds = host->view()->rect();
    // QRect::bottom() is one less than top plus height, hence the 1. With the platform's banner in
    // landscape, a view 300 high leaves content ending at 268, where the 32 point banner begins.
    EXPECT_EQ(content->geometry().bottom() + 1, bounds.height() - c.reduction);
    EXPECT_EQ(banner->size(), c.bannerSize);
    EXPECT_EQ(banner->geometry().top(),
              c.reduction > 0 ? bounds.height() - c.bannerSize.height() : bounds.height());
    snapshot(u"ad-slot-%1"_s.arg(QString::fromLatin1(c.name)));
}

// The rows cover both hosts, both networks and both orientations. Only the launcher in landscape
// gives up nothing.
INSTANTIATE_TEST_SUITE_P(
    Hosts, AdSlotGeometryTest,
    ::testing::Values(
        SlotGeometryCase{"InboxNetworkPortrait", false, "smaato", false, 50, {320, 50}},
        SlotGeometryCase{"InboxNetworkLandscape", false, "smaato", true, 50, {320, 50}},
        SlotGeometryCase{"LauncherNetworkPortrait", true, "smaato", false, 50, {320, 50}},
        SlotGeometryCase{"LauncherNetworkLandscape", true, "smaato", true, 0, {320, 50}},
        SlotGeometryCase{"InboxPlatformPortrait", false, "iad", false, 50, {320, 50}},
        SlotGeometryCase{"InboxPlatformLandscape", false, "iad", true, 32, {480, 32}},
        SlotGeometryCase{"LauncherPlatformPortrait", true, "iad", false, 50, {320, 50}},
        SlotGeometryCase{"LauncherPlatformLandscape", true, "iad", true, 0, {480, 32}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(InterstitialFileNameTest, NamesFollowDeviceAndOrientationAndRefuseOtherCharacters)
{
    // The language "zz" falls back to "en". The two flags are tablet and landscape, in that order,
    // though the name puts "-l" before "-ipad".
    EXPECT_EQ(InterstitialView::imageFileName(u"header-1"_s, u"zz"_s, false, false),
              u"header-1-en.png"_s);
    EXPECT_EQ(InterstitialView::imageFileName(u"header-1"_s, u"zz"_s, false, true),
              u"header-1-l-en.png"_s);
    EXPECT_EQ(InterstitialView::imageFileName(u"header-1"_s, u"zz"_s, true, false),
              u"header-1-ipad-en.png"_s);
    EXPECT_EQ(InterstitialView::imageFileName(u"header-1"_s, u"zz"_s, true, true),
              u"header-1-l-ipad-en.png"_s);
    // A language with path characters falls back to "en", while a picture name with them gives no
    // file name at all, as the next two checks show.
    EXPECT_EQ(InterstitialView::imageFileName(u"header-1"_s, u"../x"_s, false, false),
              u"header-1-en.png"_s);
    EXPECT_EQ(InterstitialView::imageFileName(u"../../etc/passwd"_s, u"en"_s, false, false),
              QString());
    EXPECT_EQ(InterstitialView::imageFileName(u"a/b"_s, u"en"_s, false, false), QString());
}

} // namespace
