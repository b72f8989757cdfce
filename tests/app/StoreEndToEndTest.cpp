#include "Classes/account/SoundLocker.h"
#include "Classes/conversations/launcher/FeatureViewController.h"
#include "Classes/shell/ads/QzAdManager.h"
#include "Classes/shell/settings/Settings.h"
#include "Classes/shell/styles/Themer.h"
#include "Classes/store/QZProductMgr.h"
#include "Classes/store/screens/ProductDetailController.h"
#include "Classes/store/screens/ProductPhotoController.h"
#include "Classes/store/screens/ProductPhotoSource.h"
#include "Classes/store/screens/StoreController.h"
#include "platform/services/AudioPlayer.h"
#include "platform/ui/controls/LauncherButton.h"
#include "platform/ui/controls/LauncherView.h"
#include "platform/ui/media/ImageLoader.h"
#include "platform/ui/tables/PlatformTable.h"
#include "tests/app/LocalLaunchFixture.h"
#include "tests/support/FingerTaps.h"
#include "tests/support/RecordingAudioBackend.h"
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
    void SetUp() override
    {
        LocalLaunchFixture::SetUp();
        markLaunchedBefore();
        QZProductMgr::resetSharedInstanceForTesting();
        SoundLocker::resetSharedInstanceForTesting();
        Themer::resetSharedInstanceForTesting();
        QzAdManager::resetSharedInstanceForTesting();
        audio = std::make_shared<AudioBackendLog>();
        AudioPlayer::setBackendFactory(
            [log = audio] { return std::make_unique<RecordingAudioBackend>(log); });
        texting->setIsReady(true);
        addMeAndFriend();
        ASSERT_NO_FATAL_FAILURE(startLaunch(u"store-test-device"_s, kMe, kMyToken));
        ASSERT_NO_FATAL_FAILURE(launchUntilPaired(kMe));
        // Becoming active sends the settings initialisation, which brings the catalogue.
        delegate->applicationDidBecomeActive();
        ASSERT_TRUE(waitUntil([] {
            return QZProductMgr::sharedInstance().getProduct(LocalService::kSoundProductId) !=
                   nullptr;
        }));
    }

    void resetSharedState() override
    {
        AudioPlayer::setBackendFactory(nullptr);
        QzAdManager::resetSharedInstanceForTesting();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Themer::resetSharedInstanceForTesting();
        SoundLocker::resetSharedInstanceForTesting();
        QZProductMgr::resetSharedInstanceForTesting();
    }

    static ViewController *topScreen() { return Navigator::sharedInstance().topViewController(); }

    static void shot(const QString &name)
    {
        QCoreApplication::processEvents();
        EXPECT_TRUE(saveScreenshot(Application::sharedInstance().window().grab().toImage(), name));
    }

    // The launcher's Store button, as a finger presses it.
    StoreController *openStoreFromLauncher()
    {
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
        waitUntil([] { return qobject_cast<StoreController *>(topScreen()) != nullptr; });
        return qobject_cast<StoreController *>(topScreen());
    }

    static IndexPath rowShowing(TableViewController *screen, const QString &text)
    {
        auto source = screen->dataSource();
        TableView *table = screen->tableView();
        for (int s = 0; s < source->numberOfSectionsInTableView(table); ++s) {
            for (int r = 0; r < source->numberOfRowsInSection(table, s); ++r) {
                TableViewCell *cell = table->cellForRowAtIndexPath({s, r});
                if (cell && cell->textLabel()->text() == text)
                    return {s, r};
            }
        }
        return {};
    }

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

    static QString rowPicture(ProductDetailController *page, const QString &text)
    {
        const IndexPath path = rowShowing(page, text);
        auto item = std::dynamic_pointer_cast<TableImageItem>(
            page->dataSource()->objectForRowAtIndexPath(page->tableView(), path));
        return item ? item->imageURL() : QString();
    }

    void installAndWaitForClose(ProductDetailController *page)
    {
        QPointer<ProductDetailController> watched(page);
        ASSERT_TRUE(waitUntil([&] { return page->installButton()->isVisible(); }));
        tap(page->installButton());
        ASSERT_TRUE(waitUntil([&] { return watched.isNull(); }, 15000))
            << (AlertView::visibleAlert() ? AlertView::visibleAlert()->message().toStdString()
                                          : std::string("no alert"));
        EXPECT_EQ(AlertView::visibleAlert(), nullptr);
        EXPECT_FALSE(Application::sharedInstance().isIgnoringInteractionEvents());
    }

    std::shared_ptr<AudioBackendLog> audio;
};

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
    finger::tapRow(page->tableView(), bright);
    ASSERT_TRUE(waitUntil([&] { return audio->playing; }));
    QFile shipped(QStringLiteral(KOLVO_SOURCE_DIR "/tools/localservice/packs/sound_pack_chimes/"
                                                  "chime_bright.wav"));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    EXPECT_EQ(audio->started.last(), shipped.readAll());
    EXPECT_EQ(rowPicture(page, u"Bright Chime"_s), u"bundle://playing.png"_s);
    shot(u"e2e-sound-preview-playing"_s);
    finger::tapRow(page->tableView(), bright);
    EXPECT_FALSE(audio->playing);
    EXPECT_EQ(rowPicture(page, u"Bright Chime"_s), u"bundle://play-btn.png"_s);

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
    page = tapRow<ProductDetailController>(store, u"Chimes"_s);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->priceView()->text(), u"Installed"_s);
    shot(u"e2e-sound-installed"_s);
}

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
    ASSERT_TRUE(waitUntil([&] { return topScreen() == page; }));

    ASSERT_NO_FATAL_FAILURE(installAndWaitForClose(page));
    EXPECT_TRUE(QFileInfo(Themer::downloadedThemesPath() + u"/aurora/theme.plist"_s).isFile());
    page = tapRow<ProductDetailController>(store, u"Aurora"_s);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->priceView()->text(), u"Installed"_s);
}

TEST_F(StoreEndToEndTest, AdFreePackFromAnOutsideLinkTurnsHideAdsOn)
{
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
}

} // namespace
