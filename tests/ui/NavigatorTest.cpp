/*
 * Drives the shared Navigator through URLs and checks which screens are made, where they land and
 * what is logged or saved. The fixture registers factories under class names and maps URL patterns
 * to those names, so an opening runs from URL to pattern to factory to a recording screen.
 * Registering and mapping are separate steps, and a URL opens a screen once both are done. The
 * factories write to the fixture's log and, apart from the settings one and those added inside
 * tests, raise `made`, which tells a reused screen from a new one.
 */
#include "RecordingScreen.h"
#include "UiFixture.h"
#include "tests/support/LogLines.h"

#include <QSharedPointer>

#include <sys/stat.h>

namespace {

// A thread screen as the application writes one: its argument is the thread id, a malformed one
// gives the documented default 0.
class ThreadScreen : public RecordingScreen
{
public:
    ThreadScreen(const QString &idText, const QVariantMap &query, QStringList *log)
        : RecordingScreen(QStringLiteral("thread"), log), query(query)
    {
        // toInt() sets `ok` to false for text that is no whole number: "12" gives 12, while "abc"
        // and an empty text give 0. The value 0 alone therefore can't tell a malformed id from the
        // id 0.
        bool ok = false;
        const int id = idText.toInt(&ok);
        threadId = ok ? id : 0;
    }
    QVariantMap snapshotFields() const override { return {{"threadId", threadId}}; }
    int threadId = 0;
    // Kept so that a test can look up which values came from the URL and which from the URLAction.
    QVariantMap query;
};

} // namespace

class NavigatorTest : public UiFixture
{
protected:
    // The persistence path is set before any screen exists, so saving and restoring work on a file
    // under tempPath(). The window is shown last and has no root view controller until the first
    // URL opens.
    void SetUp() override
    {
        UiFixture::SetUp();
        registerScreens();
        navigator().setPersistencePath(tempPath("NavigatorState.dat"));
        shownWindow();
    }

    // Kept apart from SetUp() because PersistenceRoundTrip calls it again after resetScreens().
    // The lambdas hold `this`, so the factories may run only while the fixture lives.
    void registerScreens()
    {
        auto &registry = ViewControllerRegistry::sharedInstance();
        registry.registerClass("Header", "", [this](const QString &, const QVariantMap &) {
            ++made;
            return new RecordingScreen("header", &log);
        });
        registry.registerClass("Thread", "initWithThreadIdString:",
                               [this](const QString &argument, const QVariantMap &query) {
                                   ++made;
                                   return new ThreadScreen(argument, query, &log);
                               });
        registry.registerClass(
            "Compose", "initWithName:", [this](const QString &argument, const QVariantMap &) {
                ++made;
                return new RecordingScreen("compose:" + argument, &log);
            });
        // Under the pattern "*" the argument is the whole URL and not a part of it; the titles
        // expected further down rely on that.
        registry.registerClass("Web", "", [this](const QString &url, const QVariantMap &) {
            ++made;
            return new RecordingScreen("web:" + url, &log);
        });
        registry.registerClass("Settings", "", [this](const QString &, const QVariantMap &) {
            auto *screen = new RecordingScreen("settings", &log);
            screen->persists = false;
            return screen;
        });
    }

    Navigator &navigator() { return Navigator::sharedInstance(); }
    URLMap &map() { return navigator().urlMap(); }

    void mapStandardPatterns()
    {
        // One hold on the map's lock spans the four mappings, so a thread that takes the same lock
        // sees none of them or the full set.
        std::lock_guard guard(map().lock());
        map().fromSharedViewController(this, "tt://header", "Header");
        map().fromSharedViewController(this, "tt://thread/(initWithThreadIdString:)", "Thread",
                                       "tt://header");
        map().fromModalViewController(this, "tt://compose/(initWithName:)", "Compose");
        map().fromSharedViewController(this, "tt://settings", "Settings");
    }

