#include "TellAFriendFixture.h"

#include "Classes/engine/Retriever.h"
#include "Classes/shell/sync/SettingsUpdater.h"
#include "tests/support/TrustedAuthority.h"
#include "tools/localservice/LocalService.h"

#include <QUrlQuery>

namespace {

// Stands for the compose screen: keeps the query it was opened with.
class ComposeStandIn : public ViewController
{
    Q_OBJECT

public:
    explicit ComposeStandIn(const QVariantMap &query) : query(query) {}
    QVariantMap query;
};

// A social network that records what it was asked to post and answers as told.
class RecordingPoster : public SocialPoster
{
public:
    // Calls `done` before returning, so the screen has dealt with the outcome by the time press()
    // comes back. `outcome` is read at the call, so changing it affects the next post.
    void postInvitation(const SocialInvitation &invitation, QObject *,
                        std::function<void(Outcome)> done) override
    {
        invitations << invitation;
        done(outcome);
    }
    QList<SocialInvitation> invitations;
    Outcome outcome = Outcome::Posted;
};

// Counts queued operations that are a T or derive from it. The count is steady because the fixture
// suspends the queue; on a running one an operation could finish and leave it.
template <typename T> int queuedOfKind()
{
    int count = 0;
    for (const auto &operation : NetworkOperation::queue().operations())
        count += dynamic_cast<T *>(operation.get()) != nullptr;
    return count;
}

} // namespace

class TellAFriendScreenTest : public TellAFriendFixture
{
protected:
    // The compose address is registered after the base SetUp(), which resets the screens. Being
    // modal, the compose screen is later found through modalViewController().
    void SetUp() override
    {
        TellAFriendFixture::SetUp();
        registerScreen<ComposeStandIn>(
            this, u"tt://compose/(initWithName:)"_s,
            [](const QString &, const QVariantMap &query) { return new ComposeStandIn(query); },
            {ScreenKind::Modal, {}});
    }
};

TEST_F(TellAFriendScreenTest, LaysOutTheInvitationAndFourButtonsWhenTheDesktopHasAMailProgram)
{
    registerMailHandler(true);
    TellAFriendController *screen = openTellAFriend();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->navigationItem()->title(), u"Tell-A-Friend"_s);
    const QString client = Settings::sharedInstance().clientName();
    EXPECT_EQ(screen->textView()->text(),
              u"Tell your friends about %1!\nShare your %1 number!"_s.arg(client));
    EXPECT_EQ(screen->textView()->geometry(), QRect(10, 10, 300, 80));

    const QList<ShareButton *> buttons = screen->shareButtons();
    ASSERT_EQ(buttons.size(), 4);
    QStringList names;
    // The first button is expected at 92: 80 for the text view's height and a gap of 12.
    int expectedY = 80 + 12;
    for (ShareButton *button : buttons) {
        names << button->objectName();
        EXPECT_EQ(button->geometry().x(), 10);
        EXPECT_EQ(button->geometry().width(), 300);
        EXPECT_EQ(button->geometry().y(), expectedY) << button->objectName().toStdString();
        EXPECT_GT(button->height(), 20);
        // QRect::bottom() is the last row inside the button, hence the + 1. A button 40 high at 92
        // has its bottom at 131, so the next is expected at 144.
        expectedY = button->geometry().bottom() + 1 + 12;
    }
    EXPECT_EQ(names, (QStringList{u"facebookButton"_s, u"twitterButton"_s, u"textButton"_s,
                                  u"emailButton"_s}));
    EXPECT_EQ(buttons.last()->text(), u"Email"_s);
    // Each channel's mark lies on its button's colour: the pictures are clear around the mark.
    for (ShareButton *button : buttons.first(3)) {
        // Two samples catch a picture with a filled background: the top left corner and the middle
        // of the right edge.
        const QImage mark = button->foregroundImage();
        ASSERT_FALSE(mark.isNull()) << button->objectName().toStdString();
        EXPECT_EQ(mark.pixelColor(0, 0).alpha(), 0) << button->objectName().toStdString();
        EXPECT_EQ(mark.pixelColor(mark.width() - 1, mark.height() / 2).alpha(), 0)
            << button->objectName().toStdString();
    }
    EXPECT_EQ(screen->scrollView()->contentSize().height(),
              buttons.last()->geometry().bottom() + 1);
    QVariantMap state;
    EXPECT_FALSE(screen->persistView(state));
    ASSERT_TRUE(saveScreenshot(windowImage(), u"TellAFriend"_s));
}

