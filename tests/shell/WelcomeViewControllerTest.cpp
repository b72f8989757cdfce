/*
 * Takes the welcome screen through pairing, loading the settings, registration and the password
 * reminder, and checks the panel shown, the settings stored and the requests sent. Two kinds of
 * time are at work: the fake service answers in real time, which the tests wait for, while
 * time-outs and retries sit on a manual scheduler and move only with advance(). Pairing takes a
 * reply with a public token and a push with the auth token, and either may come first; the tests
 * play the push by calling didGetAuthToken themselves.
 */
#include "ApiServiceFixture.h"

#include "Classes/shell/screens/KolvoControllerDelegate.h"
#include "Classes/shell/styles/GlobalStyleSheet.h"
#include "Classes/shell/sync/DataLogger.h"
#include "Classes/shell/sync/SettingsInitializer.h"
#include "Classes/shell/sync/UserDataText.h"
#include "Classes/shell/welcome/WelcomeHooks.h"
#include "Classes/shell/welcome/WelcomeViewController.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/ManualScheduler.h"
#include "platform/foundation/Scheduler.h"
#include "platform/ui/styles/StyleSheet.h"
#include "tests/support/LogLines.h"
#include "tests/support/Screenshots.h"

#include <cmath>
#include <memory>

namespace {

// The inner text is not escaped, so callers write markup inside attributes as entities.
QByteArray xml(const QByteArray &inner)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><response>" + inner + "</response>";
}

// The push channel's state as the test sets it.
class SwitchedPushHooks : public WelcomeHooks
{
public:
    // Keeps a reference and not a copy, so a test can switch pushes on or off after the screen was
    // made. The flag must outlive this object, which the fixture sees to by dropping the hooks in
    // TearDown.
    explicit SwitchedPushHooks(const bool &on) : m_on(on) {}
    bool remoteNotificationsEnabled() const override { return m_on; }

private:
    const bool &m_on;
};

// Counts the closings the screen asks for, as the application delegate would perform them.
class ClosingDelegate : public QObject, public KolvoControllerDelegate
{
public:
    // Agrees to every closing, so the count shows exactly how often the screen went through with
    // one.
    bool shouldDismissKolvoController(KolvoController *) override { return true; }
    void dismissKolvoController(KolvoController *) override { ++dismissed; }
    int dismissed = 0;
};

} // namespace

// Each test starts with a built but unpaired screen, a stopped scheduler and pushes switched on.
// Tests that need a different start write the settings and then ask the screen for its state, or
// make a second screen of their own.
class WelcomeViewControllerTest : public ApiServiceFixture
{
protected:
    void SetUp() override
    {
        ApiServiceFixture::SetUp();
        scheduler = std::make_shared<ManualScheduler>();
        // The scheduler and the hooks are replaced before the screen is made, so nothing it does
        // from its construction on can reach the real ones.
        Scheduler::setShared(scheduler);
        Settings::sharedInstance().setEncodedPushNotificationToken(u"device-token"_s);
        WelcomeHooks::setShared(std::make_shared<SwitchedPushHooks>(pushOn));
        screen = std::make_unique<WelcomeViewController>();
        screen->view();
    }

    void TearDown() override
    {
        // The screen goes first, while the scheduler and the hooks it was using are still in
        // place.
        screen.reset();
        WelcomeHooks::setShared(nullptr);
        Scheduler::resetShared();
        ApiServiceFixture::TearDown();
    }

    int requestsFor(const QString &method)
    {
        return service.requestsForPath(pathOf(method)).size();
    }

    // Waits in real time for at least this many requests in total. Callers in loops therefore take
    // the count first and wait for one more, because the service remembers the requests of earlier
    // rounds.
    bool waitForRequests(const QString &method, int count)
    {
        return waitUntil([&] { return requestsFor(method) >= count; }, 5000);
    }

    // Sends get_auth_token and waits until its reply has been handled.
    void getTokenWithReply(const QByteArray &body)
    {
        replyWithBody(WelcomeViewController::kGetAuthTokenMethod, body);
        // Taken before the call, so that a second use within one test waits for its own request
        // and not for the earlier one.
        const int before = requestsFor(WelcomeViewController::kGetAuthTokenMethod);
        screen->getAuthToken();
        ASSERT_TRUE(waitForRequests(WelcomeViewController::kGetAuthTokenMethod, before + 1));
        // Handled: the reply either named the public token or failed the pairing.
        waitUntil([&] { return !screen->publicAuthToken().isEmpty() || screen->authFailed(); });
        drainEvents();
    }

    std::shared_ptr<ManualScheduler> scheduler;
    std::unique_ptr<WelcomeViewController> screen;
    bool pushOn = true;
};