    // Titles of the root stack from bottom to top. A modal stack is not looked at, and a root that
    // is missing or no NavigationController gives an empty list. Thread screens share the title
    // "thread" whatever their id, so a test that cares which one it has checks threadId as well.
    QStringList topNames()
    {
        QStringList names;
        auto *navigation = qobject_cast<NavigationController *>(navigator().rootViewController());
        for (ViewController *screen :
             navigation ? navigation->viewControllers() : QList<ViewController *>{})
            names.append(screen->title());
        return names;
    }

    QStringList log;
    // Counts factory calls, not living screens: releasing a screen doesn't lower it.
    int made = 0;
};

// The window has no root before this, so the navigator has to build the stack itself: the header
// is the navigator's top screen while the root is a NavigationController around it.
TEST_F(NavigatorTest, FirstScreenBecomesTheRootOfTheWindowsStack)
{
    mapStandardPatterns();
    ViewController *header = navigator().openURL("tt://header");
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(navigator().topViewController(), header);
    EXPECT_TRUE(qobject_cast<NavigationController *>(navigator().rootViewController()));
    EXPECT_TRUE(header->isViewVisible());
    EXPECT_EQ(header->navigatorURL(), "tt://header");
}

TEST_F(NavigatorTest, ArgumentAndQueryReachTheScreen)
{
    mapStandardPatterns();
    auto object = QSharedPointer<QObject>::create();
    URLAction action;
    // "b" is given twice, here and in the URL as "from url", and the action's value must win. The
    // object travels as a raw pointer inside the QVariant, so `object` has to stay alive until the
    // comparison below.
    action.query = {{"message", QVariant::fromValue(object.data())}, {"b", "from action"}};
    // Decoding %2520 gives %20, and a second pass would turn that into a space. The static_cast
    // keeps a null result null, so the assertion after it still catches a failed opening.
    auto *thread = static_cast<ThreadScreen *>(
        navigator().openURL("tt://thread/12?a=x%2520y&b=from%20url&flag", action));
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(thread->threadId, 12);
    EXPECT_EQ(thread->query.value("a").toString(), "x%20y"); // decoded once
    EXPECT_EQ(thread->query.value("b").toString(), "from action");
    EXPECT_EQ(thread->query.value("flag").toString(), "");
    EXPECT_EQ(thread->query.value("message").value<QObject *>(), object.data());
    // The parent pattern opened first and stays under the thread.
    EXPECT_EQ(topNames(), (QStringList{"header", "thread"}));
}

TEST_F(NavigatorTest, MalformedArgumentsGiveTheDefault)
{
    mapStandardPatterns();
    // No number, no text at all, and a broken percent escape. The three still match the thread
    // pattern; the screen decides on the 0, so the answer is a screen and not nullptr.
    for (const QString url : {"tt://thread/abc", "tt://thread/", "tt://thread/%zz"}) {
        auto *thread = static_cast<ThreadScreen *>(navigator().openURL(url));
        ASSERT_NE(thread, nullptr) << url.toStdString();
        EXPECT_EQ(thread->threadId, 0);
    }
}

TEST_F(NavigatorTest, SharedScreensAreReusedWhileTheyExist)
{
    mapStandardPatterns();
    ViewController *header = navigator().openURL("tt://header");
    ViewController *thread = navigator().openURL("tt://thread/3");
    // One factory call for the header and one for the thread.
    EXPECT_EQ(made, 2);
    // Re-opening a screen that is in the stack brings it back to the top.
    EXPECT_EQ(navigator().openURL("tt://header"), header);
    // The unchanged count shows that the header was reused; the thread above it was popped and
    // released to uncover it.
    EXPECT_EQ(made, 2);
    EXPECT_EQ(topNames(), QStringList{"header"});
    EXPECT_TRUE(thread->isReleased());
    // A released shared screen is made anew.
    ViewController *again = navigator().openURL("tt://thread/3");
    EXPECT_NE(again, thread);
    // The header, thread 3, and thread 3 once more after its release.
    EXPECT_EQ(made, 3);
    // Another thread replaces the one on top, on the header.
    navigator().openURL("tt://thread/4");
    EXPECT_EQ(topNames(), (QStringList{"header", "thread"}));
    // Both threads have the same title, so the id is what shows that the new one took the place of
    // the old.
    EXPECT_EQ(static_cast<ThreadScreen *>(navigator().topViewController())->threadId, 4);
}