TEST_F(TellAFriendScreenTest, WithoutAMailProgramThereIsNoEmailButton)
{
    // The first round leaves no xdg-mime on the PATH, the second has one that prints nothing. Both
    // must give the same three buttons, with the text button last.
    for (const bool hasQuery : {false, true}) {
        SCOPED_TRACE(hasQuery ? "the desktop names none" : "the desktop cannot be asked");
        resetScreens();
        registerScreen<TellAFriendController>(
            this, u"tt://tellAFriend"_s,
            [](const QString &, const QVariantMap &) { return new TellAFriendController(); });
        shownWindow();
        QFile::remove(bin + u"/xdg-mime"_s);
        if (hasQuery)
            registerMailHandler(false);
        TellAFriendController *screen = openTellAFriend();
        ASSERT_NE(screen, nullptr);
        const QList<ShareButton *> buttons = screen->shareButtons();
        ASSERT_EQ(buttons.size(), 3);
        EXPECT_EQ(buttons.last()->objectName(), u"textButton"_s);
        EXPECT_EQ(screen->scrollView()->contentSize().height(),
                  buttons.last()->geometry().bottom() + 1);
    }
    ASSERT_TRUE(saveScreenshot(windowImage(), u"TellAFriendNoMail"_s));
}

TEST_F(TellAFriendScreenTest, TextOpensComposeWithTheFilledInTemplate)
{
    Settings &settings = Settings::sharedInstance();
    // Holds characters that an address or a format string could mangle, and a placeholder for the
    // unset number, which must arrive as N/A.
    setServerTemplate(u"ShareViaTxtMsg"_s,
                      u"Hi from @firstName & co? 100% <b>free</b>: @zarnikNumber"_s);
    settings.setFirstName(u"Zoë"_s);
    settings.setTeravoxPhoneNumber({});
    TellAFriendController *screen = openTellAFriend();
    ASSERT_NE(screen, nullptr);
    press(button(screen, "textButton"));
    auto *compose = qobject_cast<ComposeStandIn *>(
        qobject_cast<NavigationController *>(Navigator::sharedInstance().modalViewController())
            ->topViewController());
    ASSERT_NE(compose, nullptr);
    EXPECT_EQ(compose->query.value(u"message_text"_s).toString(),
              u"Hi from Zoë & co? 100% <b>free</b>: N/A"_s);
    EXPECT_EQ(analytics->events, QStringList{u"Tell a Friend Clicked=Text"_s});
}

