/*
 * Runs whole launches of the delegate against a real SQLite file, a saved navigator state and
 * different launch payloads. Most tests prepare what is on disk or in the payload, call
 * didFinishLaunchingWithOptions, drain events and check the top screen, the message id and the
 * component calls. The last tests cover the conversion report, whose endpoint comes from an
 * environment variable and whose sending must not block the main thread. A launch registers
 * screens of the application itself, so HeaderControllerExt appears on top where the gate tests
 * see TestInboxScreen.
 */
#include "AppDelegateFixture.h"

#include "Classes/shell/store/Database.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/navigation/Navigator.h"

#include "tests/support/TrustedAuthority.h"
#include "tools/fakeservice/FakeService.h"

#include "KolvoBuildConfig.h"

#include <sqlite3.h>

#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QUrlQuery>

// The launch over the real database script, a saved navigator state and the test screens.
class AppDelegateLaunchTest : public AppDelegateFixture
{
protected:
    void SetUp() override
    {
        AppDelegateFixture::SetUp();
        // A launch creates the database from this script, so it must be in the test's bundle
        // directory beforehand. A failed assertion in SetUp keeps the test body from running.
        ASSERT_TRUE(QFile::copy(QStringLiteral(KOLVO_RESOURCES_DIR) + u"/create_database.sql"_s,
                                bundlePath() + u"/create_database.sql"_s));
        // The saved state goes to a temporary file, apart from any real one.
        Navigator::sharedInstance().setPersistencePath(tempPath(u"NavigatorState.dat"_s));
    }

    // Leaves a saved navigator state whose top screen is the settings screen.
    void saveRestorableScreen()
    {
        shownWindow();
        Navigator &navigator = Navigator::sharedInstance();
        navigator.setPersistenceMode(Navigator::PersistenceMode::All);
        navigator.openURL(u"tt://header"_s);
        // A screen that the navigator restores (the settings menu is never restored).
        navigator.openURL(u"tt://reliability"_s);
        drainEvents();
        navigator.persistViewControllers();
        // The path is read before the reset and set again on the navigator afterwards, so that the
        // next launch finds the file just written.
        const QString path = navigator.persistencePath();
        resetScreens();
        mapTestScreens();
        Navigator::sharedInstance().setPersistencePath(path);
    }

    // Wraps a push payload in the launch options the way the delegate expects it, under its remote
    // notification key.
    static QVariantMap launchWith(const QVariantMap &payload)
    {
        return {{AppDelegate::kLaunchOptionsRemoteNotificationKey, payload}};
    }

    // Runs one statement on a connection of its own; answers the SQLite result.
    static int execute(const QString &sql)
    {
        sqlite3 *db = nullptr;
        // A failed open gives -1, which equals no SQLite result code, so comparisons with
        // SQLITE_OK fail as intended.
        if (Database::sharedInstance().open(&db) != SQLITE_OK)
            return -1;
        // Without a callback the rows are dropped and just the result code counts. A SELECT
        // therefore serves as a test of whether a table exists.
        const int result = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
        Database::sharedInstance().close(db);
        return result;
    }

    // Makes the database file, marks it with a table of the test's own and sets its version.
    void makeDatabase(double version)
    {
        // Creation is not forced, so a file that is already there may be kept; a caller that needs
        // a fresh one removes it first.
        ASSERT_EQ(Database::sharedInstance().createIfNecessaryWithForce(false), 0);
        ASSERT_EQ(execute(u"CREATE TABLE marker (x INTEGER)"_s), SQLITE_OK);
        ASSERT_EQ(execute(u"UPDATE database_info SET version=%1"_s.arg(version)), SQLITE_OK);
        // Both singletons are dropped so that the launch reads the version and the file anew and
        // does not rely on values held from this setup.
        Settings::resetSharedInstanceForTesting();
        Database::resetSharedInstanceForTesting();
    }

    // The script does not know the marker table, so a rebuilt database lacks it and the statement
    // fails.
    static bool markerSurvived() { return execute(u"SELECT x FROM marker"_s) == SQLITE_OK; }
};