// A shared screen on its way out of the stack (its pop still moving) is released once the move
// ends: opening its URL meanwhile makes a new one rather than losing the opening.
TEST_F(NavigatorTest, ASharedScreenReopenedWhileItIsPoppedComesBack)
{
    // With durations on, a pop takes time and the next opening falls into the middle of it. With
    // them off the pop would be over at once and the case under test would not arise.
    Animation::setDurationsDisabled(false);
    mapStandardPatterns();
    navigator().openURL("tt://header");
    ViewController *thread = navigator().openURL("tt://thread/3");
    ASSERT_TRUE(waitUntil([&] { return thread->isViewVisible(); }));
    // The screen may be destroyed when its pop ends. A QPointer then turns null where the plain
    // pointer would dangle, which is why the wait below accepts either null or released.
    QPointer<ViewController> leaving = thread;

    navigator().openURL("tt://header");
    ViewController *again = navigator().openURL("tt://thread/3");
    ASSERT_NE(again, nullptr);
    ASSERT_NE(again, leaving.data());
    // Waits for both moves to end, the new screen visible and the old one gone. Checking earlier
    // could miss a late release that strikes the new screen.
    ASSERT_TRUE(
        waitUntil([&] { return again->isViewVisible() && (!leaving || leaving->isReleased()); }));
    EXPECT_EQ(topNames(), (QStringList{"header", "thread"}));
    EXPECT_EQ(navigator().topViewController(), again);
    EXPECT_FALSE(again->isReleased());
    // Puts back the setting that the other tests count on when they check the stack without
    // waiting.
    Animation::setDurationsDisabled(true);
}

TEST_F(NavigatorTest, ModalScreensOpenInTheirOwnNavigationController)
{
    mapStandardPatterns();
    navigator().openURL("tt://header");
    ViewController *compose = navigator().openURL("tt://compose/new");
    ASSERT_NE(compose, nullptr);
    // This is the stack around the compose screen, not the screen itself. The navigator's
    // topViewController() looks through it and answers the compose screen.
    ViewController *modal = navigator().modalViewController();
    ASSERT_TRUE(qobject_cast<NavigationController *>(modal));
    EXPECT_EQ(static_cast<NavigationController *>(modal)->topViewController(), compose);
    EXPECT_EQ(navigator().topViewController(), compose);
    EXPECT_EQ(compose->title(), "compose:new");
    // A plain open now pushes on the modal stack, the one the user sees.
    navigator().openURL("tt://settings");
    // Compose and settings; the header stays alone on the root stack.
    EXPECT_EQ(static_cast<NavigationController *>(modal)->viewControllers().size(), 2);
    // Modal screens are made anew each time.
    compose->dismissModalViewControllerAnimated(false);
    EXPECT_EQ(navigator().modalViewController(), nullptr);
    EXPECT_NE(navigator().openURL("tt://compose/new"), nullptr);
    // The header is 1, the first compose screen 2, the second 3; the settings screen is not
    // counted.
    EXPECT_EQ(made, 3);
}

