/*
 * Runs the offer wall screen against a local service with a certificate and checks its title, its
 * status text and the one connect request it sends. The service address goes in through an
 * environment variable and the texts through the Localizer table, both before the screen is opened
 * by its URL. These settings are shared by the whole process, so the teardown puts them back for
 * the next test.
 */
#include "ScreenFixture.h"

#include "Classes/shell/ads/OfferWallController.h"
#include "platform/foundation/Localizer.h"
#include "platform/services/OfferWall.h"
#include "tests/support/TrustedAuthority.h"
#include "tools/fakeservice/FakeService.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>

namespace {

class OfferWallControllerTest : public ScreenFixture
{
protected:
    void TearDown() override
    {
        // The screens go first, before the offer wall state and the texts behind them are reset.
        resetScreens();
        OfferWall::resetForTesting();
        Localizer::setTable({});
        qunsetenv("KOLVO_OFFER_WALL_URL");
        ScreenFixture::TearDown();
    }
};

TEST_F(OfferWallControllerTest, OpeningTheScreenConnectsToTheOfferWallAndSaysWhenOffersAreReady)
{
    TrustedAuthority authority;
    FakeService service;
    ASSERT_TRUE(service.startWithCertificate(authority.serverIdentity()));
    FakeService::Reply accepted;
    accepted.body = "ok";
    service.setReply(u"/offerwall/connect"_s, accepted);
    // Set before the screen opens, because opening it is what sends the request.
    qputenv("KOLVO_OFFER_WALL_URL", service.urlForPath(u"/offerwall/connect"_s).toUtf8());

    // The application's own texts (the test's bundle has none), as a person reads them.
    QFile strings(QDir(FakeService::fixturesPath()).filePath(u"../../resources/strings/en.json"_s));
    ASSERT_TRUE(strings.open(QIODevice::ReadOnly));
    Localizer::setTable(QJsonDocument::fromJson(strings.readAll()).object().toVariantMap());
    shownWindow();
    registerScreen<OfferWallController>(
        this, u"tt://offerwall"_s,
        [](const QString &, const QVariantMap &) { return new OfferWallController; });
    auto *screen = qobject_cast<OfferWallController *>(
        Navigator::sharedInstance().openURL(u"tt://offerwall"_s));
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->title(), u"Earn Credits"_s);
    // The reply arrives asynchronously. On a timeout the failure shows the text the label had
    // reached.
    ASSERT_TRUE(waitUntil([&] {
        return screen->statusLabel()->text().startsWith(u"Your offers"_s);
    })) << screen->statusLabel()->text().toStdString();
    ASSERT_EQ(service.requestCount(), 1);
    // The application's configured id, nothing that names the device.
    EXPECT_EQ(service.requests().first().fields.value(u"application_id"_s),
              Configuration::offerWallApplicationId());
    QVariantMap state;
    EXPECT_FALSE(screen->persistView(state));
    saveScreenshot(Application::sharedInstance().window().grab().toImage(), u"offer-wall"_s);
    // The screen was registered with this fixture as owner, so its entries leave the map before
    // the fixture is destroyed.
    Navigator::sharedInstance().urlMap().removeAllURLs(this);
    service.stop();
}

} // namespace
