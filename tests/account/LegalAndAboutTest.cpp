/*
 * Checks where the web pages of the settings come from and how their screens behave while loading,
 * after success and after a failure. SetUp points two site variables at the fake service and gives
 * it three pages, the terms page with a delay so that the loading state can be seen. The tests
 * open a screen from the menu or by address, then wait for a page title or for the number of
 * requests the service has received. The About screen loads no page and takes its text from
 * Settings or the localizer. The test of SettingsPages runs without the fixture and handles the
 * variables itself.
 */
#include "SettingsMenuFixture.h"

#include "Classes/account/settings/SettingsPages.h"
#include "platform/ui/media/WebView.h"

#include <gtest/gtest.h>

// The legal list and pages, the coverage page and the About screen, with the pages on a fake
// web site over HTTPS.
class LegalAndAboutTest : public SettingsMenuFixture
{
protected:
    void SetUp() override
    {
        // The base class goes first, because the service's address is needed on the next lines.
        SettingsMenuFixture::SetUp();
        qputenv("KOLVO_WEB_SITE", service.baseUrl().toUtf8());
        qputenv("KOLVO_COVERAGE_SITE", service.baseUrl().toUtf8());
        page(u"/terms.html"_s, u"Terms of the site"_s, 2000);
        page(u"/privacy.html"_s, u"Privacy of the site"_s);
        page(u"/int.html"_s, u"Where texts go"_s);
    }

    void TearDown() override
    {
        // The variables hold the address of this test's service, so they must not outlive the
        // test.
        qunsetenv("KOLVO_WEB_SITE");
        qunsetenv("KOLVO_COVERAGE_SITE");
        SettingsMenuFixture::TearDown();
    }

    // Gives the service a small page for the path. The title fills both places marked %1, the
    // title element and the heading, so a test can check the screen's title and the visible text
    // alike. The link uses the program's own scheme for the test that refuses it.
    void page(const QString &path, const QString &title, int delayMs = 0)
    {
        FakeService::Reply reply;
        reply.contentType = "text/html; charset=utf-8";
        reply.body = u"<html><head><title>%1</title></head><body><h1>%1</h1><p>Text.</p>"
                     "<a href=\"tt://settings/server\">server</a></body></html>"_s.arg(title)
                         .toUtf8();
        reply.delayMs = delayMs;
        service.setReply(path, reply);
    }

    // Counts requests that reached the service, so a page shown again without a request does not
    // raise the number.
    int fetched(const QString &path) const { return int(service.requestsForPath(path).size()); }
};

TEST(SettingsPagesTest, SitesAreConfiguredHttpsOrigins)
{
    // Variables left in the environment would replace the built-in sites expected below.
    qunsetenv("KOLVO_WEB_SITE");
    qunsetenv("KOLVO_SUPPORT_SITE");
    qunsetenv("KOLVO_COVERAGE_SITE");
    EXPECT_EQ(SettingsPages::termsPage(), QUrl(u"https://www.kolvo.net/terms.html"_s));
    EXPECT_EQ(SettingsPages::privacyPage(), QUrl(u"https://www.kolvo.net/privacy.html"_s));
    EXPECT_EQ(SettingsPages::coveragePage(), QUrl(u"https://www.kolvo.net/int.html"_s));
    EXPECT_EQ(SettingsPages::supportPage(), QUrl(u"https://support.kolvo.net/helptopics"_s));
    qputenv("KOLVO_WEB_SITE", "https://127.0.0.1:4433/");
    // The configured site ends in a slash, and the page address must still have just one before
    // "terms.html".
    EXPECT_EQ(SettingsPages::termsPage(), QUrl(u"https://127.0.0.1:4433/terms.html"_s));
    // A site in clear text is not loaded.
    qputenv("KOLVO_SUPPORT_SITE", "http://support.example");
    // A refused site gives an empty URL and does not fall back to the built-in support site.
    EXPECT_TRUE(SettingsPages::supportPage().isEmpty());
    qunsetenv("KOLVO_WEB_SITE");
    qunsetenv("KOLVO_SUPPORT_SITE");
}