TEST_F(NavigatorTest, UnmappedAndUnknownURLsOpenNothing)
{
    mapStandardPatterns();
    // Mapped, but to a class without a factory. With it the checks cover three failures: no
    // pattern, no usable URL and no factory.
    map().fromSharedViewController(this, "tt://ghost", "NotRegistered");
    EXPECT_EQ(navigator().openURL("tt://nowhere"), nullptr);
    EXPECT_EQ(navigator().openURL("not a url"), nullptr);
    EXPECT_EQ(navigator().openURL("tt://ghost"), nullptr);
    // A failed opening must not leave an empty stack behind as the root.
    EXPECT_EQ(navigator().rootViewController(), nullptr);

    // With a catch-all, the unmapped URL reaches the web screen.
    map().fromSharedViewController(this, "*", "Web");
    ViewController *web = navigator().openURL("http://example.com/helptopics");
    ASSERT_NE(web, nullptr);
    EXPECT_EQ(web->title(), "web:http://example.com/helptopics");
}

TEST_F(NavigatorTest, AnUnmappedURLOfTheProgramsOwnSchemeSkipsTheCatchAllAndIsLogged)
{
    mapStandardPatterns();
    map().fromSharedViewController(this, "*", "Web");
    ViewController *header = navigator().openURL("tt://header");
    ASSERT_NE(header, nullptr);
    const LogLines logLines;
    struct Case
    {
        const char *url;
        bool opens;
    };
    // Only pages of the web (and other schemes nobody maps) reach the catch-all's screen.
    for (const Case &c : {Case{"tt://settings/vicina", false}, Case{"tt://tellAFriend", false},
                          Case{"tt://thread/2/extra", false}, Case{"tt://store?x=1", false},
                          Case{"https://example.com/help", true}}) {
        // Read anew in each round, so the difference covers this one opening: 0 for a refused URL,
        // 1 for the web page.
        const int before = made;
        ViewController *opened = navigator().openURL(c.url);
        EXPECT_EQ(opened != nullptr, c.opens) << c.url;
        EXPECT_EQ(made - before, c.opens ? 1 : 0) << c.url;
        if (!c.opens) {
            // Exactly one warning, with the URL and its query in full: silence fails the check and
            // so does a repeat.
            EXPECT_EQ(logLines.matching("warning", {"nothing is mapped to", c.url}).size(), 1)
                << c.url << "\n"
                << logLines.all().join('\n').toStdString();
        }
    }
    EXPECT_FALSE(log.contains("web:tt://settings/vicina"));
    EXPECT_EQ(navigator().topViewController()->title(), "web:https://example.com/help");
}

TEST_F(NavigatorTest, APatternThatNamesAnUnregisteredClassIsAnErrorAndOpensNothing)
{
    mapStandardPatterns();
    map().fromSharedViewController(this, "*", "Web");
    // Neither class name has a factory yet. Since "*" is mapped too, falling back to the web
    // screen would raise `made` to 2 and hide the mistake in the mapping.
    map().fromSharedViewController(this, "tt://settings/vicina", "VicinaSettingsScreen");
    map().fromModalViewController(this, "tt://signUp/(initWithStep:)", "SignUpScreen");
    ViewController *header = navigator().openURL("tt://header");
    ASSERT_NE(header, nullptr);
    const LogLines logLines;
    EXPECT_EQ(navigator().openURL("tt://settings/vicina"), nullptr);
    EXPECT_EQ(navigator().openURL("tt://signUp/2"), nullptr);
    EXPECT_EQ(navigator().topViewController(), header);
    EXPECT_EQ(navigator().modalViewController(), nullptr);
    // The header alone: neither URL reached the catch-all.
    EXPECT_EQ(made, 1);
    EXPECT_EQ(
        logLines.matching("critical", {"tt://settings/vicina", "VicinaSettingsScreen"}).size(), 1)
        << logLines.all().join('\n').toStdString();
    // When the pattern carries a selector, the message names class and selector together, the same
    // pair a registration needs.
    EXPECT_EQ(logLines.matching("critical", {"tt://signUp/2", "SignUpScreen initWithStep:"}).size(),
              1)
        << logLines.all().join('\n').toStdString();

    // Once the class is registered, the same mapping opens it.
    ViewControllerRegistry::sharedInstance().registerClass(
        "VicinaSettingsScreen", "", [this](const QString &, const QVariantMap &) {
            return new RecordingScreen("vicina", &log);
        });
    // The class name is looked up when the URL is opened and not when it is mapped, so a
    // registration that comes later is enough.
    ViewController *vicina = navigator().openURL("tt://settings/vicina");
    ASSERT_NE(vicina, nullptr);
    EXPECT_EQ(vicina->title(), "vicina");
    EXPECT_EQ(navigator().topViewController(), vicina);
}

