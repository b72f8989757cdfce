/*
 * Walks through whole user journeys on the real application window: install a sound or theme and
 * choose it, or invite a friend by text or social network. Taps and links go in at the user's end,
 * and the results are read from Settings, the service's records, the recorded sounds and
 * screenshots. Launch, network and screen changes finish later than the call that starts them, so
 * nearly every step waits for a visible result before the next one relies on it. The fixture
 * resets the shared singletons around this.
 */
#include "Classes/account/SoundLocker.h"
#include "Classes/account/sounds/SoundsSettingsController.h"
#include "Classes/account/themes/ThemeSettingsController.h"
#include "Classes/compose/ComposeController2.h"
#include "Classes/conversations/SendBar.h"
#include "Classes/conversations/inbox/HeaderControllerExt.h"
#include "Classes/conversations/inbox/HeaderDataSource.h"
#include "Classes/conversations/thread/BubbleController.h"
#include "Classes/shell/settings/Settings.h"
#include "Classes/shell/styles/Themer.h"
#include "Classes/shell/text/KolvoAdditions.h"
#include "Classes/store/AddProduct.h"
#include "Classes/store/sharing/ShareButton.h"
#include "Classes/store/sharing/TellAFriendController.h"
#include "platform/services/MicroblogSharer.h"
#include "platform/services/SocialNetworkLoginDialog.h"
#include "platform/services/SocialNetworkPostDialog.h"
#include "platform/services/SocialNetworkSession.h"
#include "platform/services/SoundPlayer.h"
#include "platform/ui/tables/PlatformTable.h"
#include "platform/ui/text/TextEditor.h"
#include "tests/app/LocalLaunchFixture.h"
#include "tests/support/RecordingSoundBackend.h"
#include "tests/support/Screenshots.h"
#include "tests/ui/InputTestSupport.h"
#include "tests/ui/TableTestSupport.h"

namespace {

// The real launch against the local service, paired with its account, for the sounds, themes
// and tell-a-friend screens. The settings menu that maps "tt://settings/sounds" and
// "tt://settings/themes" is stood in for by the test, which maps them by class name as the menu
// does.
class LooksEndToEndTest : public LocalLaunchFixture
{
protected:
    void SetUp() override
    {
        LocalLaunchFixture::SetUp();
        markLaunchedBefore();
        // Screen changes then finish without running their animations, which keeps the screenshots
        // from catching a half-way state.
        Animation::setDurationsDisabled(true);
        HeaderDataSource::resetSharedInstanceForTesting();
        SoundLocker::resetSharedInstanceForTesting();
        Themer::resetSharedInstanceForTesting();
        // The backend writes into the log that the test keeps in `heard`, so playback can be
        // checked without sound hardware.
        SoundPlayer::sharedInstance().setBackend(std::make_unique<RecordingSoundBackend>(heard));
        texting->setIsReady(true);
        addMeAndFriend();
        // No banners: the inbox's pictures are compared before and after a theme change.
        service.setAdNetworks({});
        // The launch comes last, so it starts with the reset singletons, the accounts and the
        // empty ad list already in place.
        ASSERT_NO_FATAL_FAILURE(startLaunch(u"looks-test-device"_s, kMe, kMyToken));
    }

    void resetSharedState() override
    {
        MicroblogSharer::resetForTesting();
        SoundPlayer::resetForTesting();
        Themer::resetSharedInstanceForTesting();
        SoundLocker::resetSharedInstanceForTesting();
    }

    static ViewController *topScreen() { return Navigator::sharedInstance().topViewController(); }
    // Returns the picture it saved, so the measurements are made on the same pixels that can be
    // inspected afterwards.
    static QImage shot(const QString &name)
    {
        const QImage image = Application::sharedInstance().window().grab().toImage();
        EXPECT_TRUE(saveScreenshot(image, name));
        return image;
    }

    // Installs a pack of the local service as the store does.
    static void install(const QString &productId)
    {
        auto operation = AddProduct::addProduct(productId);
        ASSERT_TRUE(operation->addToQueue());
        // Waits for the whole network queue to empty, not just for this operation, so lastResult()
        // is read after the work has ended.
        ASSERT_TRUE(waitUntil([] { return NetworkOperation::queue().operationCount() == 0; }));
        ASSERT_TRUE(operation->lastResult().succeeded())
            << operation->lastResult().problems.join(u'\n').toStdString();
    }

