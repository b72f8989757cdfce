/*
 * Drives the store as a person would, from the list to a product page and on to an install, a
 * sound preview or the theme gallery, and checks what is shown, sent and stored on the way. The
 * install and preview suites open their product page in SetUp and hold it in a QPointer, which
 * turns null once the page is destroyed; that is how tests see that a page has closed. Results
 * that must come are awaited with waitUntil, while a waitUntil whose condition is always false
 * lets a fixed time pass to show that nothing more comes. Tests that loop over cases must clear
 * screens or alerts between rounds, because the application's state carries over.
 */
#include "StoreScreenFixture.h"

#include "Classes/store/AddProduct.h"
#include "platform/ui/controls/ActivityLabel.h"
#include "platform/ui/controls/PagingScrollView.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The helpers for replies and sent requests take this name as it is; setReply needs the path that
// pathOf makes from it.
const QString kAddProduct = u"add_product"_s;

// Subscriptions of 1, 12 and 6 months, a sound pack, a theme pack and a local number.
const QByteArray kMixedCatalogue = R"(<products>
  <product id="adfree1" category="adfree" thumbnailUrl=""><title>No Ads, 1 Month</title>
   <price>$0.99</price><isSubscription>true</isSubscription><subscriptionPeriod>1</subscriptionPeriod></product>
  <product id="adfree12" category="adfree" thumbnailUrl=""><title>No Ads, 1 Year</title>
   <isSubscription>true</isSubscription><subscriptionPeriod>12</subscriptionPeriod></product>
  <product id="adfree6" category="adfree" thumbnailUrl=""><title>No Ads, 6 Months</title>
   <isSubscription>true</isSubscription><subscriptionPeriod>6</subscriptionPeriod></product>
  <product id="chimes" category="sound" thumbnailUrl=""><title>Chimes</title>
   <sounds><sound name="Chime" mediaPreviewUrl="chime.caf"/></sounds></product>
  <product id="ocean" category="theme" thumbnailUrl=""><title>Ocean</title>
   <themes><theme name="Ocean" mediaPreviewUrl=""/></themes></product>
  <product id="ln_gb" category="localnumber" thumbnailUrl=""><country>GB</country></product>
 </products>)";

class StoreScreensTest : public StoreScreenFixture
{
};

// The catalogue gives the periods as 1, 12, 6 and the list must show 12, 6, 1. Sorting by title
// would give "1 Month", "1 Year", "6 Months", so the expected order can only come from the period.
// The "ln_gb" product must leave no row at all.
TEST_F(StoreScreensTest, WholeStoreListsSubscriptionsLongestFirstAndNeverALocalNumber)
{
    fillCatalogue(kMixedCatalogue);
    // Set to true first, so that the false checked below can only come from opening the list.
    Settings::sharedInstance().setProductsStale(true);
    auto *store = open<StoreController>(u"tt://store"_s);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->title(), u"Store"_s);
    EXPECT_EQ(shownRows(store),
              (QList<QStringList>{{u"No Ads, 1 Year"_s, u"No Ads, 6 Months"_s, u"No Ads, 1 Month"_s,
                                   u"Chimes"_s, u"Ocean"_s}}));
    // Opening the list takes the catalogue as seen.
    EXPECT_FALSE(Settings::sharedInstance().productsStale());
    QVariantMap state;
    EXPECT_FALSE(store->persistView(state));
    shoot(u"store-all"_s);
}