TEST_F(WelcomeViewControllerTest, StateFollowsTheStoredSettingsFirstMatchWins)
{
    struct Case
    {
        bool token;
        bool needInit;
        bool waiting;
        bool newAccount;
        bool number;
        bool terms;
        bool previous;
        int state;
    };
    // The rows go down in order of precedence, with later conditions left on to show that the
    // earlier one wins. No token gives 2, settings still to load give 3, and waiting for a number
    // or asking for a new account gives 4. A number without accepted terms gives 8, even with a
    // previous number; a previous number otherwise gives 6. What is left is 0 with a number and 7
    // without.
    const Case cases[] = {
        {false, false, true, true, true, false, true, 2},
        {true, true, true, false, true, true, true, 3},
        {true, false, true, false, false, false, false, 4},
        {true, false, false, true, false, false, false, 4},
        {true, false, false, false, true, false, true, 8},
        {true, false, false, false, true, true, true, 6},
        {true, false, false, false, false, false, true, 6},
        {true, false, false, false, true, true, false, 0},
        {true, false, false, false, false, true, false, 7},
    };
    Settings &settings = Settings::sharedInstance();
    const double initialized = Clock::current().secondsSinceEpoch();
    for (const Case &c : cases) {
        settings.setTeravoxAuthToken(c.token ? u"auth"_s : QString());
        // Zero stands for settings that were never loaded; the current time counts as just loaded.
        settings.setLastInitializeSettingsTime(c.needInit ? 0 : initialized);
        settings.setWaitingForNumber(c.waiting);
        settings.setNewAccountRequested(c.newAccount);
        settings.setTeravoxPhoneNumber(c.number ? u"2125551234"_s : QString());
        settings.setTAndCAccepted(c.terms);
        settings.setPrevTeravoxPhoneNumber(c.previous ? u"2125551234"_s : QString());
        EXPECT_EQ(screen->evaluateWelcomeState(), c.state) << c.state;
    }
}

TEST_F(WelcomeViewControllerTest, PushedTokenWithTheRepliedPublicTokenPairsAndLoadsSettings)
{
    // Queued before the pairing starts, because storing the auth token makes the screen ask for
    // the settings by itself.
    replyWithBody(WelcomeViewController::kInitializeSettingsMethod,
                  xml("<forgot_password_url>https://127.0.0.1/f</forgot_password_url>"));
    getTokenWithReply(xml("<public_token>pub-1</public_token>"
                          "<teravox_phone_number>2125550000</teravox_phone_number>"));
    EXPECT_EQ(screen->publicAuthToken(), u"pub-1"_s);
    EXPECT_EQ(Settings::sharedInstance().prevTeravoxPhoneNumber(), u"2125550000"_s);
    const auto sent = service.requestsForPath(pathOf(WelcomeViewController::kGetAuthTokenMethod));
    EXPECT_EQ(sent.first().fields.value(u"push_notification_token"_s), u"device-token"_s);

    // The public token in the push equals the one in the reply, so the auth token is stored and
    // also becomes a default parameter of later requests.
    screen->didGetAuthToken(u"secret-auth"_s, u"pub-1"_s);
    EXPECT_EQ(Settings::sharedInstance().teravoxAuthToken(), u"secret-auth"_s);
    EXPECT_EQ(ApiRequest::defaultParameter(u"auth_token"_s), u"secret-auth"_s);
    ASSERT_TRUE(waitForRequests(WelcomeViewController::kInitializeSettingsMethod, 1));
    // Settings loaded, a previous number known: the re-pairing panel.
    ASSERT_TRUE(waitUntil([&] { return screen->currentPanel() == screen->pairedPanel(); }));
    // The time-out was cancelled by the token.
    scheduler->advance(31);
    EXPECT_EQ(screen->currentPanel(), screen->pairedPanel());
}

TEST_F(WelcomeViewControllerTest, PushWithAnotherPublicTokenIsRefusedAndLaterPushesIgnored)
{
    getTokenWithReply(xml("<public_token>pub-1</public_token>"));
    // The reply named pub-1, so this push belongs to another pairing and its auth token must not
    // be stored.
    screen->didGetAuthToken(u"forged"_s, u"pub-other"_s);
    EXPECT_TRUE(screen->authFailed());
    EXPECT_EQ(screen->currentPanel(), screen->errorPanel());
    EXPECT_TRUE(Settings::sharedInstance().teravoxAuthToken().isEmpty());
    // This push carries the right public token but comes after the pairing failed, and a failed
    // pairing takes no more tokens.
    screen->didGetAuthToken(u"late"_s, u"pub-1"_s);
    EXPECT_TRUE(Settings::sharedInstance().teravoxAuthToken().isEmpty());
}