    // Opens a settings sub-screen as the settings menu does: its pattern mapped by class name.
    template <typename T> T *openAsTheMenuWould(const QString &url, const char *className)
    {
        // The pattern has to be mapped before the URL is opened. The class name must be that of T,
        // or the cast below gives null.
        Navigator::sharedInstance().urlMap().fromSharedViewController(
            this, url, QString::fromLatin1(className));
        auto *screen = qobject_cast<T *>(Navigator::sharedInstance().openURL(url));
        // A failure here does not stop the test, and the returned pointer may be null; callers
        // assert it before use.
        EXPECT_TRUE(screen && waitUntil([&] { return screen->isViewVisible(); }));
        return screen;
    }

    // Taps the row whose user info is `value` in `section`.
    static void tapRowCarrying(TableViewController *screen, int section, const QString &value)
    {
        // The data source is asked directly, without a table. Searching by user info keeps the
        // tests independent of the order of the rows; the first match is tapped.
        const auto source = screen->dataSource();
        const int rows = source->numberOfRowsInSection(nullptr, section);
        for (int row = 0; row < rows; ++row) {
            const IndexPath path = IndexPath::indexPathForRow(row, section);
            if (source->objectForRowAtIndexPath(nullptr, path)->userInfo().toString() != value)
                continue;
            TableView *table = screen->tableView();
            // The row is brought into view without animation, so it is at its final place when the
            // tap is aimed at it.
            table->scrollToRowAtIndexPath(path, TableView::ScrollPosition::Middle, false);
            touch::tapRow(table, path);
            return;
        }
        FAIL() << "no row carries " << value.toStdString();
    }

    // A widget's frame in the window's picture.
    static QRect windowRect(QWidget *widget)
    {
        // The widget must be inside the window for mapTo(). The result matches picture pixels as
        // long as the device pixel ratio is 1.
        QWidget *window = &Application::sharedInstance().window();
        return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
    }

    // Averages the lightness, from 0 for black to 255 for white, over the part of `area` inside
    // the picture. Two pixels of 40 and 61 give 101 / 2 = 50. An area with no pixels gives 255, so
    // a check for darkness fails instead of passing on nothing.
    static int meanLightness(const QImage &image, const QRect &area)
    {
        const QRect inside = area.intersected(image.rect());
        qint64 sum = 0;
        // QRect's bottom and right are inclusive: a top of 70 and a height of 50 cover rows 70 to
        // 119.
        for (int y = inside.top(); y <= inside.bottom(); ++y) {
            for (int x = inside.left(); x <= inside.right(); ++x)
                sum += QColor(image.pixel(x, y)).lightness();
        }
        const qint64 count = qint64(inside.width()) * inside.height();
        return count > 0 ? int(sum / count) : 255;
    }

    // The pop is not animated. A failed assertion leaves this helper but not the calling test.
    static void goBack()
    {
        NavigationController *navigation = topScreen()->navigationController();
        ASSERT_TRUE(navigation);
        navigation->popViewControllerAnimated(false);
    }