TEST_F(NavigatorTest, EachOwnerOfAPatternRemovesOnlyItsOwnHold)
{
    ViewControllerRegistry::sharedInstance().registerClass(
        "VicinaSettingsScreen", "", [this](const QString &, const QVariantMap &) {
            return new RecordingScreen("vicina", &log);
        });
    mapStandardPatterns();
    ViewController *header = navigator().openURL("tt://header");
    ASSERT_NE(header, nullptr);
    // The addresses are what counts: an owner is known by its pointer, and three living variables
    // have three different ones. Their values are not read.
    const int launch = 0, settingsMenu = 0, compose = 0;
    for (const void *owner :
         {static_cast<const void *>(&launch), static_cast<const void *>(&settingsMenu),
          static_cast<const void *>(&compose)})
        map().fromSharedViewController(owner, "tt://settings/vicina", "VicinaSettingsScreen");
    // Mapping the same pattern to the same class again adds an owner to it, so one pattern now has
    // three holds.
    EXPECT_EQ(map().ownerCount("tt://settings/vicina"), 3);

    // The compose screen and the settings menu go: the launch's mapping still opens the screen.
    EXPECT_TRUE(map().removeURL(&compose, "tt://settings/vicina"));
    EXPECT_TRUE(map().removeURL(&settingsMenu, "tt://settings/vicina"));
    // This owner has given up its hold already, so the repeat answers false and must not take the
    // launch's hold with it.
    EXPECT_FALSE(map().removeURL(&settingsMenu, "tt://settings/vicina"));
    ViewController *vicina = navigator().openURL("tt://settings/vicina");
    ASSERT_NE(vicina, nullptr);
    EXPECT_EQ(navigator().topViewController(), vicina);

    // With the last owner gone, the URL is unmapped again and opens nothing.
    auto *navigation = vicina->navigationController();
    ASSERT_NE(navigation, nullptr);
    // The screen has to leave the stack before the mapping goes, or it would still be on top and
    // the last check, which expects the header, would fail.
    navigation->popToRootViewControllerAnimated(false);
    EXPECT_TRUE(map().removeURL(&launch, "tt://settings/vicina"));
    EXPECT_FALSE(map().isMapped("tt://settings/vicina"));
    EXPECT_EQ(navigator().openURL("tt://settings/vicina"), nullptr);
    EXPECT_EQ(navigator().topViewController(), header);
}

TEST_F(NavigatorTest, OperationMappingsRunWithTheQuery)
{
    QVariantMap received;
    int calls = 0;
    {
        // The inner scope matters: the end of this object at the closing brace is what the second
        // opening tests.
        QObject context;
        map().fromObjectOperation(this, "tt://chat_services/5/connect", &context,
                                  [&](const QVariantMap &query) {
                                      ++calls;
                                      received = query;
                                  });
        // An operation makes no screen, so openURL() answers nullptr even when it worked; `calls`
        // is the evidence that it ran.
        EXPECT_EQ(navigator().openURL("tt://chat_services/5/connect?x=1"), nullptr);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(received.value("x").toString(), "1");
    }
    // The context object is gone: the operation is skipped.
    navigator().openURL("tt://chat_services/5/connect");
    EXPECT_EQ(calls, 1);
}

