/*
 * Walks the store from launcher to finished install against the local service, then checks the
 * result where the user would meet it: the sound list, the theme list and inbox, or the ad
 * setting. The fixture launches and pairs the application and waits for the catalogue, so a test
 * can look for store rows at once. Its helpers find a row by text, tap it and return the screen
 * that comes on top, or null after recording a failure. Installing destroys the product page, so a
 * page pointer must be fetched again afterwards. Sound output goes into logs that the fixture
 * shares with its recording backends.
 */
#include "Classes/account/SoundLocker.h"
#include "Classes/account/settings/SettingsController.h"
#include "Classes/account/sounds/SoundsSettingsController.h"
#include "Classes/account/themes/ThemeSettingsController.h"
#include "Classes/conversations/inbox/HeaderControllerExt.h"
#include "Classes/conversations/launcher/FeatureViewController.h"
#include "Classes/shell/ads/QzAdManager.h"
#include "Classes/shell/settings/Settings.h"
#include "Classes/shell/styles/GlobalStyleSheet.h"
#include "Classes/shell/styles/Themer.h"
#include "Classes/store/QZProductMgr.h"
#include "Classes/store/screens/ProductDetailController.h"
#include "Classes/store/screens/ProductPhotoController.h"
#include "Classes/store/screens/ProductPhotoSource.h"
#include "Classes/store/screens/StoreController.h"
#include "platform/services/AudioPlayer.h"
#include "platform/services/SoundPlayer.h"
#include "platform/ui/controls/LauncherButton.h"
#include "platform/ui/controls/LauncherView.h"
#include "platform/ui/controls/Switch.h"
#include "platform/ui/media/ImageLoader.h"
#include "platform/ui/tables/PlatformTable.h"
#include "tests/app/LocalLaunchFixture.h"
#include "tests/support/FingerTaps.h"
#include "tests/support/RecordingAudioBackend.h"
#include "tests/support/RecordingSoundBackend.h"
#include "tests/support/Screenshots.h"

#include "KolvoBuildConfig.h"

#include <QDir>
#include <QFileInfo>
#include <QPushButton>

namespace {

// The real launch against the local service, whose catalogue offers its sample packs with their
// texts and preview files; the person goes through the store from the launcher.
class StoreEndToEndTest : public LocalLaunchFixture
{
protected:
    // The order matters: the singletons are dropped and the recording backends put in before the
    // launch starts, so the launch works with fresh instances and its playback is logged. The
    // launch steps are wrapped in ASSERT_NO_FATAL_FAILURE because a failed ASSERT in a called
    // function returns from that function alone, and SetUp would otherwise carry on unpaired.
    void SetUp() override
    {
        LocalLaunchFixture::SetUp();
        markLaunchedBefore();
        QZProductMgr::resetSharedInstanceForTesting();
        SoundLocker::resetSharedInstanceForTesting();
        Themer::resetSharedInstanceForTesting();
        QzAdManager::resetSharedInstanceForTesting();
        audio = std::make_shared<AudioBackendLog>();
        // The factory holds its own reference to the log, so each backend it makes writes to the
        // same log, and the log outlives them even if one is destroyed late.
        AudioPlayer::setBackendFactory(
            [log = audio] { return std::make_unique<RecordingAudioBackend>(log); });
        SoundPlayer::sharedInstance().setBackend(std::make_unique<RecordingSoundBackend>(heard));
        texting->setIsReady(true);
        addMeAndFriend();
        ASSERT_NO_FATAL_FAILURE(startLaunch(u"store-test-device"_s, kMe, kMyToken));
        ASSERT_NO_FATAL_FAILURE(launchUntilPaired(kMe));
        // Becoming active sends the settings initialisation, which brings the catalogue.
        delegate->applicationDidBecomeActive();
        // The catalogue arrives asynchronously and getProduct gives null until then. Without this
        // wait a test could open the store before it has rows to tap.
        ASSERT_TRUE(waitUntil([] {
            return QZProductMgr::sharedInstance().getProduct(LocalService::kSoundProductId) !=
                   nullptr;
        }));
    }

    // Undoes SetUp. The backend factory goes first, since its lambda still holds this test's log.
    void resetSharedState() override
    {
        AudioPlayer::setBackendFactory(nullptr);
        SoundPlayer::resetForTesting();
        QzAdManager::resetSharedInstanceForTesting();
        // Objects released with deleteLater are destroyed here, while the theme, sound and product
        // singletons that SetUp's launch used are still in place; those are reset just below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Themer::resetSharedInstanceForTesting();
        SoundLocker::resetSharedInstanceForTesting();
        QZProductMgr::resetSharedInstanceForTesting();
    }