    // Shared ownership lets the test and the sound backend use one log, whichever of them goes
    // first.
    std::shared_ptr<SoundBackendLog> heard = std::make_shared<SoundBackendLog>();
};

TEST_F(LooksEndToEndTest, AnInstalledSoundChosenInSettingsReachesTheService)
{
    ASSERT_NO_FATAL_FAILURE(launchUntilPaired(kMe));
    ASSERT_NO_FATAL_FAILURE(install(u"sound_pack_chimes"_s));

    auto *sounds = openAsTheMenuWould<SoundsSettingsController>(u"tt://settings/sounds"_s,
                                                                "SoundsSettingsController");
    ASSERT_TRUE(sounds);
    // The setting and the service use the .caf name, while the backend is asked to play the .wav
    // file of the same base name.
    tapRowCarrying(sounds, SoundsSettingsController::SoundsSection, u"chime_bright.caf"_s);
    // The choice is pending straight after the tap; soundFile() takes it over only once the
    // service has answered, as the last wait checks.
    EXPECT_EQ(Settings::sharedInstance().pendingSoundFile(), u"chime_bright.caf"_s);
    EXPECT_TRUE(waitUntil([&] { return heard->playedFiles().contains(u"chime_bright.wav"_s); }));
    shot(u"e2e-sounds-chosen"_s);

    // The upload is looked for after leaving the screen, so the journey includes the way back.
    goBack();
    ASSERT_TRUE(waitUntil(
        [&] { return service.storedProfile(kMe).value(u"sound"_s) == u"chime_bright.caf"_s; }));
    // The server's echo confirms the choice: the screen opened again checks it.
    ASSERT_TRUE(
        waitUntil([] { return Settings::sharedInstance().soundFile() == u"chime_bright.caf"_s; }));
}

TEST_F(LooksEndToEndTest, AnInstalledThemeChosenInSettingsRepaintsTheInbox)
{
    ASSERT_NO_FATAL_FAILURE(launchUntilPaired(kMe));
    // QPointer turns null if the screen is destroyed while others are on top, which the wait after
    // goBack() tests for.
    QPointer<HeaderControllerExt> inbox = qobject_cast<HeaderControllerExt *>(topScreen());
    ASSERT_TRUE(inbox);
    // A conversation in the inbox, so that its rows and background show.
    ASSERT_FALSE(sendFromFriend(u"Which theme do you like?"_s).isEmpty());
    ASSERT_TRUE(waitUntil([&] {
        return inbox->dataSource() && inbox->dataSource()->numberOfRowsInSection(nullptr, 0) > 0;
    }));
    // The condition is never true, so this simply runs events up to the limit of 300. The push
    // gets time to open its thread; popping earlier could let the thread appear over the inbox
    // afterwards.
    waitUntil([] { return false; }, 300);
    // The message's push opened its thread: back to the inbox.
    inbox->navigationController()->popToRootViewControllerAnimated(false);
    ASSERT_TRUE(waitUntil([&] { return inbox->isViewVisible(); }));
    // Lets pending paint events run before the window is grabbed.
    QCoreApplication::processEvents();
    const QImage inboxBefore = shot(u"e2e-themes-inbox-before"_s);
    // Both "before" pictures are taken ahead of the install, so they cannot show anything of the
    // new theme.
    const QImage backgroundBefore = inbox->backgroundImage();
    ASSERT_NO_FATAL_FAILURE(install(u"theme_aurora"_s));

    auto *themes = openAsTheMenuWould<ThemeSettingsController>(u"tt://settings/themes"_s,
                                                               "ThemeSettingsController");
    ASSERT_TRUE(themes);
    shot(u"e2e-themes-list"_s);
    tapRowCarrying(themes, ThemeSettingsController::ThemesSection, u"aurora"_s);
    EXPECT_EQ(Settings::sharedInstance().theme(), u"aurora"_s);
    // Settings holds the choice at once, but the Themer may follow later, so its name is waited
    // for.
    ASSERT_TRUE(waitUntil([] { return Themer::sharedInstance().themeName() == u"aurora"_s; }));
    QCoreApplication::processEvents();
    shot(u"e2e-themes-chosen"_s);

    goBack();
    ASSERT_TRUE(waitUntil([&] { return inbox && inbox->isViewVisible(); }));
    QCoreApplication::processEvents();
    const QImage inboxAfter = shot(u"e2e-themes-inbox-after"_s);
    // A new cache key shows that the image was replaced, but a reloaded copy of the same picture
    // would have one too. The comparison of contents below rules that out.
    EXPECT_NE(inbox->backgroundImage().cacheKey(), backgroundBefore.cacheKey());
    EXPECT_NE(inbox->backgroundImage(), backgroundBefore);
    // The content area looks different from before.
    int changed = 0;
    // Samples 20 heights, 70 to 450, at 16 positions across, 5 to 305: 320 points in all. More
    // than 100 must differ, about a third, so a small change such as one altered label is not
    // enough.
    for (int y = 70; y < 470; y += 20) {
        for (int x = 5; x < 320; x += 20)
            changed += inboxBefore.pixel(x, y) != inboxAfter.pixel(x, y);
    }
    EXPECT_GT(changed, 100);
    // The rows wear the theme's row picture, a dark one under light text: no cell colour is
    // painted over it.
    TableView *rows = inbox->tableView();
    // constFirst() needs a list that is not empty.
    ASSERT_FALSE(rows->visibleCells().isEmpty());
    const QRect firstRow = windowRect(rows->visibleCells().constFirst());
    // The limit of 110 lies below the middle of the 0 to 255 range; a light cell colour over the
    // row picture would push the mean above it.
    EXPECT_LT(meanLightness(inboxAfter, firstRow), 110) << "the inbox row is not the theme's";
    EXPECT_GT(Themer::sharedInstance().headerFontColor().lightness(), 200);

    // The thread screen shows the theme's background beside its bubbles too.
    touch::tapRow(rows, IndexPath::indexPathForRow(0, 0));
    BubbleController *thread = nullptr;
    // The top screen changes while waiting, so the cast is repeated on each poll. It gives null
    // until the thread is on top, and `thread` keeps the last result.
    ASSERT_TRUE(waitUntil([&] {
        return (thread = qobject_cast<BubbleController *>(topScreen())) && thread->isViewVisible();
    }));
    // The thread's rows come from its worker.
    ASSERT_TRUE(waitUntil([&] { return !thread->tableView()->visibleCells().isEmpty(); }));
    QCoreApplication::processEvents();
    const QImage threadAfter = shot(u"e2e-themes-thread-after"_s);
    for (TableViewCell *cell : thread->tableView()->visibleCells()) {
        // The right-hand edge of each row: the friend's bubbles sit at the left.
        const QRect row = windowRect(cell);
        // A strip 25 pixels wide near the right-hand edge: for a row spanning 0 to 319 it covers
        // 289 to 313, leaving out the outermost six.
        const QRect edge(row.right() - 30, row.top(), 25, row.height());
        EXPECT_LT(meanLightness(threadAfter, edge), 110) << "a thread row is painted over";
    }
}

TEST_F(LooksEndToEndTest, TellAFriendByTextOpensComposeWithTheServersTemplateFilledIn)
{
    // The apostrophe, percent sign, ampersand and question mark would be damaged by a wrong
    // encoding on the way. The two @ words are placeholders for the client to fill in.
    service.setShareTemplate(u"ShareViaTxtMsg"_s,
                             u"It's @firstName: 100% free & easy? Text me at @zarnikNumber"_s);
    Settings::sharedInstance().setFirstName(u"Ann"_s);
    ASSERT_NO_FATAL_FAILURE(launchUntilPaired(kMe));
    delegate->applicationDidBecomeActive();
    // The template has to be in Settings before the invitation is opened, because the message is
    // built from it.
    ASSERT_TRUE(waitUntil([] {
        return !Settings::sharedInstance()
                    .getInitializedSettingForKey(u"ShareViaTxtMsg"_s)
                    .isEmpty();
    }));

    // The outside link, as the desktop hands it over.
    EXPECT_TRUE(delegate->handleOpenURL(QUrl(u"kolvo://tellafriend"_s)));
    ASSERT_TRUE(waitUntil([] { return qobject_cast<TellAFriendController *>(topScreen()); }));
    auto *screen = qobject_cast<TellAFriendController *>(topScreen());
    ASSERT_TRUE(waitUntil([&] { return screen->isViewVisible(); }));
    shot(u"e2e-tell-a-friend"_s);
    ShareButton *text = nullptr;
    // The button is found by object name, so its position on the screen does not matter.
    for (ShareButton *button : screen->shareButtons()) {
        if (button->objectName() == u"textButton"_s)
            text = button;
    }
    tap(text);

    ComposeController2 *compose = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (compose = modalScreen<ComposeController2>()); }));
    ASSERT_TRUE(waitUntil([&] { return compose->isViewVisible(); }));
    // The number is formatted by the application's own function, so this checks the substitution
    // and not one particular phone format.
    const QString expected =
        u"It's Ann: 100% free & easy? Text me at "_s + KolvoAdditions::stringAsPhoneNumber(kMe);
    ASSERT_TRUE(compose->sendBar());
    EXPECT_EQ(compose->sendBar()->textEditor()->text(), expected);
    shot(u"e2e-tell-a-friend-compose"_s);
}