TEST_F(WelcomeViewControllerTest, PushBeforeTheReplyIsCheckedWhenTheReplyArrives)
{
    FakeService::Reply slow;
    slow.body = xml("<public_token>pub-9</public_token>");
    // Holds the reply back long enough for the push on the next lines to come first. There is
    // nothing to compare it with yet, so it must neither fail the pairing nor be lost.
    slow.delayMs = 300;
    service.setReply(pathOf(WelcomeViewController::kGetAuthTokenMethod), slow);
    screen->getAuthToken();
    screen->didGetAuthToken(u"early-auth"_s, u"pub-9"_s);
    EXPECT_FALSE(screen->authFailed());
    // The wait ends only if the kept push is matched with the late reply and its token is stored.
    ASSERT_TRUE(
        waitUntil([] { return Settings::sharedInstance().teravoxAuthToken() == u"early-auth"_s; }));
}

TEST_F(WelcomeViewControllerTest, TimeOutShowsTheAuthErrorForEachPushSetting)
{
    // The replaced texts make the two outcomes tell apart: "Turn On Pushes" may appear only with
    // pushes off, and "no token for" only with them on.
    Localizer::setTable({{u"Enable Push Notifications"_s, u"Turn On Pushes"_s},
                         {u"cant_get_auth_token"_s, u"pushes off for %@"_s},
                         {u"cant_get_auth_token_push_notification"_s, u"no token for %@"_s}});
    for (bool on : {true, false}) {
        // Reaches the hooks through their reference, so the same screen sees the new setting.
        pushOn = on;
        // Leaves the error page of the round before, which would otherwise hide whether this
        // round's time-out showed it.
        screen->showContainer(screen->progressPanel());
        getTokenWithReply(xml("<public_token>pub-1</public_token>"));
        // 29 is still inside the time-out and 2 more is past it, so the page must change between
        // these two steps.
        scheduler->advance(29);
        EXPECT_NE(screen->currentPanel(), screen->errorPanel());
        scheduler->advance(2);
        EXPECT_EQ(screen->currentPanel(), screen->errorPanel()) << on;
        EXPECT_EQ(screen->errorHtml().contains(u"Turn On Pushes"_s), !on);
        EXPECT_EQ(screen->errorHtml().contains(u"no token for"_s), on);
        EXPECT_EQ(screen->tapWhenDoneButton()->isVisibleTo(screen->errorPanel()), !on);
    }
    Localizer::setTable({});
}

TEST_F(WelcomeViewControllerTest, TryAgainCancelsTheEarlierTimeOut)
{
    getTokenWithReply(xml("<public_token>pub-1</public_token>"));
    scheduler->advance(20);
    getTokenWithReply(xml("<public_token>pub-2</public_token>"));
    // The first request is now 35 old, past its time-out, while the second is only 15 old. A
    // failure here would mean that the first timer was left running.
    scheduler->advance(15); // the first time-out's moment passes
    EXPECT_FALSE(screen->authFailed());
    screen->didGetAuthToken(u"auth-2"_s, u"pub-2"_s);
    EXPECT_EQ(Settings::sharedInstance().teravoxAuthToken(), u"auth-2"_s);
}