TEST_F(AppDelegateLaunchTest, PlainLaunchOpensTheInboxAndAsksForAToken)
{
    EXPECT_TRUE(delegate->didFinishLaunchingWithOptions());
    drainEvents();
    EXPECT_EQ(topClass(), u"HeaderControllerExt"_s);
    EXPECT_EQ(push.registrations, QList<int>{0xFF});
    // Just the first two calls are compared, because their order is the point here: the inbox is
    // restored before its rows are loaded. Later calls may follow.
    EXPECT_EQ(components->calls.mid(0, 2), (QStringList{u"restore+delete"_s, u"loadFromDb"_s}));
    EXPECT_TRUE(QFile::exists(Database::sharedInstance().databasePath()));
    const QVariantMap defaults = ApiRequest::defaultParameters();
    EXPECT_FALSE(defaults.value(u"device_id"_s).toString().isEmpty());
    // The device is not paired, so the request defaults carry a device id but no auth token entry.
    EXPECT_FALSE(defaults.contains(Settings::kTeravoxAuthTokenKey));
    EXPECT_EQ(Retriever::initialServerMessageId(), 0);
}

TEST_F(AppDelegateLaunchTest, AnInboxWithRowsIsNotReadFromTheStoreAgain)
{
    // Two rows already in the inbox make the launch skip "loadFromDb"; the previous test, with a
    // count of 0, expects that call.
    components->unfilteredCount = 2;
    delegate->didFinishLaunchingWithOptions();
    EXPECT_EQ(components->calls, QStringList{u"restore+delete"_s});
}

TEST_F(AppDelegateLaunchTest, SavedScreensAreRestoredUnlessAMessagePushStartedTheLaunch)
{
    saveRestorableScreen();
    delegate->didFinishLaunchingWithOptions();
    drainEvents();
    EXPECT_EQ(topClass(), u"TestReliabilityScreen"_s);

    // Again, started by a message push: the saved screens are dropped and the inbox opens,
    // after the window and the map exist; the pushed id waits for the first receive.
    saveRestorableScreen();
    delegate = std::make_unique<AppDelegate>(&push, components);
    // The id is 2^53 + 1, the first whole number a double cannot hold. If it passed through a
    // double it would come out as 9007199254740992 and the checks below would fail.
    delegate->didFinishLaunchingWithOptions(launchWith({{u"svr_msg_id"_s, u"9007199254740993"_s}}));
    drainEvents();
    EXPECT_EQ(topClass(), u"HeaderControllerExt"_s);
    EXPECT_EQ(delegate->initialServerMessageId(), 9007199254740993LL);
    EXPECT_EQ(Retriever::initialServerMessageId(), 9007199254740993LL);
    // Nothing is left to restore, which shows that the saved state was discarded and not merely
    // passed over for this launch.
    EXPECT_FALSE(Navigator::sharedInstance().restoreViewControllers());
}

TEST_F(AppDelegateLaunchTest, LaunchPayloadShapes)
{
    struct Case
    {
        QVariantMap payload;
        qint64 messageId;
        bool upload;
    };
    // An upload request is recognised by its loc-key inside an alert dictionary. The row with the
    // same words as a plain alert text must not count as one.
    const QVariantMap uploadAlert{{u"alert"_s, QVariantMap{{u"loc-key"_s, u"upload_contacts"_s}}}};
    // The id has to be text that is a number as a whole: "42" gives 42, while "42abc" gives 0 and
    // not its leading 42. A rejected or absent id leaves 0 and the launch carries on.
    const Case cases[] = {
        {{{u"svr_msg_id"_s, u"42"_s}}, 42, false},
        {{{u"svr_msg_id"_s, 42}}, 0, false},                  // not a text
        {{{u"svr_msg_id"_s, u"42abc"_s}}, 0, false},          // not a plain number
        {{{u"svr_msg_id"_s, QString(5000, u'9')}}, 0, false}, // far too long
        {{{u"aps"_s, uploadAlert}}, 0, true},
        {{{u"aps"_s, QVariantMap{{u"alert"_s, u"upload_contacts"_s}}}}, 0, false},
        {{{u"aps"_s, u"junk"_s}}, 0, false},
        {{}, 0, false},
    };
    for (const Case &c : cases) {
        resetScreens();
        mapTestScreens();
        // The static id is cleared for each row; otherwise the 42 of the first row could show up
        // in the rows that expect 0.
        Retriever::setInitialServerMessageId(0);
        delegate = std::make_unique<AppDelegate>(&push, components);
        delegate->didFinishLaunchingWithOptions(launchWith(c.payload));
        EXPECT_EQ(delegate->initialServerMessageId(), c.messageId)
            << c.payload.keys().join(',').toStdString();
        EXPECT_EQ(Retriever::initialServerMessageId(), c.messageId);
        EXPECT_EQ(delegate->uploadContactsRequested(), c.upload);
    }
}

