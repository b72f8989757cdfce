/*
 * Checks which addresses the web page screen agrees to load, whether it is asked directly, through
 * the navigator's catch-all entry or by a link inside a page. Refused addresses must leave the
 * screen's URL as it was and run nothing. One test loads a real page from the fake service; the
 * others need no server, since they look only at the decision and the URL kept.
 */
#include "ScreenFixture.h"

#include "Classes/shell/screens/WebController.h"
#include "platform/ui/media/WebView.h"
#include "platform/ui/navigation/ScreenRegistration.h"
#include "tests/support/TrustedAuthority.h"
#include "tools/fakeservice/FakeService.h"

class WebControllerTest : public ScreenFixture
{
};

TEST_F(WebControllerTest, OnlyHttpAndHttpsPagesAreOpened)
{
    const QStringList refused = {u"file:///etc/passwd"_s,
                                 u"javascript:alert(1)"_s,
                                 u"data:text/html,<b>hi</b>"_s,
                                 u"tt://settings"_s,
                                 u"ftp://example.invalid/file"_s,
                                 u"https://"_s,
                                 u""_s};
    for (const QString &url : refused) {
        SCOPED_TRACE(url.toStdString());
        // A new controller in each round, so an address let through in one round cannot show up in
        // the next.
        WebController controller;
        EXPECT_FALSE(controller.openURL(QUrl(url)));
        EXPECT_TRUE(controller.URL().isEmpty());
        ASSERT_TRUE(controller.webView());
        EXPECT_FALSE(controller.webView()->isLoading());
        EXPECT_TRUE(controller.webView()->currentURL().isEmpty());
    }
    WebController accepted;
    // A scheme written in capitals must be accepted too; QUrl keeps it in lower case, which is why
    // the comparison below uses https.
    EXPECT_TRUE(accepted.openURL(QUrl(u"HTTPS://example.invalid/page"_s)));
    EXPECT_EQ(accepted.URL(), QUrl(u"https://example.invalid/page"_s));
}

// The page comes over HTTPS from a server whose authority the process trusts (the web view has a
// network manager of its own, which takes the process's trusted roots).
TEST_F(WebControllerTest, CatchAllOpensTheWebPageScreenWhichIsNeverSaved)
{
    TrustedAuthority authority;
    FakeService service;
    ASSERT_TRUE(service.startWithCertificate(authority.serverIdentity()));
    FakeService::Reply page;
    page.contentType = "text/html; charset=utf-8";
    page.body = "<html><head><title>Coverage</title></head><body>Countries</body></html>";
    service.setReply(u"/coverage"_s, page);

    shownWindow();
    registerScreen<WebController>(this, u"*"_s, &WebController::withURL);
    Navigator &navigator = Navigator::sharedInstance();

    // The navigator gives back whatever screen the map made; the cast turns another kind into
    // null, which the assertion below catches.
    auto *controller =
        qobject_cast<WebController *>(navigator.openURL(service.urlForPath(u"/coverage"_s)));
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->URL().path(), u"/coverage"_s);
    // The page loads in the background, so its title has to be waited for; the text is read only
    // after that.
    ASSERT_TRUE(waitUntil([&] { return controller->title() == u"Coverage"_s; }));
    EXPECT_TRUE(controller->webView()->toPlainText().contains(u"Countries"_s));

    QVariantMap state;
    // False tells the caller that there is no state to keep for this screen.
    EXPECT_FALSE(controller->persistView(state));

    // A link from outside that is not a web page makes no screen.
    URLAction outside;
    outside.fromOutside = true;
    EXPECT_EQ(navigator.openURL(u"file:///etc/passwd"_s, outside), nullptr);
    // The navigator is shared by the whole process, so the catch-all entry must go or later tests
    // would have unknown addresses opened here.
    navigator.urlMap().removeAllURLs(this);
}

TEST_F(WebControllerTest, PageLinksLoadHereOnlyForWebPagesAndNeverRunOperations)
{
    shownWindow();
    // The mapped operation counts in this local variable, so the mapping has to be removed before
    // the test returns.
    int operations = 0;
    Navigator::sharedInstance().urlMap().fromObjectOperation(
        this, u"tt://wipe"_s, nullptr, [&](const QVariantMap &) { ++operations; });

    WebController controller;
    WebView *view = controller.webView();
    using Type = WebViewDelegate::NavigationType;
    // An accepted link also becomes the screen's URL, which the refused links below must not
    // change.
    EXPECT_TRUE(controller.webViewShouldStartLoadWithRequest(
        view, QUrl(u"https://example.invalid/next"_s), Type::LinkClicked));
    EXPECT_EQ(controller.URL(), QUrl(u"https://example.invalid/next"_s));
    for (const QString &link :
         {u"tt://wipe"_s, u"javascript:alert(1)"_s, u"file:///etc/passwd"_s}) {
        SCOPED_TRACE(link.toStdString());
        EXPECT_FALSE(
            controller.webViewShouldStartLoadWithRequest(view, QUrl(link), Type::LinkClicked));
    }
    // Gives an operation that was only queued by the refused link its chance to run before the
    // count is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(operations, 0);
    EXPECT_EQ(controller.URL(), QUrl(u"https://example.invalid/next"_s));
    Navigator::sharedInstance().urlMap().removeAllURLs(this);
}