TEST_F(LegalAndAboutTest, TheLegalPagesLoadWithASpinnerAndTakeThePageTitle)
{
    auto *legal = openFromMenu<LegalSettingsController>(u"tt://settings/legal"_s);
    ASSERT_NE(legal, nullptr);
    // Becomes null if the list is destroyed while a web screen covers it, which a raw pointer
    // would not show.
    QPointer<LegalSettingsController> legalGuard(legal);
    EXPECT_EQ(legal->title(), u"Legal"_s);
    EXPECT_EQ(rowTexts(legal), (QStringList{u"Terms of Use"_s, u"Privacy"_s}));
    // The list itself brings the pattern for its web pages into the URL map. The end of the test
    // checks that it goes with the list.
    EXPECT_TRUE(navigator().urlMap().isMapped(LegalSettingsController::kWebPattern));
    shoot(u"Legal"_s);

    tapRowWithText(legal, u"Terms of Use"_s);
    auto *terms = top<LegalWebController>();
    ASSERT_NE(terms, nullptr);
    // The delay of the terms page has to outlast this wait, or the checks of the loading state
    // would meet the finished page.
    ASSERT_TRUE(waitUntil([&] { return terms->isViewVisible(); }));
    // The page comes after 2 s: meanwhile the title says so and the spinner turns.
    EXPECT_EQ(terms->title(), u"Loading..."_s);
    // The spinner takes the place of the right bar button, which is why that button must be null
    // once the page is there.
    EXPECT_EQ(terms->navigationItem()->rightBarButtonItem(), terms->activityItem());
    shoot(u"LegalPageLoading"_s);
    ASSERT_TRUE(waitUntil([&] { return terms->title() == u"Terms of the site"_s; }));
    EXPECT_EQ(terms->navigationItem()->rightBarButtonItem(), nullptr);
    EXPECT_TRUE(terms->webView()->toPlainText().contains(u"Terms of the site"_s));
    shoot(u"LegalTerms"_s);
    // A link of the program's own scheme on the page opens nothing.
    EXPECT_FALSE(
        terms->webViewShouldStartLoadWithRequest(terms->webView(), QUrl(u"tt://settings/server"_s),
                                                 WebViewDelegate::NavigationType::LinkClicked));
    ASSERT_TRUE(goBack(terms));

    // The list must be alive and visible again before its next row is tapped.
    ASSERT_TRUE(waitUntil([&] { return legalGuard && legalGuard->isViewVisible(); }));
    tapRowWithText(legal, u"Privacy"_s);
    auto *privacy = top<LegalWebController>();
    ASSERT_NE(privacy, nullptr);
    ASSERT_TRUE(waitUntil([&] { return privacy->title() == u"Privacy of the site"_s; }));
    EXPECT_EQ(fetched(u"/privacy.html"_s), 1);
    ASSERT_TRUE(goBack(privacy));

    // Without the list the pages' pattern goes.
    ASSERT_TRUE(goBack(legalGuard.data()));
    EXPECT_FALSE(navigator().urlMap().isMapped(LegalSettingsController::kWebPattern));
}

TEST_F(LegalAndAboutTest, AnUnknownPageTypeLoadsNothing)
{
    // A number out of range, a word, a negative number and an empty text. The types that lead to a
    // page in these tests are "0" for the terms and "1" for privacy.
    for (const QString &type : {u"2"_s, u"x"_s, u"-1"_s, u""_s}) {
        // The screen is not handed to the navigator here, so the test owns it and deletes it.
        std::unique_ptr<LegalWebController> screen(LegalWebController::initWithType(type));
        EXPECT_TRUE(screen->pageURL().isEmpty()) << type.toStdString();
        // Asking for the view makes the screen build it, so a load started at that point would be
        // caught by the next check.
        screen->view();
        EXPECT_FALSE(screen->webView()->isLoading());
    }
    std::unique_ptr<LegalWebController> privacy(LegalWebController::initWithType(u"1"_s));
    EXPECT_EQ(privacy->pageURL(), QUrl(service.baseUrl() + u"/privacy.html"_s));
}