TEST_F(AppDelegateLaunchTest, UploadPushAtLaunchOpensTheUploadThenRunsTheGateWhenItCloses)
{
    delegate->didFinishLaunchingWithOptions(launchWith(
        {{u"aps"_s,
          QVariantMap{{u"alert"_s, QVariantMap{{u"loc-key"_s, u"upload_contacts"_s}}}}}}));
    drainEvents();
    // The launch maps the real welcome screen; the stand-in takes its place again.
    mapTestScreens();
    // The launch merely notes the request. The token's arrival below opens the upload screen and
    // clears the flag.
    ASSERT_TRUE(delegate->uploadContactsRequested());
    // The token arrives for a device that is not paired yet.
    Q_EMIT push.registered(QByteArray("\x01\xab", 2));
    drainEvents();
    EXPECT_FALSE(delegate->uploadContactsRequested());
    ASSERT_EQ(topClass(), u"TestUploaderScreen"_s);
    // The open upload screen holds back the gate, so neither start-up nor the welcome screen may
    // have happened yet.
    EXPECT_FALSE(delegate->startupComplete());

    // Closing the upload lets the gate decide: here, the welcome screen.
    ASSERT_NE(
        Navigator::sharedInstance().visibleNavigationController()->popViewControllerAnimated(false),
        nullptr);
    drainEvents();
    // The push token is now known but the auth token is missing, so the gate arrives at state 2,
    // the welcome screen.
    EXPECT_EQ(topClass(), u"TestWelcomeScreen"_s);
    EXPECT_FALSE(delegate->startupComplete());
}

TEST_F(AppDelegateLaunchTest, OnlyAnOlderExistingDatabaseIsRebuilt)
{
    struct Case
    {
        double version;
        bool survives;
    };
    // The boundary is 1.1: version 1.0 is rebuilt and loses the marker, 1.1 itself is kept, and
    // the newer 1.2 is not replaced by an older layout.
    for (const Case &c : {Case{1.0, false}, Case{1.1, true}, Case{1.2, true}}) {
        // The file of the previous row is removed first; its marker table would make the CREATE
        // TABLE in makeDatabase fail.
        QFile::remove(Database::sharedInstance().databasePath());
        makeDatabase(c.version);
        delegate = std::make_unique<AppDelegate>(&push, components);
        delegate->didFinishLaunchingWithOptions();
        EXPECT_EQ(markerSurvived(), c.survives) << c.version;
        // The tolerance allows for rounding, as a 1.1 that went through a lower precision need not
        // equal the double 1.1.
        EXPECT_GE(double(Settings::sharedInstance().dbVersion()), 1.1 - 1e-6) << c.version;
    }
}

TEST_F(AppDelegateLaunchTest, ADamagedDatabaseIsReplacedAndTheLaunchGoesOn)
{
    const QString path = Database::sharedInstance().databasePath();
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, '\x5a'));
    }
    EXPECT_TRUE(delegate->didFinishLaunchingWithOptions());
    drainEvents();
    EXPECT_EQ(topClass(), u"HeaderControllerExt"_s);
    // The query succeeds only if the file is a working database again and has its version table.
    EXPECT_EQ(execute(u"SELECT version FROM database_info"_s), SQLITE_OK);
}