// The wanted category forms the first section and everything else is merged into the second.
// Unlike in the whole store, subscriptions here follow their titles: 1 Month, 1 Year, 6 Months. A
// section with no products is dropped, not left empty, so the last two cases expect the same
// single section although one of them asks for a category that is not there.
TEST_F(StoreScreensTest, CategoryStoreShowsThatCategoryFirst)
{
    struct Case
    {
        const char *what;
        QByteArray catalogue;
        QString url;
        QList<QStringList> rows;
    };
    // Bells stands before Alarms here, so the expected rows cannot come from keeping the
    // catalogue's order.
    const QByteArray onlySounds = R"(<products>
      <product id="b" category="sound"><title>Bells</title></product>
      <product id="a" category="sound"><title>Alarms</title></product></products>)";
    const QList<Case> cases = {
        {"sounds first",
         kMixedCatalogue,
         u"tt://store/sound"_s,
         {{u"Chimes"_s},
          {u"No Ads, 1 Month"_s, u"No Ads, 1 Year"_s, u"No Ads, 6 Months"_s, u"Ocean"_s}}},
        {"themes first",
         kMixedCatalogue,
         u"tt://store/theme"_s,
         {{u"Ocean"_s},
          {u"Chimes"_s, u"No Ads, 1 Month"_s, u"No Ads, 1 Year"_s, u"No Ads, 6 Months"_s}}},
        {"nothing else: one section",
         onlySounds,
         u"tt://store/sound"_s,
         {{u"Alarms"_s, u"Bells"_s}}},
        {"none of the category: the others only",
         onlySounds,
         u"tt://store/theme"_s,
         {{u"Alarms"_s, u"Bells"_s}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with no screens, so the mapping and the window are set up again as in
        // SetUp. The product manager is not reset; a new fill replaces the old catalogue,
        // otherwise Ocean would still show in the last two cases.
        resetScreens();
        registerStoreScreens(this);
        Application::sharedInstance().window().makeKeyAndVisible();
        fillCatalogue(c.catalogue);
        auto *store = open<StoreController>(c.url);
        ASSERT_NE(store, nullptr);
        EXPECT_EQ(shownRows(store), c.rows);
        // Of the two cases with this URL only the first has two sections, so the picture is taken
        // once and not overwritten.
        if (c.rows.size() == 2 && c.url == u"tt://store/sound"_s)
            shoot(u"store-category"_s);
    }
}

// Nothing is filled here: SetUp has reset the product manager, and that alone must give the empty
// view.
TEST_F(StoreScreensTest, EmptyCatalogueSaysNoProducts)
{
    auto *store = open<StoreController>(u"tt://store"_s);
    ASSERT_NE(store, nullptr);
    ASSERT_NE(store->emptyView(), nullptr);
    EXPECT_EQ(store->dataSource()->titleForEmpty(), u"No Products Available"_s);
    shoot(u"store-empty"_s);
}

// The id holds a slash, dots, a question mark, a hash, a space and a percent sign, each of which
// means something in a URL. Put in unescaped, "sound/../x?y=1#z %" could shrink to the path "x",
// which is why the catalogue also has a product with the id "x": a wrong page would then open
// instead of none.
TEST_F(StoreScreensTest, RowOpensItsProductEvenWithAnIdThatBreaksAUrl)
{
    fillCatalogue(R"(<products>
      <product id="sound/../x?y=1#z %" category="sound"><title>Odd Sounds</title>
       <description>Weird id</description></product>
      <product id="x" category="sound"><title>Plain X</title></product></products>)");
    auto *store = open<StoreController>(u"tt://store"_s);
    ASSERT_NE(store, nullptr);
    tapRowShowing(store, u"Odd Sounds"_s);
    auto *page = top<ProductDetailController>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->productId(), u"sound/../x?y=1#z %"_s);
    // The id must also find its product in the catalogue, not just survive the trip through the
    // URL.
    ASSERT_NE(page->qzProduct(), nullptr);
    EXPECT_EQ(page->titleView()->text(), u"Odd Sounds"_s);
}

// The XML parser undoes the escapes once, so "&lt;a" arrives as "<a" and the label receives text
// that looks like HTML.
TEST_F(StoreScreensTest, ProductPageShowsTheCatalogueTextsAsPlainText)
{
    fillCatalogue(R"(<products>
      <product id="ads" category="adfree" thumbnailUrl=""><title>No Ads</title>
       <description>&lt;a href="tt://settings"&gt;Tap&lt;/a&gt; &amp; save</description>
       <price>$1.99</price>
       <isSubscription>true</isSubscription><subscriptionPeriod>1</subscriptionPeriod></product>
     </products>)");
    auto *page = openProduct(u"ads"_s);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->titleView()->text(), u"No Ads"_s);
    EXPECT_EQ(page->priceView()->text(), u"$1.99"_s);
    // Markup from the server is shown as it is, never followed.
    EXPECT_EQ(page->descView()->text(), u"<a href=\"tt://settings\">Tap</a> & save"_s);
    // By default QLabel guesses the format and would render this text as a link, so the page has
    // to set plain text itself.
    EXPECT_EQ(page->descView()->textFormat(), Qt::PlainText);
    EXPECT_EQ(page->installButton()->text(), u"Install"_s);
    EXPECT_TRUE(page->installButton()->isVisible());
    EXPECT_EQ(page->thumbnailView()->urlPath(), u"bundle://adfree-thumb.png"_s);
    // An ad-free pack has no rows.
    EXPECT_EQ(shownRows(page), QList<QStringList>{});
    shoot(u"product-adfree"_s);

    // For an ad-free pack this setting is what marks it as installed. The page works out its state
    // in viewWillAppear, so calling that is enough to refresh it without leaving the page.
    // "Installed" takes the place of the price, and the button stays usable under its new text.
    Settings::sharedInstance().setHideAdsToggle(true);
    page->viewWillAppear(false);
    EXPECT_EQ(page->priceView()->text(), u"Installed"_s);
    EXPECT_EQ(page->installButton()->text(), u"Install Again"_s);
}