// The social network's channel signs in through the network's login dialog, then posts the
// invitation through its post dialog; a second invitation goes out on the kept sign-in.
TEST_F(LooksEndToEndTest, TellAFriendPostsToTheSocialNetworkAfterItsLogin)
{
    // The tags check that markup reaches the post as plain characters, neither removed nor
    // escaped.
    service.setShareTemplate(u"ShareViaFacebookMsg"_s, u"Text me <b>free</b> at @zarnikNumber"_s);
    ASSERT_NO_FATAL_FAILURE(launchUntilPaired(kMe));
    Settings &settings = Settings::sharedInstance();
    // Both addresses must point to the local service before the button is pressed, so that login
    // and posting stay with it.
    settings.setSocialNetworkUrl(service.socialUrl());
    settings.setFacebookProxyUrl(service.baseUrl() + u"/RestWeb/facebookproxy.aspx"_s);
    // The application's key with the network, as the service's list of chat services gives it.
    settings.setFacebookApiKey(LocalService::kSocialApiKey);
    delegate->applicationDidBecomeActive();
    ASSERT_TRUE(waitUntil([] {
        return !Settings::sharedInstance()
                    .getInitializedSettingForKey(u"ShareViaFacebookMsg"_s)
                    .isEmpty();
    }));

    // Gives the last dialog in the open list, or null when none is open. The casts below turn
    // null, or a dialog of another kind, into null, so the waits keep polling.
    const auto openDialog = [] {
        const QList<SocialNetworkDialog *> open = SocialNetworkDialog::openDialogs();
        return open.isEmpty() ? nullptr : open.constLast();
    };
    // Opens the screen through the outside link every time, so the second invitation takes the
    // same path as the first. An assertion that fails in here leaves the lambda, not the test.
    const auto pressFacebook = [&] {
        EXPECT_TRUE(delegate->handleOpenURL(QUrl(u"kolvo://tellafriend"_s)));
        TellAFriendController *screen = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            screen = qobject_cast<TellAFriendController *>(topScreen());
            return screen && screen->isViewVisible();
        }));
        for (ShareButton *button : screen->shareButtons()) {
            if (button->objectName() == u"facebookButton"_s)
                tap(button);
        }
    };
    const QString expected =
        u"Text me <b>free</b> at "_s + KolvoAdditions::stringAsPhoneNumber(kMe);

    pressFacebook();
    SocialNetworkLoginDialog *login = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        return (login = qobject_cast<SocialNetworkLoginDialog *>(openDialog())) &&
               login->isVisible();
    }));
    login->emailField()->setFocus();
    input::type(login->emailField(), LocalService::kSocialEmail);
    input::type(login->passwordField(), LocalService::kSocialPassword);
    tap(login->actionButton());

    SocialNetworkPostDialog *post = nullptr;
    // The login dialog may still be open after its button is tapped; the cast skips it until the
    // post dialog has taken its place.
    ASSERT_TRUE(waitUntil([&] {
        return (post = qobject_cast<SocialNetworkPostDialog *>(openDialog())) && post->isVisible();
    }));
    EXPECT_EQ(post->userMessage(), expected);
    shot(u"e2e-tell-a-friend-social-post"_s);
    tap(post->actionButton());
    ASSERT_TRUE(waitUntil([&] { return service.socialPosts().size() == 1; }));
    // The text is checked at the service too, after the dialog showed it, so a change made while
    // sending would be noticed.
    EXPECT_EQ(service.socialPosts().constFirst().message, expected);
    // The first post dialog must be gone before the next round, or the wait there could pick it up
    // again.
    ASSERT_TRUE(waitUntil([&] { return SocialNetworkDialog::openDialogs().isEmpty(); }));

    // Again: the sign-in is kept, so the post dialog comes at once.
    pressFacebook();
    // `post` still points to the earlier dialog, so it is assigned afresh on each poll and not
    // used before this succeeds.
    ASSERT_TRUE(waitUntil([&] {
        return (post = qobject_cast<SocialNetworkPostDialog *>(openDialog())) && post->isVisible();
    }));
    tap(post->cancelButton());
    ASSERT_TRUE(waitUntil([&] { return SocialNetworkDialog::openDialogs().isEmpty(); }));
    // Cancelling closes the dialog without posting, so the count stays at the one from the first
    // round.
    EXPECT_EQ(service.socialPosts().size(), 1);
}

} // namespace