    static ViewController *topScreen() { return Navigator::sharedInstance().topViewController(); }

    // Pending events are handled before the grab so that the picture shows the current state. The
    // image is returned for tests that compare two pictures. Failures are recorded with EXPECT,
    // because ASSERT cannot be used in a function that returns a value.
    static QImage windowShot(const QString &name)
    {
        QCoreApplication::processEvents();
        const QImage image = Application::sharedInstance().window().grab().toImage();
        EXPECT_TRUE(saveScreenshot(image, name));
        return image;
    }
    static void shot(const QString &name) { windowShot(name); }

    // The launcher's Store button, as a finger presses it.
    StoreController *openStoreFromLauncher()
    {
        // The cast gives null if the URL opened some other screen; that is recorded, and the
        // caller's own ASSERT then ends the test.
        auto *launcher = qobject_cast<FeatureViewController *>(
            Navigator::sharedInstance().openURL(u"tt://features"_s));
        EXPECT_TRUE(launcher);
        if (!launcher)
            return nullptr;
        LauncherView *view = launcher->launcherView();
        LauncherButton *button = view->buttonForItem(view->itemWithURL(u"tt://store"_s));
        EXPECT_TRUE(button);
        if (!button)
            return nullptr;
        tap(button);
        // The result of the wait is not checked: after a timeout the cast below yields null, which
        // the caller asserts on.
        waitUntil([] { return qobject_cast<StoreController *>(topScreen()) != nullptr; });
        return qobject_cast<StoreController *>(topScreen());
    }

    // The row whose item shows `text`, scrolled into view.
    static IndexPath rowShowing(TableViewController *screen, const QString &text)
    {
        // Goes through the data source and not the visible cells, so a row further down the table
        // is found too. The text must match exactly and the first match wins.
        auto source = screen->dataSource();
        TableView *table = screen->tableView();
        for (int s = 0; s < source->numberOfSectionsInTableView(table); ++s) {
            for (int r = 0; r < source->numberOfRowsInSection(table, s); ++r) {
                // Rows whose item is not a text item cast to null and are skipped.
                const auto item = std::dynamic_pointer_cast<TableTextItem>(
                    source->objectForRowAtIndexPath(table, {s, r}));
                if (!item || item->text() != text)
                    continue;
                // Unanimated, so the row is already in its final place when the caller taps it.
                table->scrollToRowAtIndexPath({s, r}, TableView::ScrollPosition::Middle, false);
                return {s, r};
            }
        }
        // tapRow takes a negative section as the sign that no row matched.
        return {};
    }

    // The root of the navigation stack, as the back button leaves it.
    static HeaderControllerExt *backToTheInbox()
    {
        NavigationController *navigation = topScreen()->navigationController();
        EXPECT_TRUE(navigation);
        if (!navigation)
            return nullptr;
        // Without animation the root screen is on top as soon as the call returns, so the next
        // line can read it.
        navigation->popToRootViewControllerAnimated(false);
        auto *inbox = qobject_cast<HeaderControllerExt *>(topScreen());
        // The null check comes first because the lambda dereferences the pointer. The wait matters
        // to callers that take a picture of the inbox straight away.
        EXPECT_TRUE(inbox && waitUntil([&] { return inbox->isViewVisible(); }));
        return inbox;
    }

    // A screen of the settings menu, opened as a finger does from the launcher's Settings.
    template <typename Screen> static Screen *openFromSettingsMenu(const QString &row)
    {
        auto *menu = qobject_cast<SettingsController *>(
            Navigator::sharedInstance().openURL(SettingsController::kURL));
        EXPECT_TRUE(menu && waitUntil([&] { return menu->isViewVisible(); }));
        if (!menu)
            return nullptr;
        // A row that is missing or leads elsewhere gives null here, and the check below records it
        // without dereferencing it.
        auto *screen = tapRow<Screen>(menu, row);
        EXPECT_TRUE(screen && waitUntil([&] { return screen->isViewVisible(); }));
        return screen;
    }

    // Taps the row and waits until a Screen is on top. Screen must be a different type from the
    // one already showing: otherwise the wait would end at once and return the old screen.
    template <typename Screen>
    static Screen *tapRow(TableViewController *screen, const QString &text)
    {
        const IndexPath path = rowShowing(screen, text);
        EXPECT_GE(path.section, 0) << "no row " << text.toStdString();
        if (path.section < 0)
            return nullptr;
        finger::tapRow(screen->tableView(), path);
        waitUntil([] { return qobject_cast<Screen *>(topScreen()) != nullptr; });
        return qobject_cast<Screen *>(topScreen());
    }