// Only sound and adfree have a thumbnail of their own; theme and an empty category share the
// general icon. The product has nothing but an id and a category, so each text checked is the
// page's own fallback.
TEST_F(StoreScreensTest, MissingFieldsGetPlaceholdersAndAnUnknownIdAnEmptyPage)
{
    struct Case
    {
        const char *category;
        QString thumbnail;
    };
    const QList<Case> cases = {{"sound", u"bundle://sound-thumb.png"_s},
                               {"adfree", u"bundle://adfree-thumb.png"_s},
                               {"theme", u"bundle://Icon-Small@2x.png"_s},
                               {"", u"bundle://Icon-Small@2x.png"_s}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.category);
        resetScreens();
        registerStoreScreens(this);
        fillCatalogue("<products><product id=\"p\" category=\"" + QByteArray(c.category) +
                      "\"/></products>");
        auto *page = openProduct(u"p"_s);
        ASSERT_NE(page, nullptr);
        // No title: the id; no price or description: nothing.
        EXPECT_EQ(page->titleView()->text(), u"p"_s);
        EXPECT_EQ(page->priceView()->text(), QString());
        EXPECT_EQ(page->descView()->text(), QString());
        EXPECT_EQ(page->thumbnailView()->urlPath(), c.thumbnail);
    }
    resetScreens();
    registerStoreScreens(this);
    // The loop reads only texts and addresses and leaves the window alone; it is shown again here
    // because the screenshot below needs it.
    Application::sharedInstance().window().makeKeyAndVisible();
    auto *unknown = openProduct(u"nothing"_s);
    ASSERT_NE(unknown, nullptr);
    // The page still opens for an unknown id, but without a product, header or button. Code that
    // uses these members must allow for null.
    EXPECT_EQ(unknown->qzProduct(), nullptr);
    EXPECT_EQ(unknown->headerView(), nullptr);
    EXPECT_EQ(unknown->installButton(), nullptr);
    EXPECT_EQ(shownRows(unknown), QList<QStringList>{});
    shoot(u"product-unknown"_s);
}

// The install, as a person taps it, against scripted replies.
class StoreInstallTest : public StoreScreenFixture
{
protected:
    // Opens the page by tapping its row, so the store list lies beneath it and is what a closing
    // page returns to. After a fatal failure in SetUp googletest skips the test body, so the tests
    // may use store and page without checking them first.
    void SetUp() override
    {
        StoreScreenFixture::SetUp();
        fillCatalogue(R"(<products>
          <product id="bells" category="sound"><title>Bells</title><price>Free</price>
           <sounds><sound name="Bell" mediaPreviewUrl="bell.caf"/></sounds></product>
          <product id="sea" category="theme"><title>Sea</title>
           <themes><theme name="sea" mediaPreviewUrl=""/></themes></product></products>)");
        store = open<StoreController>(u"tt://store/sound"_s);
        ASSERT_NE(store, nullptr);
        tapRowShowing(store, u"Bells"_s);
        page = top<ProductDetailController>();
        ASSERT_NE(page, nullptr);
    }

    // Needs the button to be showing, so a failure case that does not bring it back also fails the
    // next case here.
    void tapInstall()
    {
        ASSERT_TRUE(page->installButton()->isVisible());
        finger::tapWidget(page->installButton());
    }

    // The sound travels as base64 text inside its element. The status is in capitals here while
    // the failure cases use "success"; both get past the status check, so its case does not
    // matter. There is no root element: whoever sends this as a raw body must add one.
    static QByteArray bellsReply()
    {
        return "<status>SUCCESS</status><product id=\"bells\" category=\"sound\"><sounds>"
               "<sound name=\"Bell\" mediaPreviewUrl=\"bell.caf\">" +
               wavClipBytes(50).toBase64() + "</sound></sounds></product>";
    }

    StoreController *store = nullptr;
    // Guarded because tests expect the page to be deleted while they run. The store stays on the
    // navigator beneath it, so a plain pointer is enough there.
    QPointer<ProductDetailController> page;
};