// The service refuses the pairing and a token push comes as well, before or after the refusal. The
// token must not be stored in either order, yet the push still has to stop the timer.
TEST_F(WelcomeViewControllerTest, IgnoredTokenPushAfterAnAuthErrorStillEndsTheTimeOut)
{
    struct Case
    {
        const char *name;
        bool pushBeforeReply;
    };
    const Case cases[] = {{"push after the error reply", false},
                          {"push before the error reply", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        screen->showContainer(screen->progressPanel());
        const QByteArray refused = xml("<error id=\"other\" message=\"Pairing refused\"/>");
        // The delayed reply puts the push ahead of the refusal; in the other branch the refusal is
        // fully handled before the push is made.
        if (c.pushBeforeReply) {
            FakeService::Reply slow;
            slow.body = refused;
            slow.delayMs = 300;
            service.setReply(pathOf(WelcomeViewController::kGetAuthTokenMethod), slow);
            screen->getAuthToken();
            screen->didGetAuthToken(u"auth"_s, u"pub-1"_s);
            ASSERT_TRUE(waitUntil([&] { return screen->authFailed(); }));
        } else {
            getTokenWithReply(refused);
            ASSERT_TRUE(screen->authFailed());
            screen->didGetAuthToken(u"auth"_s, u"pub-1"_s);
        }
        ASSERT_TRUE(waitUntil([&] { return screen->currentPanel() == screen->errorPanel(); }));
        EXPECT_TRUE(Settings::sharedInstance().teravoxAuthToken().isEmpty());
        // Counted after the refusal, so that only a log request sent by the time-out would change
        // it.
        const int logs = requestsFor(DataLogger::kLogDataMethod);

        // The push ended the wait: the page keeps the service's reason and nothing is logged.
        scheduler->advance(WelcomeViewController::kAuthTokenTimeout + 1);
        // The condition is never true, so this just spends 300 ms handling events, enough for an
        // unwanted request to reach the local service.
        waitUntil([] { return false; }, 300);
        EXPECT_TRUE(screen->errorHtml().contains(u"Pairing refused"_s))
            << screen->errorHtml().toStdString();
        EXPECT_EQ(requestsFor(DataLogger::kLogDataMethod), logs);
        EXPECT_EQ(scheduler->pendingCount(), 0);
    }
}

// The screen is destroyed with both a reply and a time-out outstanding. The reply comes after 200
// ms and the wait lasts 400, so it arrives when the screen is gone; a callback still tied to the
// screen would then run on a dead object.
TEST_F(WelcomeViewControllerTest, ClosedScreenIsNeverCalledBack)
{
    FakeService::Reply slow;
    slow.body = xml("<public_token>pub-1</public_token>");
    slow.delayMs = 200;
    service.setReply(pathOf(WelcomeViewController::kGetAuthTokenMethod), slow);
    screen->getAuthToken();
    screen.reset();
    scheduler->advance(31);
    waitUntil([] { return false; }, 400);
    // Nothing may be left on the scheduler on behalf of the closed screen.
    EXPECT_EQ(scheduler->pendingCount(), 0);
}

TEST_F(WelcomeViewControllerTest,
       SettingsRepliesThatSettleNothingAreRetriedLaterThenShowTheErrorPage)
{
    struct Case
    {
        const char *name;
        QByteArray body;
    };
    // None of these has an error to show or settings to store, so the screen cannot move on and
    // has to ask again.
    const Case cases[] = {
        {"empty", QByteArray()},
        {"not XML", "<html><body>Service busy"},
        {"bare document", "<response/>"},
    };
    const QString method = WelcomeViewController::kInitializeSettingsMethod;
    // A pause in real time, used where the absence of a request is to be shown or where a reply
    // has to be handled before the clock moves.
    const auto settle = [] {
        waitUntil([] { return false; }, 250);
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Settings &settings = Settings::sharedInstance();
        // A token together with a load time of zero is the state 3 checked below, in which startUp
        // asks for the settings.
        settings.setTeravoxAuthToken(u"auth"_s);
        settings.setLastInitializeSettingsTime(0);
        replyWithBody(method, c.body);
        const int before = requestsFor(method);
        screen->startUp();
        ASSERT_EQ(screen->evaluateWelcomeState(), 3);

        // One request, then nothing until the first delay is over; the next waits twice as
        // long.
        ASSERT_TRUE(waitForRequests(method, before + 1));
        settle();
        EXPECT_EQ(requestsFor(method), before + 1);
        // 0.9 must not be enough for the first retry, and the further 0.1 makes up the full delay
        // of 1. The second delay is tried the same way, with 1.9 and then 0.1.
        scheduler->advance(0.9);
        settle();
        EXPECT_EQ(requestsFor(method), before + 1);
        scheduler->advance(0.1);
        ASSERT_TRUE(waitForRequests(method, before + 2));
        // The second reply has to be handled before the clock is moved, since the next delay
        // starts only from there.
        settle();
        scheduler->advance(1.9);
        settle();
        EXPECT_EQ(requestsFor(method), before + 2);
        scheduler->advance(0.1);
        ASSERT_TRUE(waitForRequests(method, before + 3));

        // The third answer like it shows the error page with TRY AGAIN, and nothing more is
        // sent.
        ASSERT_TRUE(waitUntil([&] { return screen->currentPanel() == screen->errorPanel(); }));
        EXPECT_TRUE(screen->tryAgainButton()->isVisibleTo(screen->errorPanel()));
        // The page is captured for one case only, as the picture is saved under a single name.
        if (c.body.isEmpty()) {
            screen->view()->resize(320, 480);
            ASSERT_TRUE(saveScreenshot(screen->view()->grab().toImage(),
                                       u"WelcomeSettingsRetriesExhausted"_s));
        }
        // Far beyond any further doubled delay, so a fourth request would have been sent by now.
        scheduler->advance(60);
        settle();
        EXPECT_EQ(requestsFor(method), before + 3);
        // The load still counts as not done, so giving up here does not mark the settings as
        // loaded.
        EXPECT_TRUE(settings.needInitializeSettingsRequest());

        // TRY AGAIN starts over, from the token.
        const int tokens = requestsFor(WelcomeViewController::kGetAuthTokenMethod);
        screen->tryAgainButton()->click();
        ASSERT_TRUE(waitForRequests(WelcomeViewController::kGetAuthTokenMethod, tokens + 1));
        // Lets the time-out of the token request that TRY AGAIN sent run out, so it cannot fire in
        // the next round; the progress panel then replaces the error page it shows.
        scheduler->advance(31);
        screen->showContainer(screen->progressPanel());
    }
}

// Refuses a registration with three error ids. Each one clears the pairing and sends the screen
// back to state 2, while the id decides the title and whether the log-in or the update button is
// offered.
TEST_F(WelcomeViewControllerTest, ErrorRepliesChooseTitleButtonsAndClearThePairing)
{
    struct Case
    {
        QByteArray id;
        bool logIn;
        bool update;
        QString title;
    };
    Localizer::setTable({{u"oops"_s, u"Oops"_s}, {u"good_news"_s, u"Good News"_s}});
    const Case cases[] = {
        {"no_numbers_available", true, false, u"Oops"_s},
        {"VERSIONNOTSUPPORTED", false, true, u"Good News"_s},
        {"other", false, false, u"Oops"_s},
    };
    for (const Case &c : cases) {
        Settings &settings = Settings::sharedInstance();
        // Reset in each round, because the first case turns it on and the check below expects it
        // only there.
        settings.setWaitingForNumber(false);
        settings.setTeravoxAuthToken(u"auth"_s);
        // Reading the XML turns the entities back into a real <b> tag, so finding &lt;b&gt; in the
        // page below shows that the screen escaped the message again.
        replyWithBody(
            WelcomeViewController::kRegisterDeviceMethod,
            xml("<error id=\"" + c.id + "\" message=\"&lt;b&gt;it's&lt;/b&gt; &amp; x\"/>"));
        const int before = requestsFor(WelcomeViewController::kRegisterDeviceMethod);
        screen->registerDeviceWithUsername(QString(), QString(), QString());
        ASSERT_TRUE(waitForRequests(WelcomeViewController::kRegisterDeviceMethod, before + 1));
        ASSERT_TRUE(waitUntil([&] { return screen->currentPanel() == screen->errorPanel(); }));
        EXPECT_EQ(screen->logInButton()->isVisibleTo(screen->errorPanel()), c.logIn)
            << c.id.constData();
        EXPECT_EQ(screen->updateButton()->isVisibleTo(screen->errorPanel()), c.update)
            << c.id.constData();
        EXPECT_TRUE(screen->errorHtml().contains(c.title)) << c.id.constData();
        // Server text is shown as text, never as markup.
        EXPECT_TRUE(screen->errorHtml().contains(u"&lt;b&gt;"_s)) << c.id.constData();
        EXPECT_TRUE(settings.teravoxAuthToken().isEmpty());
        EXPECT_EQ(screen->evaluateWelcomeState(), 2);
        // Running out of numbers is the one case that both offers the log-in button and leaves the
        // device waiting for a number, so one flag serves for both.
        EXPECT_EQ(settings.waitingForNumber(), c.logIn);
        screen->showContainer(screen->progressPanel());
    }
    Localizer::setTable({});
}

TEST_F(WelcomeViewControllerTest, RegistrationSendsEscapedProfileAndNeverStoresThePassword)
{
    Settings &settings = Settings::sharedInstance();
    // Holds a quote, a comma and a backslash, the three characters that escaping has to change
    // inside user_data.
    settings.setFirstName(u"O'Brien, \\Jr"_s);
    replyWithBody(WelcomeViewController::kRegisterDeviceMethod,
                  xml("<teravox_phone_number>2125551234</teravox_phone_number>"
                      "<max_message_length>12x</max_message_length>"
                      "<max_destinations>7</max_destinations>"));
    const int lengthBefore = settings.maxMessageLength();
    screen->registerDeviceWithUsername(u"2125551234"_s, u"p'a,s\\s\""_s, QString());
    ASSERT_TRUE(waitForRequests(WelcomeViewController::kRegisterDeviceMethod, 1));
    const auto sent = service.requestsForPath(pathOf(WelcomeViewController::kRegisterDeviceMethod));
    // The password is a field of its own and must arrive exactly as typed, without the escaping
    // used inside user_data.
    EXPECT_EQ(sent.first().fields.value(u"password"_s), u"p'a,s\\s\""_s);
    EXPECT_EQ(sent.first().fields.value(u"teravox_phone_number"_s), u"2125551234"_s);
    const QString userData = sent.first().fields.value(u"user_data"_s);
    EXPECT_TRUE(userData.contains(u"'FirstName':'"_s +
                                  UserDataText::escapeField(settings.firstName()) + u"'"_s))
        << userData.toStdString();
    EXPECT_FALSE(userData.contains(u"O'Brien"_s));
    ASSERT_TRUE(waitUntil([&] { return settings.teravoxPhoneNumber() == u"2125551234"_s; }));
    EXPECT_EQ(settings.maxMessageLength(), lengthBefore);
    EXPECT_EQ(settings.maxDestinations(), 7);
    // Goes through the values of all stored defaults, so the password would be found under
    // whatever key it was kept.
    for (const QVariant &value : UserDefaults::standardUserDefaults().dictionaryRepresentation())
        EXPECT_NE(value.toString(), u"p'a,s\\s\""_s);
}

TEST_F(WelcomeViewControllerTest, RegistrationEndsClosedOrOnTheWelcomePage)
{
    Settings &settings = Settings::sharedInstance();
    const QString page = service.urlForPath(u"/welcome"_s);
    struct Case
    {
        const char *name;
        QString storedNumber;
        QByteArray reply;
        bool closes;
        bool welcomePage;
    };
    const Case cases[] = {
        // Signing the same number in again closes at once.
        {"same number", u"2125551234"_s,
         xml("<teravox_phone_number>2125551234</teravox_phone_number>"), true, false},
        // A new number with a page to greet the user shows it; its OK closes.
        {"new number, page", QString(),
         xml("<teravox_phone_number>2125551234</teravox_phone_number><url>" + page.toUtf8() +
             "</url>"),
         false, true},
        // Without a page there is nothing left to show: the screen closes rather than leave
        // the progress panel up with nothing to tap.
        {"new number, no page", QString(),
         xml("<teravox_phone_number>2125551234</teravox_phone_number>"), true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // What is stored before the request decides whether the reply counts as signing in again
        // or as a new number.
        settings.setTeravoxPhoneNumber(c.storedNumber);
        // Declared before the screen, so it is destroyed after it and the screen's delegate
        // pointer stays good throughout the round.
        ClosingDelegate closing;
        WelcomeViewController probe;
        probe.view();
        probe.setDelegate(&closing);
        probe.showContainer(probe.progressPanel());
        replyWithBody(WelcomeViewController::kRegisterDeviceMethod, c.reply);
        const int before = requestsFor(WelcomeViewController::kRegisterDeviceMethod);
        probe.registerDeviceWithUsername(u"2125551234"_s, u"pw"_s, QString());
        ASSERT_TRUE(waitForRequests(WelcomeViewController::kRegisterDeviceMethod, before + 1));
        // In the first case the number is stored from the start and this passes at once; the
        // waiting below is what gives the screen time to handle that reply.
        ASSERT_TRUE(waitUntil([&] { return settings.teravoxPhoneNumber() == u"2125551234"_s; }));
        drainEvents();
        // Ends early once a closing is seen. When none is expected it runs the full 300 ms, so a
        // late closing would still be counted below.
        waitUntil([&] { return closing.dismissed > 0; }, 300);
        EXPECT_EQ(closing.dismissed, c.closes ? 1 : 0);
        EXPECT_EQ(probe.currentPanel() == probe.welcomePagePanel(), c.welcomePage);
        // Nothing registers a second time on its own.
        drainEvents();
        EXPECT_EQ(requestsFor(WelcomeViewController::kRegisterDeviceMethod), before + 1);
        probe.setDelegate(nullptr);
    }
}

TEST_F(WelcomeViewControllerTest, WelcomePageOpensOnlyOnTheServersDomain)
{
    Settings &settings = Settings::sharedInstance();
    const QString host = u"http://127.0.0.1:%1/welcome"_s.arg(service.port());
    struct Case
    {
        QString url;
        bool ssl;
        bool accepted;
    };
    const Case cases[] = {
        {host, false, true},
        {host, true, false},
        {u"https://127.0.0.1/x"_s, true, true},
        {u"https://evil.example/x"_s, false, false},
        {u"file:///etc/passwd"_s, false, false},
        {u"javascript:alert(1)"_s, false, false},
    };
    for (const Case &c : cases) {
        settings.setUseSsl(c.ssl);
        EXPECT_EQ(WelcomeViewController::isAcceptedWelcomePageUrl(QUrl(c.url)), c.accepted)
            << c.url.toStdString();
    }
}

TEST_F(WelcomeViewControllerTest, ForgotPasswordFallsBackToTypedNumberThenUnknown)
{
    replyWithBody(WelcomeViewController::kForgotPasswordMethod, xml("<message>sent</message>"));
    struct Case
    {
        QString previous;
        QString typed;
        QString sent;
    };
    // The stored previous number wins over the typed one. A typed number is used only when there
    // is none stored, and blanks count as nothing typed, which sends "unknown".
    const Case cases[] = {
        {u"2125550001"_s, u"2125550002"_s, u"2125550001"_s},
        {QString(), u"2125550002"_s, u"2125550002"_s},
        {QString(), u"   "_s, u"unknown"_s},
    };
    int count = 0;
    for (const Case &c : cases) {
        Settings::sharedInstance().setPrevTeravoxPhoneNumber(c.previous);
        screen->signInNumberField()->setText(c.typed);
        screen->onForgotPasswordButton();
        ASSERT_TRUE(waitForRequests(WelcomeViewController::kForgotPasswordMethod, ++count));
        const auto sent =
            service.requestsForPath(pathOf(WelcomeViewController::kForgotPasswordMethod));
        EXPECT_EQ(sent.last().fields.value(u"teravox_phone_number"_s), c.sent);
        // The button is off while a request is under way, so its coming back on marks the end of
        // the round before the next reminder is sent.
        ASSERT_TRUE(waitUntil([&] { return screen->signInForgotButton()->isEnabled(); }));
    }
    EXPECT_EQ(visibleAlertMessage(), u"sent"_s);
}

TEST_F(WelcomeViewControllerTest, OnlyAnUnpairedDevicesPasswordReminderErrorClearsThePairing)
{
    struct Case
    {
        QByteArray id;
        bool clears;
    };
    // Only the two ids that say the device or its token is not valid end the pairing; trouble with
    // the number or the account leaves the auth token in place.
    const Case cases[] = {
        {"unknown_number", false},   {"inactive", false},          {"other", false},
        {"invalid_device_id", true}, {"INVALID_AUTH_TOKEN", true},
    };
    int sent = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id.constData());
        Settings &settings = Settings::sharedInstance();
        settings.setTeravoxAuthToken(u"auth"_s);
        // A token, a fresh load time and a previous number make the device look fully paired, so a
        // cleared token afterwards can only come from the reply.
        settings.setLastInitializeSettingsTime(Clock::current().secondsSinceEpoch());
        settings.setPrevTeravoxPhoneNumber(u"2125550001"_s);
        screen->showContainer(screen->pairedPanel());
        replyWithBody(WelcomeViewController::kForgotPasswordMethod,
                      xml("<error id=\"" + c.id + "\" message=\"No such number\"/>"));
        screen->onForgotPasswordButton();
        ASSERT_TRUE(waitForRequests(WelcomeViewController::kForgotPasswordMethod, ++sent));
        ASSERT_TRUE(waitUntil([&] { return screen->currentPanel() == screen->errorPanel(); }));
        // The error page alone does not show that the request is over; the button has to be on
        // again as well.
        ASSERT_TRUE(waitUntil([&] { return screen->pairedForgotButton()->isEnabled(); }));
        EXPECT_TRUE(screen->errorHtml().contains(u"No such number"_s));
        EXPECT_EQ(settings.teravoxAuthToken().isEmpty(), c.clears);

        // TRY AGAIN goes back to the password panel, or pairs again from the start.
        screen->tryAgainButton()->click();
        // With the pairing gone TRY AGAIN sent a token request, whose time-out is run out here so
        // that it cannot reach the next round. Otherwise the user only returns to the password
        // panel.
        if (c.clears) {
            EXPECT_EQ(screen->evaluateWelcomeState(), 2);
            scheduler->advance(31);
        } else {
            EXPECT_EQ(screen->currentPanel(), screen->pairedPanel());
        }
    }
}