    // Looks the row up afresh on each call, so it reports the picture the row has now. An item
    // that is not an image item gives an empty string.
    static QString rowPicture(ProductDetailController *page, const QString &text)
    {
        const IndexPath path = rowShowing(page, text);
        auto item = std::dynamic_pointer_cast<TableImageItem>(
            page->dataSource()->objectForRowAtIndexPath(page->tableView(), path));
        return item ? item->imageURL() : QString();
    }

    // On success the page has been destroyed, so the caller's pointer must not be used again. Call
    // it through ASSERT_NO_FATAL_FAILURE, or the test goes on after a failed install.
    void installAndWaitForClose(ProductDetailController *page)
    {
        // Becomes null when the page is destroyed, which is how the wait below notices the close
        // without touching a dangling pointer.
        QPointer<ProductDetailController> watched(page);
        ASSERT_TRUE(waitUntil([&] { return page->installButton()->isVisible(); }));
        tap(page->installButton());
        // Allows 15 seconds for the download and installation. If the page stays open, the message
        // of the alert on screen, if there is one, goes into the failure text.
        ASSERT_TRUE(waitUntil([&] { return watched.isNull(); }, 15000))
            << (AlertView::visibleAlert() ? AlertView::visibleAlert()->message().toStdString()
                                          : std::string("no alert"));
        // Closing is not enough: no alert may remain, and touch input must be accepted again.
        EXPECT_EQ(AlertView::visibleAlert(), nullptr);
        EXPECT_FALSE(Application::sharedInstance().isIgnoringInteractionEvents());
    }

    // Null until SetUp makes it; what the AudioPlayer backends start and whether one is playing.
    std::shared_ptr<AudioBackendLog> audio;
    // What the SoundPlayer backend plays, kept apart from the log above because the two players
    // have separate backends.
    std::shared_ptr<SoundBackendLog> heard = std::make_shared<SoundBackendLog>();
};

// Covers one pack before and after installation: previews stream from the service, then the same
// sounds are known to the application, playable by file name and selectable in the settings.
TEST_F(StoreEndToEndTest, SoundPackPreviewsPlayAndStopAndTheInstalledSoundJoinsTheSoundList)
{
    StoreController *store = openStoreFromLauncher();
    ASSERT_TRUE(store);
    shot(u"e2e-store"_s);
    auto *page = tapRow<ProductDetailController>(store, u"Chimes"_s);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->priceView()->text(), u"Free"_s);
    EXPECT_EQ(page->descView()->text(), u"Three bright chimes for new messages."_s);

    // The preview comes from the service over https and plays; a second tap stops it.
    const IndexPath bright = rowShowing(page, u"Bright Chime"_s);
    // The index path is kept for the second tap, which must hit the same row to count as a stop.
    finger::tapRow(page->tableView(), bright);
    ASSERT_TRUE(waitUntil([&] { return audio->playing; }));
    QFile shipped(QStringLiteral(KOLVO_SOURCE_DIR "/tools/localservice/packs/sound_pack_chimes/"
                                                  "chime_bright.wav"));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    // Compares whole contents, so a truncated or different preview would fail even though
    // something was playing.
    EXPECT_EQ(audio->started.last(), shipped.readAll());
    EXPECT_EQ(rowPicture(page, u"Bright Chime"_s), u"bundle://playing.png"_s);
    shot(u"e2e-sound-preview-playing"_s);
    finger::tapRow(page->tableView(), bright);
    // No wait here: stopping must take effect within the tap itself, unlike starting, which needs
    // the download first.
    EXPECT_FALSE(audio->playing);
    EXPECT_EQ(rowPicture(page, u"Bright Chime"_s), u"bundle://play-btn.png"_s);