TEST_F(StoreInstallTest, SuccessfulInstallAddsTheSoundAndClosesThePage)
{
    reply(kAddProduct, bellsReply());
    // The delay keeps the request open long enough to look at the page while it waits. This reply
    // is set last for the path, so it is the one that is served.
    FakeService::Reply delayed;
    delayed.body = "<?xml version=\"1.0\"?><response>" + bellsReply() + "</response>";
    delayed.delayMs = 400;
    service.setReply(pathOf(kAddProduct), delayed);
    tapInstall();
    // While it runs: no button, the progress label, and the application takes no touches.
    EXPECT_FALSE(page->installButton()->isVisible());
    // Checked straight after the tap with no waiting: the page has to switch to its busy state
    // within the tap itself, before a second tap could get in.
    EXPECT_TRUE(page->progressView()->isVisible());
    EXPECT_EQ(page->progressView()->text(), u"Requesting..."_s);
    EXPECT_TRUE(Application::sharedInstance().isIgnoringInteractionEvents());
    // The fields can be read only after the request has reached the service.
    ASSERT_TRUE(waitUntil([&] { return sentCount(kAddProduct) == 1; }));
    shoot(u"product-installing"_s);
    EXPECT_EQ(lastFields(kAddProduct).value(u"product_id"_s), u"bells"_s);

    // Success closes the page without any further tap.
    ASSERT_TRUE(waitUntil([&] { return page.isNull(); }));
    EXPECT_EQ(top<StoreController>(), store);
    EXPECT_FALSE(Application::sharedInstance().isIgnoringInteractionEvents());
    EXPECT_EQ(SoundLocker::sharedInstance().soundNameForFile(u"bell.caf"_s), u"Bell"_s);
    // The sound is looked up under its preview name, "bell.caf", but the file on disk ends in
    // ".wav".
    EXPECT_TRUE(QFileInfo::exists(documentsPath() + u"/products/sounds/bell.wav"_s));
    EXPECT_EQ(alertMessages(), QString());
    // Opened again, the page knows the pack is there.
    tapRowShowing(store, u"Bells"_s);
    // The page opened now is a new one, since page has gone null; it must learn from the stored
    // state that the pack is installed.
    ASSERT_NE(top<ProductDetailController>(), nullptr);
    EXPECT_EQ(top<ProductDetailController>()->priceView()->text(), u"Installed"_s);
}