TEST_F(TellAFriendScreenTest, EmailHandsAFilledInMailLinkToTheDesktop)
{
    registerMailHandler(true);
    installOpener(0);
    Settings &settings = Settings::sharedInstance();
    setServerTemplate(u"ShareViaEmailMsg"_s, u"Dear friend,\n@firstName @lastName & me: 50%"_s);
    settings.setFirstName(u"Ann"_s);
    settings.setLastName(u"O'Neil"_s);
    TellAFriendController *screen = openTellAFriend();
    ASSERT_NE(screen, nullptr);
    press(button(screen, "emailButton"));
    // The opener is a separate process, so the link arrives some time after the press.
    ASSERT_TRUE(waitUntil([&] { return !handed().isEmpty(); }, 5000));
    // Strict parsing refuses a link with a bare per cent sign, which the "50%" in this template
    // would leave if it were not encoded.
    const QUrl mail(handed(), QUrl::StrictMode);
    ASSERT_TRUE(mail.isValid()) << handed().toStdString();
    EXPECT_EQ(mail.scheme(), u"mailto"_s);
    const QUrlQuery query(mail);
    EXPECT_EQ(query.queryItemValue(u"body"_s, QUrl::FullyDecoded),
              u"Dear friend,\nAnn O'Neil & me: 50%"_s);
    EXPECT_EQ(query.queryItemValue(u"subject"_s, QUrl::FullyDecoded),
              u"My %1 Number"_s.arg(settings.clientName()));
    EXPECT_EQ(analytics->events, QStringList{u"Tell a Friend Clicked=Email"_s});
    EXPECT_EQ(AlertView::visibleAlert(), nullptr);
}

TEST_F(TellAFriendScreenTest, EmailSaysSoWhenNoMailProgramTakesTheLink)
{
    struct Case
    {
        const char *name;
        bool handlerWhenPressed;
        int openerStatus;
    };
    // The button has to be there before its press can fail, so both rounds open the screen with a
    // handler registered. The first then takes the handler away; the second keeps it and lets the
    // opener exit with 3. Both must lead to the same alert.
    for (const Case &c : {Case{"handler gone since the screen opened", false, 0},
                          Case{"the opener finds no program", true, 3}}) {
        SCOPED_TRACE(c.name);
        resetScreens();
        registerScreen<TellAFriendController>(
            this, u"tt://tellAFriend"_s,
            [](const QString &, const QVariantMap &) { return new TellAFriendController(); });
        shownWindow();
        registerMailHandler(true);
        installOpener(c.openerStatus);
        TellAFriendController *screen = openTellAFriend();
        ASSERT_NE(screen, nullptr);
        // Rewrites the script under the open screen. In the first round the opener would exit with
        // 0, so the alert has to come from asking the desktop again at the press.
        registerMailHandler(c.handlerWhenPressed);
        press(button(screen, "emailButton"));
        ASSERT_TRUE(waitUntil([] { return AlertView::visibleAlert() != nullptr; }, 5000));
        EXPECT_EQ(AlertView::visibleAlert()->title(), u"Oops"_s);
        EXPECT_EQ(AlertView::visibleAlert()->message(),
                  u"Your device is not configured for Email"_s);
        saveScreenshot(windowImage(), u"TellAFriendNoMailAlert"_s);
        // Dismissed so that the next round waits for an alert of its own.
        AlertView::visibleAlert()->pressButtonWithTitle(u"OK"_s);
    }
}

TEST_F(TellAFriendScreenTest, TheSocialPostGoesThroughTheBoundPoster)
{
    auto poster = std::make_shared<RecordingPoster>();
    SocialPoster::setShared(poster);
    setServerTemplate(u"ShareViaFacebookMsg"_s, u"Join me @firstName at @zarnikNumber"_s);
    Settings::sharedInstance().setFirstName(u"Ann"_s);
    TellAFriendController *screen = openTellAFriend();
    ASSERT_NE(screen, nullptr);
    press(button(screen, "facebookButton"));
    ASSERT_EQ(poster->invitations.size(), 1);
    // Refers into the poster's list, so it must not be used after the next press: appending may
    // move the elements.
    const SocialInvitation &sent = poster->invitations.first();
    EXPECT_EQ(sent.prompt,
              u"Tell your friends about %1"_s.arg(Settings::sharedInstance().clientName()));
    // The name is left out of the post even though one is set, which leaves the two blanks around
    // it side by side.
    EXPECT_EQ(sent.message, u"Join me  at N/A"_s);
    EXPECT_EQ(sent.attachment, TellAFriendMessages::socialAttachment());
    EXPECT_EQ(AlertView::visibleAlert(), nullptr);

    poster->outcome = SocialPoster::Outcome::Failed;
    press(button(screen, "facebookButton"));
    ASSERT_NE(AlertView::visibleAlert(), nullptr);
    EXPECT_EQ(AlertView::visibleAlert()->message(),
              Localizer::localizedString(u"Your post could not be sent"_s));
    AlertView::visibleAlert()->pressButtonWithTitle(u"OK"_s);
    EXPECT_EQ(analytics->events, (QStringList{u"Tell a Friend Clicked=Facebook"_s,
                                              u"Tell a Friend Clicked=Facebook"_s}));

    // With no poster bound the button says the network cannot be reached from here.
    SocialPoster::setShared(nullptr);
    press(button(screen, "facebookButton"));
    ASSERT_NE(AlertView::visibleAlert(), nullptr);
    EXPECT_EQ(AlertView::visibleAlert()->message(),
              Localizer::localizedString(u"Facebook posting is not available"_s));
}