    // An unknown file has an empty name. Checking this before the install shows that the names
    // found afterwards come from the pack.
    EXPECT_EQ(SoundLocker::sharedInstance().soundNameForFile(u"chime_bright.caf"_s), QString());
    ASSERT_NO_FATAL_FAILURE(installAndWaitForClose(page));
    EXPECT_EQ(topScreen(), store);
    for (const auto &[file, name] :
         QList<std::pair<QString, QString>>{{u"chime_bright.caf"_s, u"Bright Chime"_s},
                                            {u"chime_soft.caf"_s, u"Soft Chime"_s},
                                            {u"chime_triple.caf"_s, u"Triple Chime"_s}})
        EXPECT_EQ(SoundLocker::sharedInstance().soundNameForFile(file), name);
    // The new sound plays from the application now, as the sound list plays it.
    audio->started.clear();
    AudioPlayer player;
    player.play(u"chime_soft.caf"_s);
    EXPECT_TRUE(player.isPlaying());
    // The old page was destroyed by the install, so the product is opened again from the store,
    // which is still on top.
    page = tapRow<ProductDetailController>(store, u"Chimes"_s);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->priceView()->text(), u"Installed"_s);
    shot(u"e2e-sound-installed"_s);

    // Settings → Sounds lists it; choosing it plays it, and leaving uploads the choice.
    auto *sounds = openFromSettingsMenu<SoundsSettingsController>(u"Sounds"_s);
    ASSERT_TRUE(sounds);
    const IndexPath soft = rowShowing(sounds, u"Soft Chime"_s);
    // Also fails when the row was not found, since its section would then be negative.
    ASSERT_EQ(soft.section, int(SoundsSettingsController::SoundsSection));
    finger::tapRow(sounds->tableView(), soft);
    // The choice is recorded as pending under the .caf name, whereas the sound backend is given
    // the .wav name checked next.
    EXPECT_EQ(Settings::sharedInstance().pendingSoundFile(), u"chime_soft.caf"_s);
    EXPECT_TRUE(waitUntil([&] { return heard->playedFiles().contains(u"chime_soft.wav"_s); }));
    shot(u"e2e-store-sound-chosen"_s);
    // Leaving the screen triggers the upload, so the profile stored by the service is polled after
    // going back, not before.
    ASSERT_TRUE(Navigator::sharedInstance().goBack());
    ASSERT_TRUE(waitUntil(
        [&] { return service.storedProfile(kMe).value(u"sound"_s) == u"chime_soft.caf"_s; }));
}

// Follows a theme from its preview pictures to the inbox. The inbox is photographed before and
// after the choice, so the check rests on what is drawn as well as on the theme's name.
TEST_F(StoreEndToEndTest, ThemeGalleryShowsThePreviewAndTheInstalledThemeIsAvailable)
{
    StoreController *store = openStoreFromLauncher();
    ASSERT_TRUE(store);
    auto *page = tapRow<ProductDetailController>(store, u"Aurora"_s);
    ASSERT_TRUE(page);
    // The thumbnail comes from the service.
    const QString thumbnail = page->qzProduct()->thumbnailUrl();
    EXPECT_TRUE(thumbnail.startsWith(u"https://"_s));
    EXPECT_EQ(page->thumbnailView()->urlPath(), thumbnail);
    // The view already has its address above, but the image loads later; the cache shows when it
    // has arrived.
    ASSERT_TRUE(waitUntil(
        [&] { return !ImageLoader::sharedInstance().cachedImageForURL(thumbnail).isNull(); }));
    shot(u"e2e-theme-page"_s);
    auto *gallery = tapRow<ProductPhotoController>(page, u"Preview Themes"_s);
    ASSERT_TRUE(gallery);
    ASSERT_EQ(gallery->productPhotoSource()->numberOfPhotos(), 1);
    const QString picture = gallery->productPhotoSource()->photoAtIndex(0)->URL();
    ASSERT_TRUE(waitUntil(
        [&] { return !ImageLoader::sharedInstance().cachedImageForURL(picture).isNull(); }));
    EXPECT_EQ(ImageLoader::sharedInstance().cachedImageForURL(picture).size(), QSize(320, 480));
    EXPECT_EQ(gallery->captionLabel()->text(), u"Aurora"_s);
    shot(u"e2e-theme-gallery"_s);
    ASSERT_TRUE(Navigator::sharedInstance().goBack());
    // The gallery lay on top of the product page, so going back must reveal the same page object,
    // and the pointer is still good for the install.
    ASSERT_TRUE(waitUntil([&] { return topScreen() == page; }));

    ASSERT_NO_FATAL_FAILURE(installAndWaitForClose(page));
    EXPECT_TRUE(QFileInfo(Themer::downloadedThemesPath() + u"/aurora/theme.plist"_s).isFile());
    page = tapRow<ProductDetailController>(store, u"Aurora"_s);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->priceView()->text(), u"Installed"_s);

    // Settings → Themes lists it; choosing it re-themes the inbox.
    HeaderControllerExt *inbox = backToTheInbox();
    ASSERT_TRUE(inbox);
    // Must be taken before the theme is chosen, as it is the reference for the comparison below.
    const QImage inboxBefore = windowShot(u"e2e-store-theme-inbox-before"_s);
    auto *themes = openFromSettingsMenu<ThemeSettingsController>(u"Themes"_s);
    ASSERT_TRUE(themes);
    const IndexPath aurora = rowShowing(themes, u"Aurora"_s);
    ASSERT_EQ(aurora.section, int(ThemeSettingsController::ThemesSection));
    finger::tapRow(themes->tableView(), aurora);
    // The row shows "Aurora" while the theme is identified as "aurora", the name of its folder on
    // disk as well.
    ASSERT_TRUE(waitUntil([] { return Themer::sharedInstance().themeName() == u"aurora"_s; }));
    shot(u"e2e-store-theme-chosen"_s);
    // The same inbox object must come back: it has to take on the new theme in place, not by being
    // built again.
    ASSERT_EQ(backToTheInbox(), inbox);
    const QImage inboxAfter = windowShot(u"e2e-store-theme-inbox-after"_s);
    // Below the navigation bar the inbox wears the theme's background now.
    const QRect content(0, 100, inboxAfter.width(), 300);
    EXPECT_NE(inboxBefore.copy(content), inboxAfter.copy(content));
    EXPECT_EQ(inbox->backgroundImage(),
              GlobalStyleSheet::current()->headerControllerBackgroundImage());
    // The empty inbox's message lies on the theme's background, not on a white sheet.
    const QImage bottom = inboxAfter.copy(0, 400, inboxAfter.width(), 60);
    // Averages the lightness of the strip from y 400 to 459, where each pixel counts 0 to 255. A
    // wholly white strip averages 255 and fails; an even mix of 255 and 100 gives 177 and passes.
    qint64 lightness = 0;
    for (int y = 0; y < bottom.height(); ++y) {
        for (int x = 0; x < bottom.width(); ++x)
            lightness += QColor(bottom.pixel(x, y)).lightness();
    }
    EXPECT_LT(lightness / (qint64(bottom.width()) * bottom.height()), 180);
}