// All cases run on the same open page, so each one also proves that the failure before it left the
// page ready for another try.
TEST_F(StoreInstallTest, EveryFailureShowsOneAlertAndBringsTheButtonBack)
{
    struct Case
    {
        const char *what;
        QByteArray body;
        int status;
        QString message;
    };
    // A complete product, so in the first two cases nothing but the status can be the reason for
    // the failure.
    const QByteArray product = "<product id=\"bells\" category=\"sound\"><sounds>"
                               "<sound name=\"Bell\" mediaPreviewUrl=\"bell.caf\">QUJD</sound>"
                               "</sounds></product>";
    const QString serverError = u"Server returned an error. Please try again."_s;
    const QString retrieving = u"Error retrieving product. Please try again."_s;
    // The message depends on how far the reply gets. A status that is wrong or missing gives the
    // server error, even with a good product and HTTP 200. An error element or an HTTP 500 gives
    // the retrieving message. A good status whose product is missing or refused, here for a
    // preview path that climbs out of its folder, gives the message that the pack could not be
    // installed.
    const QList<Case> cases = {
        {"status failed", "<response><status>failed</status>" + product + "</response>", 200,
         serverError},
        {"no status", "<response>" + product + "</response>", 200, serverError},
        {"the server's error element",
         "<response><error id=\"no_product\" message=\"No such product\"/></response>", 200,
         retrieving},
        {"the server fails", "", 500, retrieving},
        {"success without a product", "<response><status>success</status></response>", 200,
         u"The pack could not be installed. Please try again."_s},
        {"a sound the installer refuses",
         "<response><status>success</status><product category=\"sound\"><sounds>"
         "<sound name=\"Bell\" mediaPreviewUrl=\"../../bell.caf\">QUJD</sound>"
         "</sounds></product></response>",
         200, u"The pack could not be installed. Please try again."_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        replyWithBody(kAddProduct, c.body, c.status);
        // The count runs on across the cases, so it is taken before each tap; exactly one more
        // afterwards shows that a failure is not retried.
        const int sent = sentCount(kAddProduct);
        tapInstall();
        ASSERT_TRUE(waitUntil([&] { return !AlertView::visibleAlerts().isEmpty(); }));
        // Let any second alert arrive.
        waitUntil([] { return false; }, 300);
        EXPECT_EQ(alertMessages(), c.message);
        EXPECT_EQ(sentCount(kAddProduct), sent + 1);
        // A failure must not close the page, unlike a success.
        ASSERT_FALSE(page.isNull());
        EXPECT_EQ(top<ProductDetailController>(), page.data());
        // The button may return a little after the alert, so it is waited for; the next round's
        // tap needs it.
        ASSERT_TRUE(waitUntil([&] { return page->installButton()->isVisible(); }));
        EXPECT_FALSE(page->progressView()->isVisible());
        EXPECT_FALSE(Application::sharedInstance().isIgnoringInteractionEvents());
        EXPECT_EQ(SoundLocker::sharedInstance().soundNameForFile(u"bell.caf"_s), QString());
        if (c.status == 500)
            shoot(u"product-install-failed"_s);
        // An alert left open would end the next round's wait at once, and the old message would be
        // compared with the new case.
        dismissAlerts();
    }
    // Checked once after the loop, as no case may leave a file behind.
    EXPECT_FALSE(QFileInfo::exists(documentsPath() + u"/products/sounds/bell.wav"_s));
}

TEST_F(StoreInstallTest, ClosedPageNeverHearsTheReply)
{
    FakeService::Reply slow;
    slow.body = "<?xml version=\"1.0\"?><response>" + bellsReply() + "</response>";
    // Long enough for the page to slide out first on a busy machine.
    slow.delayMs = 1500;
    service.setReply(pathOf(kAddProduct), slow);
    tapInstall();
    // The request must be out before the page goes, otherwise this would test a request that was
    // never sent.
    ASSERT_TRUE(waitUntil([&] { return sentCount(kAddProduct) == 1; }));
    // The page goes (its owner closes it) while the request is out.
    Navigator::sharedInstance().goBack();
    ASSERT_TRUE(waitUntil([&] { return page.isNull(); }));
    // The closing page has to lift the block on touches itself, since no reply will reach it to do
    // so; otherwise the whole application would stay locked.
    EXPECT_FALSE(Application::sharedInstance().isIgnoringInteractionEvents());
    // 1900 ms is longer than the reply's delay of 1500 ms, so a late reply would have arrived by
    // the checks below.
    waitUntil([] { return false; }, 1900);
    EXPECT_EQ(alertMessages(), QString());
    // The pack is not installed in the background either: closing the page drops the whole
    // install.
    EXPECT_EQ(SoundLocker::sharedInstance().soundNameForFile(u"bell.caf"_s), QString());
    EXPECT_EQ(top<StoreController>(), store);
}

// Sound previews from the page's rows.
class StorePreviewTest : public StoreScreenFixture
{
protected:
    void SetUp() override
    {
        StoreScreenFixture::SetUp();
        // The second argument makes the two clips differ, so a test can tell from the bytes which
        // one was played.
        serveFile(u"/previews/one.wav"_s, wavClipBytes(300, 1), "audio/wav");
        serveFile(u"/previews/two.wav"_s, wavClipBytes(300, 2), "audio/wav");
        // A picture sent with an audio type: the type in the reply must not be enough for it to be
        // played.
        serveFile(u"/previews/picture.wav"_s, pngBytes(QSize(4, 4), Qt::red), "audio/wav");
        serveFile(u"/previews/huge.wav"_s, wavClipBytes(200000), "audio/wav");
        // The addresses are known only once the service runs, so they are filled in here. The
        // arguments go to %1 to %6 by number, not by place in the text, where %5 comes before %3.
        // Passing them in one call also keeps a percent sign in an address from being taken for a
        // placeholder. "Plain" names the same file as "One" by another address.
        const QString catalogue =
            uR"(<products><product id="pack" category="sound"><title>Pack</title><sounds>
              <sound name="One" mediaPreviewUrl="%1"/><sound name="Two" mediaPreviewUrl="%2"/>
              <sound name="Plain" mediaPreviewUrl="http://127.0.0.1:%5/previews/one.wav"/>
              <sound name="Missing" mediaPreviewUrl="%3"/>
              <sound name="Picture" mediaPreviewUrl="%4"/>
              <sound name="Huge" mediaPreviewUrl="%6"/>
              </sounds></product></products>)"_s.arg(service.urlForPath(u"/previews/one.wav"_s),
                                                     service.urlForPath(u"/previews/two.wav"_s),
                                                     service.urlForPath(u"/previews/missing.wav"_s),
                                                     service.urlForPath(u"/previews/picture.wav"_s),
                                                     QString::number(service.port()),
                                                     service.urlForPath(u"/previews/huge.wav"_s));
        FakeService::Reply missing;
        missing.status = 404;
        service.setReply(u"/previews/missing.wav"_s, missing);
        fillCatalogue(catalogue.toUtf8());
        page = openProduct(u"pack"_s);
        ASSERT_NE(page, nullptr);
    }

    // Searches the table on each call, so the tests do not depend on fixed row numbers.
    int row(const QString &name) const { return rowShowing(page, name).row; }

    QPointer<ProductDetailController> page;
};