TEST_F(TellAFriendScreenTest, AwayNoticeOffersToSwitchAwayModeOff)
{
    // Time moves when the test calls advance(), so the delay of a second is checked without
    // waiting. TearDown() resets the shared scheduler.
    auto scheduler = std::make_shared<ManualScheduler>();
    Scheduler::setShared(scheduler);
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        resetScreens();
        NetworkOperation::queue().cancelAllOperations();
        NetworkOperation::resetQueueForTesting();
        NetworkOperation::queue().setSuspended(true);
        registerScreen<TellAFriendController>(
            this, u"tt://tellAFriend"_s,
            [](const QString &, const QVariantMap &) { return new TellAFriendController(); });
        shownWindow();
        Settings &settings = Settings::sharedInstance();
        settings.setAway(true);
        // Cleared so that the notice comes up; opening the screen sets it again, as checked below.
        settings.setAwayWarningIssued(false);
        ASSERT_NE(openTellAFriend(), nullptr);
        AlertView *alert = AlertView::visibleAlert();
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->title(), u"Notice: Tarnel is ON"_s);
        EXPECT_EQ(alert->message(), u"Would you like to turn Tarnel off?"_s);
        EXPECT_TRUE(settings.awayWarningIssued());
        if (!yes)
            saveScreenshot(windowImage(), u"TellAFriendAwayNotice"_s);
        alert->pressButtonWithTitle(yes ? u"Yes"_s : u"No"_s);
        EXPECT_EQ(settings.away(), !yes);
        // Answering Yes queues the settings update at once and the receive later; No queues
        // neither.
        EXPECT_EQ(queuedOfKind<SettingsUpdater>(), yes ? 1 : 0);
        EXPECT_EQ(queuedOfKind<Retriever>(), 0);
        scheduler->advance(0.9);
        EXPECT_EQ(queuedOfKind<Retriever>(), 0);
        // The receive comes a second later even when the screen has gone meanwhile.
        resetScreens();
        // 0.9 and 0.2 make 1.1 seconds, just past the delay, while the check at 0.9 shows that the
        // receive does not come early.
        scheduler->advance(0.2);
        EXPECT_EQ(queuedOfKind<Retriever>(), yes ? 1 : 0);
    }
}

class TellAFriendMicroblogTest : public TellAFriendFixture
{
protected:
    void SetUp() override
    {
        TellAFriendFixture::SetUp();
        ASSERT_TRUE(service.start(authority.serverIdentity()));
        // The address is taken from the running service, so this follows start(). The base
        // TearDown() removes the variable again.
        qputenv("KOLVO_MICROBLOG_POST_URL",
                (service.baseUrl() + LocalService::kMicroblogPostPath).toUtf8());
    }
    void TearDown() override
    {
        // The sharer is reset while the service is still up, before the end it talks to goes away.
        MicroblogSharer::resetForTesting();
        service.stop();
        TellAFriendFixture::TearDown();
    }