// Enters the store through the application's URL handler and not the launcher, then checks that
// the installed pack changes both the stored setting and the switch that shows it.
TEST_F(StoreEndToEndTest, AdFreePackFromAnOutsideLinkTurnsHideAdsOn)
{
    // Starts from off, so that the value found after the install can only have come from the pack.
    Settings::sharedInstance().setHideAdsToggle(false);
    ASSERT_TRUE(delegate->handleOpenURL(QUrl(u"kolvo://store"_s)));
    ASSERT_TRUE(waitUntil([] { return qobject_cast<StoreController *>(topScreen()) != nullptr; }));
    auto *store = qobject_cast<StoreController *>(topScreen());
    auto *page = tapRow<ProductDetailController>(store, u"No Ads for a Month"_s);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->priceView()->text(), u"$0.99"_s);
    shot(u"e2e-adfree-page"_s);
    ASSERT_NO_FATAL_FAILURE(installAndWaitForClose(page));
    EXPECT_TRUE(Settings::sharedInstance().hideAdsToggle());
    EXPECT_FALSE(Settings::sharedInstance().adsEnabled());

    // The settings menu shows Hide Ads switched on.
    auto *menu = qobject_cast<SettingsController *>(
        Navigator::sharedInstance().openURL(SettingsController::kURL));
    ASSERT_TRUE(menu && waitUntil([&] { return menu->isViewVisible(); }));
    // rowShowing is no use here because it matches text items; this row is a control item, found
    // by its caption.
    Switch *hideAds = nullptr;
    auto source = menu->dataSource();
    for (int s = 0; s < source->numberOfSectionsInTableView(menu->tableView()); ++s) {
        for (int r = 0; r < source->numberOfRowsInSection(menu->tableView(), s); ++r) {
            const auto row = std::dynamic_pointer_cast<TableControlItem>(
                source->objectForRowAtIndexPath(menu->tableView(), {s, r}));
            if (row && row->caption() == u"Hide Ads"_s) {
                // Brings the row on screen before its switch is fetched, which also puts it in the
                // picture taken below.
                row->scrollIntoView();
                hideAds = row->switchControl();
            }
        }
    }
    ASSERT_TRUE(hideAds);
    EXPECT_TRUE(hideAds->isOn());
    shot(u"e2e-adfree-settings"_s);
}

} // namespace