TEST_F(AppDelegateLaunchTest, ConversionReportsRunOnlyWithTrackingAndUseTheInstallationId)
{
    qputenv("KOLVO_CONVERSION_TRACKER_URL", "https://tracker.example.org");
    const QUrl url = delegate->fluentTrackingUrl();
    EXPECT_EQ(url.scheme(), u"https"_s);
    const QUrlQuery query(url);
    const QString id = query.queryItemValue(u"udid"_s);
    EXPECT_EQ(id, AppDelegate::installationIdentifier());
    // The report identifies the installation by an id of its own, which must differ from the
    // device's identifier.
    EXPECT_NE(id, Device::current().uniqueIdentifier());
    EXPECT_EQ(query.queryItemValue(u"event"_s), u"Launch"_s);
    EXPECT_EQ(url.path(), u"/conversion_uploader"_s);
    // Kept: the same identifier next time.
    EXPECT_EQ(AppDelegate::installationIdentifier(), id);

    // A plain-http endpoint is refused.
    qputenv("KOLVO_CONVERSION_TRACKER_URL", "http://tracker.example.org");
    // The variable is read again at each call, so the changed scheme takes effect at once and
    // gives an invalid URL.
    EXPECT_FALSE(delegate->fluentTrackingUrl().isValid());
    qunsetenv("KOLVO_CONVERSION_TRACKER_URL");
}

TEST_F(AppDelegateLaunchTest, NoOutsideReportLeavesWithoutConsent)
{
    ASSERT_TRUE(PropertyList::writeFile(bundlePath() + u"/Info.plist"_s,
                                        QVariantMap{{u"Client name"_s, u"Zarnik"_s}}));
    // The bundle is reset so that the property list just written is read in place of values loaded
    // earlier.
    Bundle::resetForTesting();
    // A closed local port: the report fails at once.
    qputenv("KOLVO_CONVERSION_TRACKER_URL", "https://127.0.0.1:9");
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    delegate->doTracking(false);
    // Without consent not even the identifier is created, so the missing key shows that the report
    // was not prepared.
    EXPECT_FALSE(defaults.contains(AppDelegate::kInstallationIdentifierKey));
    delegate->doTracking(true);
    // The identifier is stored before doTracking returns, whatever becomes of the report itself.
    EXPECT_TRUE(defaults.contains(AppDelegate::kInstallationIdentifierKey));
    delegate.reset(); // waits for the report's thread
    qunsetenv("KOLVO_CONVERSION_TRACKER_URL");
}

TEST_F(AppDelegateLaunchTest, TrackingReportsGoOutWithoutHoldingUpTheMainThread)
{
    ASSERT_TRUE(PropertyList::writeFile(bundlePath() + u"/Info.plist"_s,
                                        QVariantMap{{u"Client name"_s, u"Zarnik"_s}}));
    Bundle::resetForTesting();
    // Plain http endpoints are refused, so the fake tracker needs a certificate that the client
    // accepts.
    TrustedAuthority authority;
    FakeService tracker;
    ASSERT_TRUE(tracker.startWithCertificate(authority.serverIdentity()));
    FakeService::Reply hanging;
    // A tracker that never replies keeps the first report in flight while the second is started.
    hanging.neverAnswer = true;
    tracker.setReply(u"/conversion_uploader"_s, hanging);
    qputenv("KOLVO_CONVERSION_TRACKER_URL", tracker.baseUrl().toUtf8());
    // The guard clears the variable on every way out, including an assertion that returns early.
    const auto unset = qScopeGuard([] { qunsetenv("KOLVO_CONVERSION_TRACKER_URL"); });

    // A second report while the first still hangs neither waits for it nor replaces it.
    QElapsedTimer timer;
    timer.start();
    delegate->doTracking(true);
    delegate->doTracking(true);
    // Neither request is ever answered, so a call that waited for its reply would run past this
    // limit.
    EXPECT_LT(timer.elapsed(), 3000);
    // Two requests at the tracker show that the second report was sent alongside the first and did
    // not replace it.
    EXPECT_TRUE(
        waitUntil([&] { return tracker.requestsForPath(u"/conversion_uploader"_s).size() == 2; }));
    for (const FakeService::Request &request : tracker.requestsForPath(u"/conversion_uploader"_s)) {
        EXPECT_EQ(request.method, u"GET"_s);
        EXPECT_EQ(request.query.value(u"udid"_s), AppDelegate::installationIdentifier());
    }

    // Quitting does not wait for reports still in flight.
    timer.restart();
    delegate.reset();
    // The tracker is still running and silent at this point, so the short time comes from the
    // delegate abandoning its reports, not from replies.
    EXPECT_LT(timer.elapsed(), 3000);
    tracker.stop();
}