TEST_F(NavigatorTest, URLsFromOutsideNeverRunOperations)
{
    mapStandardPatterns();
    map().fromSharedViewController(this, "*", "Web");
    int calls = 0;
    // A null context ties the operation to no object's life, and it still runs for the last
    // opening in this test.
    map().fromObjectOperation(this, "tt://login", nullptr, [&](const QVariantMap &) { ++calls; });
    URLAction outside;
    outside.fromOutside = true;
    EXPECT_EQ(navigator().openURL("tt://login", outside), nullptr);
    EXPECT_EQ(calls, 0);
    // "*" is mapped, yet these two schemes don't reach the web screen when they come from outside,
    // while an https page and a mapped screen still open.
    EXPECT_EQ(navigator().openURL("tel://5551234", outside), nullptr);
    EXPECT_EQ(navigator().openURL("javascript:alert(1)", outside), nullptr);
    EXPECT_NE(navigator().openURL("https://example.com/", outside), nullptr);
    EXPECT_NE(navigator().openURL("tt://thread/2", outside), nullptr);
    // From inside the program, the same operation runs.
    navigator().openURL("tt://login");
    EXPECT_EQ(calls, 1);
}

TEST_F(NavigatorTest, OpenURLFromAWorkerThreadIsQueuedToTheMainThread)
{
    mapStandardPatterns();
    std::atomic<bool> answeredNull{false};
    std::unique_ptr<QThread> worker(QThread::create(
        [&] { answeredNull = Navigator::sharedInstance().openURL("tt://thread/8") == nullptr; }));
    worker->start();
    // wait() blocks the main thread, so openURL() can't wait for the opening to happen there. It
    // answers nullptr at once, and the opening follows when waitUntil() lets the main thread
    // handle its events.
    worker->wait();
    EXPECT_TRUE(answeredNull);
    ASSERT_TRUE(waitUntil([&] { return navigator().topViewController() != nullptr; }));
    EXPECT_EQ(static_cast<ThreadScreen *>(navigator().topViewController())->threadId, 8);

    // The network thread reads the top screen through the snapshot.
    ScreenSnapshot seen;
    // The main thread is blocked in wait() again while the reader runs, so the snapshot has to be
    // answered without its help. The wait also makes `seen` readable afterwards without a lock.
    std::unique_ptr<QThread> reader(
        QThread::create([&] { seen = Navigator::sharedInstance().topScreenSnapshot(); }));
    reader->start();
    reader->wait();
    EXPECT_TRUE(seen.isValid());
    EXPECT_TRUE(seen.isKindOfClass("ViewController"));
    EXPECT_EQ(seen.url, "tt://thread/8");
    EXPECT_EQ(seen.fields.value("threadId").toInt(), 8);
    // Popping changes the snapshot.
    navigator().openURL("tt://header");
    EXPECT_EQ(navigator().topScreenSnapshot().url, "tt://header");
}

TEST_F(NavigatorTest, SnapshotTellsExactClassFromKind)
{
    // The registry name "Stack" differs from the C++ class on purpose: the snapshot has to tell
    // the class of the object, not the name it was registered under.
    ViewControllerRegistry::sharedInstance().registerClass(
        "Stack", "", [](const QString &, const QVariantMap &) { return new TabBarController; });
    map().fromSharedViewController(this, "tt://tabs", "Stack");
    navigator().openURL("tt://tabs");
    const ScreenSnapshot snapshot = navigator().topScreenSnapshot();
    EXPECT_TRUE(snapshot.isMemberOfClass("TabBarController"));
    EXPECT_FALSE(snapshot.isMemberOfClass("ViewController"));
    EXPECT_TRUE(snapshot.isKindOfClass("ViewController"));
}