    TrustedAuthority authority;
    LocalService service;
};

TEST_F(TellAFriendMicroblogTest, ThePostReachesTheEndpointWhileTouchesAreHeld)
{
    setServerTemplate(u"ShareViaTwitterMsg"_s, u"Text me & more at @zarnikNumber #kolvo 100%"_s);
    Settings::sharedInstance().setTeravoxPhoneNumber({});
    TellAFriendController *screen = openTellAFriend();
    ASSERT_NE(screen, nullptr);
    press(button(screen, "twitterButton"));
    // Checked before any waiting: the answer is handled in the event loop, so the post is still
    // under way here.
    EXPECT_TRUE(Application::sharedInstance().isIgnoringInteractionEvents());
    ASSERT_TRUE(waitUntil([] { return AlertView::visibleAlert() != nullptr; }));
    EXPECT_EQ(service.microblogPosts(), QStringList{u"Text me & more at N/A #kolvo 100%"_s});
    EXPECT_EQ(AlertView::visibleAlert()->title(), u"Posted"_s);
    EXPECT_FALSE(Application::sharedInstance().isIgnoringInteractionEvents());
    EXPECT_EQ(analytics->events, QStringList{u"Tell a Friend Clicked=Twitter"_s});
}

TEST_F(TellAFriendMicroblogTest, AFailedPostSaysSo)
{
    service.setMicroblogFailing(true);
    TellAFriendController *screen = openTellAFriend();
    ASSERT_NE(screen, nullptr);
    press(button(screen, "twitterButton"));
    ASSERT_TRUE(waitUntil([] { return AlertView::visibleAlert() != nullptr; }));
    EXPECT_EQ(AlertView::visibleAlert()->message(),
              Localizer::localizedString(u"Your post could not be sent"_s));
    EXPECT_TRUE(service.microblogPosts().isEmpty());
    // Touches have to come back after a failure too, or the application would stay deaf after one
    // bad post.
    EXPECT_FALSE(Application::sharedInstance().isIgnoringInteractionEvents());
    saveScreenshot(windowImage(), u"TellAFriendPostFailed"_s);
}

TEST_F(TellAFriendMicroblogTest, AScreenClosedDuringThePostLeavesTheApplicationTakingTouches)
{
    // A screen underneath gives the pop below somewhere to go back to.
    registerScreen<ComposeStandIn>(this, u"tt://base"_s, [](const QString &, const QVariantMap &) {
        return new ComposeStandIn({});
    });
    Navigator::sharedInstance().openURL(u"tt://base"_s);
    // QPointer turns null when the screen is destroyed, which the check before the manual delete
    // relies on.
    QPointer<TellAFriendController> screen = openTellAFriend();
    ASSERT_NE(screen, nullptr);
    press(button(screen, "twitterButton"));
    ASSERT_TRUE(Application::sharedInstance().isIgnoringInteractionEvents());
    // Back to the screen below while the post is in flight; the screen goes.
    screen->navigationController()->popViewControllerAnimated(false);
    // Delivers deferred deletions alone and no network events, so the screen can go while the
    // answer is still outstanding.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (screen)
        delete screen.data();
    // Closing the screen must itself release the touches; the outcome is first awaited after this.
    EXPECT_FALSE(Application::sharedInstance().isIgnoringInteractionEvents());
    // The sharer outlives the screen and records the outcome, which tells the test when the late
    // answer has come in.
    ASSERT_TRUE(
        waitUntil([&] { return MicroblogSharer::sharedInstance().lastOutcome().has_value(); }));
    // The late answer reaches no screen.
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(AlertView::visibleAlert(), nullptr);
    EXPECT_FALSE(Application::sharedInstance().isIgnoringInteractionEvents());
    // Closing the screen does not call the post back: it still reaches the service, once.
    EXPECT_EQ(service.microblogPosts().size(), 1);
}

#include "TellAFriendScreenTest.moc"