TEST_F(WelcomeViewControllerTest, EnablingRulesFollowTheTypedTexts)
{
    struct Case
    {
        QString number;
        QString password;
        bool ok;
        bool forgot;
    };
    // OK needs both a full number and a password that is more than blanks, while the reminder
    // looks at the number alone. The short number 212 therefore turns both off, even with a
    // password typed.
    const Case cases[] = {
        {u"2125551234"_s, u"pw"_s, true, true},
        {u"2125551234"_s, u"  "_s, false, true},
        {u"212"_s, u"pw"_s, false, false},
        {QString(), QString(), false, false},
    };
    for (const Case &c : cases) {
        screen->signInNumberField()->setText(c.number);
        screen->signInPasswordField()->setText(c.password);
        // The test reports the change itself, and this one call for the number field must bring
        // both buttons up to date with both texts.
        screen->textDidChange(screen->signInNumberField());
        EXPECT_EQ(screen->signInOkButton()->isEnabled(), c.ok) << c.number.toStdString();
        EXPECT_EQ(screen->signInForgotButton()->isEnabled(), c.forgot);
    }
    // The blanks around a password do not count against it; one other character is enough to go
    // on.
    screen->pairedPasswordField()->setText(u" x "_s);
    screen->textDidChange(screen->pairedPasswordField());
    EXPECT_TRUE(screen->continueButton()->isEnabled());
}