TEST_F(NavigatorTest, PersistenceRoundTrip)
{
    mapStandardPatterns();
    navigator().setPersistenceMode(Navigator::PersistenceMode::All);
    navigator().openURL("tt://header");
    auto *thread = static_cast<RecordingScreen *>(navigator().openURL("tt://thread/5"));
    thread->stateToPersist = {{"send_bar_text", "half a sentence"}, {"keyboard_visible", true}};
    navigator().openURL("tt://settings"); // answers NO: never restored
    auto *compose = static_cast<RecordingScreen *>(navigator().openURL("tt://compose/forward"));
    compose->stateToPersist = {{"text", "hello"}};
    // At this point the root stack is header, thread, settings, with compose in a modal stack
    // above it. Both stacks are saved.
    navigator().persistViewControllers();
    ASSERT_TRUE(QFile::exists(navigator().persistencePath()));

    // A new launch: no screens, same map.
    resetScreens();
    // Repeats the steps of SetUp() and the mappings, with the same file name so that the saved
    // state is found. They have to be back before restoreViewControllers() is called.
    registerScreens();
    mapStandardPatterns();
    navigator().setPersistencePath(tempPath("NavigatorState.dat"));
    shownWindow();
    ASSERT_TRUE(navigator().restoreViewControllers());
    // The settings screen stood on top of the thread; leaving it out must not disturb the two
    // below.
    EXPECT_EQ(topNames(), (QStringList{"header", "thread"}));
    // Taken from the root stack, because the navigator's own topViewController() now answers the
    // compose screen above it.
    auto *restoredThread =
        qobject_cast<NavigationController *>(navigator().rootViewController())->topViewController();
    EXPECT_EQ(static_cast<RecordingScreen *>(restoredThread)->restoredState.value("send_bar_text"),
              "half a sentence");
    auto *restoredCompose = static_cast<RecordingScreen *>(navigator().topViewController());
    EXPECT_EQ(restoredCompose->title(), "compose:forward");
    EXPECT_EQ(restoredCompose->restoredState.value("text"), "hello");
    EXPECT_NE(navigator().modalViewController(), nullptr);

    // Drops the saved state, so the same restore that worked a moment ago finds nothing.
    navigator().resetDefaults();
    EXPECT_FALSE(navigator().restoreViewControllers());
}

// The saved screens hold what the user was typing: the file is the user's alone, whatever the
// umask.
TEST_F(NavigatorTest, SavedScreensAreReadableByTheUserOnly)
{
    // Under 022 a file created with the usual 0666 ends up as 0644, so 0600 can come only from the
    // saving code. A umask of 077 would give 0600 by itself and prove nothing. The mask holds for
    // the whole process and is put back right after saving.
    const mode_t savedMask = ::umask(022);
    mapStandardPatterns();
    navigator().setPersistenceMode(Navigator::PersistenceMode::All);
    auto *thread = static_cast<RecordingScreen *>(navigator().openURL("tt://thread/5"));
    thread->stateToPersist = {{"send_bar_text", "half a sentence"}};
    navigator().persistViewControllers();
    ::umask(savedMask);
    // The `struct` keyword is needed because the function stat() hides the type of the same name.
    struct stat info
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(navigator().persistencePath()).constData(), &info), 0);
    // st_mode holds the file type as well. The mask keeps the permission bits together with
    // setuid, setgid and sticky, so none of those may be set either.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

TEST_F(NavigatorTest, NothingToRestoreAnswersFalse)
{
    mapStandardPatterns();
    // No file has been written yet at the persistence path.
    EXPECT_FALSE(navigator().restoreViewControllers());
    // A damaged file restores nothing.
    QFile file(navigator().persistencePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("garbage");
    file.close();
    EXPECT_FALSE(navigator().restoreViewControllers());
    // Only screens that answer NO: nothing is saved.
    navigator().setPersistenceMode(Navigator::PersistenceMode::All);
    navigator().openURL("tt://settings");
    navigator().persistViewControllers();
    // The garbage written above lay at this path, so it is not enough that nothing new was
    // written: the old file has to be gone as well.
    EXPECT_FALSE(QFile::exists(navigator().persistencePath()));
}