// Follows one preview from tap to end, with a switch in the middle. At each step at most one row
// may show the playing picture.
TEST_F(StorePreviewTest, TapPlaysASecondTapOnAnotherSwitchesAndTheEndRestoresTheIcons)
{
    // value(0) gives an empty list when there is no section, so the test then fails instead of
    // crashing.
    EXPECT_EQ(shownRows(page).value(0).mid(0, 2), (QStringList{u"One"_s, u"Two"_s}));
    tapRowShowing(page, u"One"_s);
    // The picture changes with the tap and does not wait for the download to finish.
    EXPECT_EQ(rowPicture(page, row(u"One"_s)), u"bundle://playing.png"_s);
    ASSERT_TRUE(waitUntil([&] { return audio->playing; }));
    EXPECT_EQ(audio->started.last(), wavClipBytes(300, 1));
    shoot(u"product-sound-playing"_s);

    tapRowShowing(page, u"Two"_s);
    EXPECT_EQ(rowPicture(page, row(u"One"_s)), u"bundle://play-btn.png"_s);
    EXPECT_EQ(rowPicture(page, row(u"Two"_s)), u"bundle://playing.png"_s);
    // The count is needed as well: playing alone does not say which of the two clips is running.
    ASSERT_TRUE(waitUntil([&] { return audio->started.size() == 2 && audio->playing; }));
    EXPECT_EQ(audio->started.last(), wavClipBytes(300, 2));
    // The one stop belongs to "One", which had to end before "Two" could start.
    EXPECT_EQ(audio->stops, 1);

    // Stands for a clip that reaches its end, which the page must notice without a tap.
    audio->finish();
    ASSERT_TRUE(
        waitUntil([&] { return rowPicture(page, row(u"Two"_s)) == u"bundle://play-btn.png"_s; }));
    // Looks at all rows, including those never tapped.
    for (int r = 0; r < shownRows(page).value(0).size(); ++r)
        EXPECT_EQ(rowPicture(page, r), u"bundle://play-btn.png"_s);
    EXPECT_EQ(alertMessages(), QString());
}

TEST_F(StorePreviewTest, TappingThePlayingSoundAgainStopsIt)
{
    tapRowShowing(page, u"One"_s);
    ASSERT_TRUE(waitUntil([&] { return audio->playing; }));
    tapRowShowing(page, u"One"_s);
    // Not waited for: the second tap must stop the sound before it returns.
    EXPECT_FALSE(audio->playing);
    EXPECT_EQ(audio->stops, 1);
    EXPECT_EQ(rowPicture(page, row(u"One"_s)), u"bundle://play-btn.png"_s);
    EXPECT_FALSE(page->player()->isPlaying());
}

TEST_F(StorePreviewTest, BadPreviewsSayWhyAndLeaveThePlayIcon)
{
    struct Case
    {
        QString row;
        QString message;
    };
    // "Plain" leads to the file that "One" plays without trouble, so only its address can be the
    // reason for the refusal. "Picture" and "Huge" are served without an error, so they fail at
    // the check of what came back, not at the download.
    const QList<Case> cases = {{u"Plain"_s, AudioPlayer::refusedAddressMessage()},
                               {u"Missing"_s, AudioPlayer::downloadFailedMessage()},
                               {u"Picture"_s, AudioPlayer::notPlayableMessage()},
                               {u"Huge"_s, AudioPlayer::notPlayableMessage()}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.row.toStdString());
        tapRowShowing(page, c.row);
        ASSERT_TRUE(waitUntil([&] { return !AlertView::visibleAlerts().isEmpty(); }));
        EXPECT_EQ(alertMessages(), c.message);
        EXPECT_EQ(rowPicture(page, row(c.row)), u"bundle://play-btn.png"_s);
        if (c.row == u"Missing"_s)
            shoot(u"product-preview-failed"_s);
        dismissAlerts();
    }
    // Each preview was turned down before any clip reached the audio backend.
    EXPECT_TRUE(audio->started.isEmpty());
}