TEST_F(WelcomeViewControllerTest, NewUserPanelButtonsSitLowerOnPad)
{
    for (bool pad : {false, true}) {
        // Set before the screen is made, so that its layout is worked out for this device.
        Device::current().setFacts(pad ? Device::padFacts() : Device::phoneFacts());
        WelcomeViewController probe;
        probe.view();
        const int joinY = pad ? 806 : 326;
        EXPECT_EQ(probe.joinNowButton()->geometry(),
                  QRect(10, joinY, probe.containerRect().width() - 20, 40));
        // The second button starts 55 below the first one, which is 40 high, so 15 stay free
        // between them: on the phone 326 and 381.
        EXPECT_EQ(probe.alreadyHaveOneButton()->geometry().y(), joinY + 55);
        // Hidden panels take no clicks.
        EXPECT_FALSE(probe.notPairedPanel()->isVisible());
    }
    Device::current().setFacts(Device::phoneFacts());
}

TEST_F(WelcomeViewControllerTest, IAlreadyHaveOneIsDrawnInTheStyleSheetsOrangeOnThePanel)
{
    // The application's style sheet, as the launch installs it before any screen.
    GlobalStyleSheet::install();
    const auto sheet = StyleSheet::globalStyleSheet();
    const QColor orange = sheet->tableErrorTextColor();
    const QColor linkBlue = sheet->linkTextColor();
    // Fixes the colour itself first. Without it a changed style sheet would change the colour
    // looked for too, and the pixel count could not notice.
    ASSERT_EQ(orange, QColor(255, 116, 0));
    WelcomeViewController welcome;
    welcome.view();
    welcome.showContainer(welcome.notPairedPanel());
    QWidget *already = welcome.alreadyHaveOneButton();
    ASSERT_NE(already, nullptr);
    ASSERT_TRUE(already->isVisibleTo(welcome.view()));
    const QImage shot = welcome.view()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    saveScreenshot(shot, u"welcome-new-user"_s);

    // Adds up the differences of the three channels, so the smoothed edges of letters still count.
    // Against the orange 255,116,0 the pixel 255,130,20 is 34 away and counts; 255,160,60 is 104
    // away and does not.
    auto near = [](QRgb pixel, const QColor &color) {
        return std::abs(qRed(pixel) - color.red()) + std::abs(qGreen(pixel) - color.green()) +
                   std::abs(qBlue(pixel) - color.blue()) <
               60;
    };
    // The button's place is mapped to the whole view, because the picture was taken of that view
    // and its pixels are read at these coordinates.
    const QRect area(already->mapTo(welcome.view(), QPoint(0, 0)), already->size());
    int orangePixels = 0;
    int bluePixels = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb pixel = shot.pixel(x, y);
            orangePixels += near(pixel, orange) ? 1 : 0;
            bluePixels += near(pixel, linkBlue) ? 1 : 0;
        }
    }
    // The title and its underline: far more than a stray pixel, and none in the link blue.
    EXPECT_GT(orangePixels, 100);
    EXPECT_EQ(bluePixels, 0);
    // The style sheet is global, so it is taken out again for the tests that follow.
    StyleSheet::resetForTesting();
}