TEST_F(LegalAndAboutTest, AFailedPageLeavesAnEmptyTitleAndNoSpinner)
{
    FakeService::Reply broken;
    // Closing the connection makes the load itself fail, where an error status would still deliver
    // a response. This reply takes the place of the delayed one from SetUp.
    broken.closeWithoutAnswer = true;
    service.setReply(u"/terms.html"_s, broken);
    openFromMenu<LegalSettingsController>(u"tt://settings/legal"_s);
    auto *terms = open<LegalWebController>(u"tt://legal/web/0"_s);
    ASSERT_NE(terms, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !terms->webView()->isLoading(); }));
    // The title must not stay at "Loading..." when no page title arrives.
    EXPECT_EQ(terms->title(), QString());
    EXPECT_EQ(terms->navigationItem()->rightBarButtonItem(), nullptr);
}

TEST_F(LegalAndAboutTest, TheCoveragePageLoadsAgainOnEveryAppearance)
{
    auto *coverage =
        openFromMenu<InternationalCoverageController>(u"tt://settings/international_coverage"_s);
    ASSERT_NE(coverage, nullptr);
    ASSERT_TRUE(waitUntil([&] { return fetched(u"/int.html"_s) == 1; }));
    ASSERT_TRUE(waitUntil([&] { return coverage->webView()->title() == u"Where texts go"_s; }));
    shoot(u"InternationalCoverage"_s);
    QPointer<InternationalCoverageController> guard(coverage);
    // Another screen over it and back: the page loads again.
    auto *about = open<AboutController>(u"tt://settings/about"_s);
    ASSERT_TRUE(goBack(about));
    ASSERT_TRUE(waitUntil([&] { return guard && guard->isViewVisible(); }));
    // The count goes from 1 to 2 while the guard still points to the same screen, so the second
    // load comes from appearing again and not from a new screen.
    ASSERT_TRUE(waitUntil([&] { return fetched(u"/int.html"_s) == 2; }));
}

TEST_F(LegalAndAboutTest, AboutShowsTheServersTextOrTheBuiltInOneAndTheVersion)
{
    Settings &settings = Settings::sharedInstance();
    // The text under "AboutText" comes before the built-in one.
    settings.setInitializedSettings({{u"AboutText"_s, u"Made by the local team."_s}});
    auto *about = openFromMenu<AboutController>(u"tt://settings/about"_s);
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->title(), u"About Kolvo"_s);
    EXPECT_EQ(rowTexts(about), QStringList{u"Made by the local team."_s});
    const QString header = about->dataSource()->titleForHeaderInSection(about->tableView(), 1);
    EXPECT_EQ(header, settings.bundleName() + u" v"_s + settings.clientVersion() + u" (6387)"_s);
    // The header check above takes the name from the same settings, so it would also pass with an
    // empty name.
    EXPECT_FALSE(settings.bundleName().isEmpty());
    shoot(u"About"_s);
    ASSERT_TRUE(goBack(about));

    // An empty map takes the server's text away, and the screen is opened anew to read the
    // settings again.
    settings.setInitializedSettings({});
    about = openFromMenu<AboutController>(u"tt://settings/about"_s);
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(rowTexts(about), QStringList{Localizer::localizedString(u"default_about_text"_s)});
    // If the localizer returned the key for a missing text, the line above would still pass. This
    // one makes sure that a real text exists.
    EXPECT_NE(rowTexts(about).value(0), u"default_about_text"_s);
}