TEST_F(StorePreviewTest, LeavingThePageStopsThePreview)
{
    tapRowShowing(page, u"One"_s);
    ASSERT_TRUE(waitUntil([&] { return audio->playing; }));
    Navigator::sharedInstance().goBack();
    ASSERT_TRUE(waitUntil([&] { return page.isNull(); }));
    EXPECT_FALSE(audio->playing);
    // The page's player must also give up its place as the current one, not just fall silent.
    EXPECT_EQ(AudioPlayer::currentPlayer(), nullptr);
}

// The pack has two good and two bad pictures. The bad ones still count as photos with a caption
// and a size, and only their pictures stay out.
TEST_F(StoreScreensTest, ThemeGalleryShowsEachThemeAtPhoneSizeWithPlaceholdersForBadPictures)
{
    serveFile(u"/previews/a.png"_s, pngBytes(QSize(320, 480), QColor(30, 120, 160)), "image/png");
    serveFile(u"/previews/b.png"_s, pngBytes(QSize(320, 480), QColor(160, 60, 90)), "image/png");
    // Few bytes, far too many pixels.
    serveFile(u"/previews/huge.png"_s, pngBytes(QSize(6000, 6000), Qt::white), "image/png");
    // The length covers the 8 bytes of the PNG signature and the 6 letters after it. The start
    // therefore looks like a PNG, but nothing behind it can be decoded.
    serveFile(u"/previews/broken.png"_s, QByteArray("\x89PNG\r\n\x1a\nbroken", 14), "image/png");
    const QString catalogue =
        uR"(<products><product id="sea" category="theme"><title>Sea</title><themes>
           <theme name="Morning" mediaPreviewUrl="%1"/><theme name="Night" mediaPreviewUrl="%2"/>
           <theme name="Huge" mediaPreviewUrl="%3"/><theme name="Broken" mediaPreviewUrl="%4"/>
           </themes></product></products>)"_s.arg(service.urlForPath(u"/previews/a.png"_s),
                                                  service.urlForPath(u"/previews/b.png"_s),
                                                  service.urlForPath(u"/previews/huge.png"_s),
                                                  service.urlForPath(u"/previews/broken.png"_s));
    fillCatalogue(catalogue.toUtf8());
    auto *page = openProduct(u"sea"_s);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(shownRows(page), QList<QStringList>{{u"Preview Themes"_s}});
    shoot(u"product-theme"_s);
    tapRowShowing(page, u"Preview Themes"_s);
    auto *gallery = top<ProductPhotoController>();
    ASSERT_NE(gallery, nullptr);
    EXPECT_EQ(gallery->title(), u"Theme Preview"_s);
    auto source = gallery->productPhotoSource();
    ASSERT_NE(source, nullptr);
    ASSERT_EQ(source->numberOfPhotos(), 4);
    EXPECT_EQ(source->maxPhotoIndex(), 3);
    const QStringList captions{u"Morning"_s, u"Night"_s, u"Huge"_s, u"Broken"_s};
    for (int i = 0; i < 4; ++i) {
        // The source hands out the general photo type; the cast needs no check because this
        // gallery is filled with ProductPhoto objects, and a null would stay null.
        auto photo = std::static_pointer_cast<ProductPhoto>(source->photoAtIndex(i));
        ASSERT_NE(photo, nullptr);
        EXPECT_EQ(photo->caption(), captions.at(i));
        // The size is the same for every photo, even for "Huge", whose file measures 6000 by 6000:
        // it does not come from the picture.
        EXPECT_EQ(photo->size(), QSize(320, 480));
        EXPECT_EQ(photo->index(), i);
        EXPECT_EQ(photo->photoSource(), source.get());
        // There is only one address per photo, whatever version is asked for.
        EXPECT_EQ(photo->URLForVersion(2), photo->URL());
    }
    // Four photos have the indexes 0 to 3; one step beyond either end gives null.
    EXPECT_EQ(source->photoAtIndex(4), nullptr);
    EXPECT_EQ(source->photoAtIndex(-1), nullptr);
    EXPECT_EQ(gallery->captionLabel()->text(), u"Morning"_s);
    // The first picture loads without any scrolling, because the gallery opens on it.
    ASSERT_TRUE(waitUntil([&] {
        return !ImageLoader::sharedInstance()
                    .cachedImageForURL(service.urlForPath(u"/previews/a.png"_s))
                    .isNull();
    }));
    shoot(u"theme-gallery"_s);

    // The two bad pictures never get into the cache: the viewer keeps its placeholder.
    for (int i = 2; i < 4; ++i) {
        // Bringing a photo to the centre makes the viewer ask for its picture.
        gallery->setCenterPhotoIndex(i);
        QCoreApplication::processEvents();
    }
    // Without this wait the cache would be empty merely because nothing had been fetched yet. One
    // request each also shows that a bad picture is not fetched again and again.
    ASSERT_TRUE(waitUntil([&] {
        return service.requestsForPath(u"/previews/broken.png"_s).size() == 1 &&
               service.requestsForPath(u"/previews/huge.png"_s).size() == 1;
    }));
    // Gives the loader time to deal with the replies before the cache is checked.
    waitUntil([] { return false; }, 500);
    for (const char *bad : {"/previews/huge.png", "/previews/broken.png"})
        EXPECT_TRUE(ImageLoader::sharedInstance()
                        .cachedImageForURL(service.urlForPath(QString::fromLatin1(bad)))
                        .isNull());
    shoot(u"theme-gallery-placeholder"_s);
}