// The welcome screen maps the sign-up wizard by its class name beside other owners of the same
// URL. Until that class is registered, Join Now opens nothing and the log names the class; the
// welcome screen's going removes only its own hold.
TEST_F(WelcomeViewControllerTest, JoinNowNamesTheSignUpWizardClassAndLeavesOtherOwnersMapped)
{
    URLMap &map = Navigator::sharedInstance().urlMap();
    // Serves only as an owner with an address of its own; its value is not used. It must stay
    // alive until the mapping is removed with that same address below.
    const int settingsMenu = 0;
    map.fromModalViewController(&settingsMenu, u"tt://signUpMain"_s, u"SignUpMainController2"_s);
    // One hold is the welcome screen's, made in SetUp, and the other is the one just added.
    EXPECT_EQ(map.ownerCount(u"tt://signUpMain"_s), 2);
    const std::optional<URLMap::Match> match = map.match(u"tt://signUpMain"_s);
    ASSERT_TRUE(match.has_value());
    EXPECT_EQ(match->className, u"SignUpMainController2"_s);
    EXPECT_EQ(match->mode, URLMap::Mode::Modal);

    Application::sharedInstance().window().makeKeyAndVisible();
    // Made just before the tap, so that the line looked for below is the one the tap causes.
    const LogLines logLines;
    ASSERT_NE(screen->joinNowButton(), nullptr);
    screen->joinNowButton()->click();
    drainEvents();
    EXPECT_EQ(Navigator::sharedInstance().modalViewController(), nullptr);
    // One critical line must name both the URL and the class; two would mean that the tap was
    // handled twice.
    EXPECT_EQ(
        logLines.matching(u"critical"_s, {u"tt://signUpMain"_s, u"SignUpMainController2"_s}).size(),
        1)
        << logLines.all().join(u'\n').toStdString();

    // Destroying the screen drops its hold, taking the count from 2 to 1. The address held by the
    // other owner stays mapped, while the terms address is gone along with the screen.
    screen.reset();
    EXPECT_EQ(map.ownerCount(u"tt://signUpMain"_s), 1);
    EXPECT_TRUE(map.isMapped(u"tt://signUpMain"_s));
    EXPECT_FALSE(map.isMapped(u"tt://reacceptTandC"_s));
    map.removeAllURLs(&settingsMenu);
    EXPECT_FALSE(map.isMapped(u"tt://signUpMain"_s));
}