// Works on the source alone, so it needs neither the window nor the service.
TEST(ProductPhotoSourceTest, NullEntriesAreSkippedAndANetworkLoadDropsThePhotos)
{
    auto a = ProductPhoto::initWithURL(u"https://x/a.png"_s, QSize(320, 480), u"A"_s);
    auto b = ProductPhoto::initWithURL(u"https://x/b.png"_s, QSize(320, 480), u"B"_s);
    // INT_MAX marks a photo that no source has taken in yet.
    EXPECT_EQ(a->index(), INT_MAX);
    // A null entry keeps its place: a gets index 0, the gap is 1 and b gets 2. The count is
    // therefore 3, and photoAtIndex can return null even inside the range.
    ProductPhotoSource source(u"Theme Preview"_s, {a, nullptr, b});
    EXPECT_EQ(source.numberOfPhotos(), 3);
    EXPECT_EQ(source.photoAtIndex(1), nullptr);
    EXPECT_EQ(b->index(), 2);
    EXPECT_TRUE(source.isLoaded());
    // A plain load keeps the photos, which were given to the constructor and have nowhere else to
    // come from; only the network policy below drops them.
    source.load(false);
    EXPECT_EQ(source.numberOfPhotos(), 3);
    source.loadWithPolicy(ProductPhotoSource::kNetworkPolicy, false);
    EXPECT_EQ(source.numberOfPhotos(), 0);
    // The highest index is the count less one, so an empty source gives -1.
    EXPECT_EQ(source.maxPhotoIndex(), -1);
    EXPECT_FALSE(source.isLoaded());
}

TEST_F(StoreScreensTest, ProductPatternStaysWhileAnyStoreListLives)
{
    fillCatalogue(kMixedCatalogue);
    auto *whole = open<StoreController>(u"tt://store"_s);
    ASSERT_NE(whole, nullptr);
    {
        // Never put on the navigator: building a list is enough to add an owner to the product
        // pattern, and destroying it at the end of the block takes that owner away again.
        StoreController second(u"sound"_s);
        EXPECT_EQ(Navigator::sharedInstance().urlMap().ownerCount(
                      QString::fromLatin1(StoreDataSource::kProductURLPattern)),
                  2);
    }
    // Works only if the pattern outlived the second list. Had its destruction removed the mapping
    // outright, this tap would open no page.
    tapRowShowing(whole, u"Chimes"_s);
    auto *page = top<ProductDetailController>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->productId(), u"chimes"_s);
    shoot(u"product-sound"_s);
}

// Nothing is saved explicitly, so filling the catalogue must itself have stored it.
TEST_F(StoreScreensTest, CatalogueKeepsTheStoreTextsAcrossLaunches)
{
    fillCatalogue(R"(<products><product id="t" category="theme"><title> Sea </title>
        <description>Blue &amp; calm</description><price>$0.99</price></product>
        <product id="bare" category="sound"/></products>)");
    // Reads the stored catalogue into a separate object, so the shared instance in memory cannot
    // supply the answers.
    const auto restored = QZProductMgr::restoreProducts();
    ASSERT_NE(restored, nullptr);
    const auto product = restored->getProduct(u"t"_s);
    ASSERT_NE(product, nullptr);
    // The blanks around " Sea " are trimmed.
    EXPECT_EQ(product->title(), u"Sea"_s);
    EXPECT_EQ(product->productDescription(), u"Blue & calm"_s);
    EXPECT_EQ(product->price(), u"$0.99"_s);
    const auto bare = restored->getProduct(u"bare"_s);
    ASSERT_NE(bare, nullptr);
    // A missing title is kept as missing. The id stands in only through displayTitle, so the
    // fallback never becomes part of the stored product.
    EXPECT_EQ(bare->title(), QString());
    EXPECT_EQ(bare->displayTitle(), u"bare"_s);
}

} // namespace
