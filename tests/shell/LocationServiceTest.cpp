/*
 * Drives the location service from a position source at one end and checks what comes out at the
 * other: the coordinates kept in Settings, the chat services asked for their roster and the
 * positions passed to the ads. A test pushes fixes or errors into the fake source, and the
 * controller and manager singletons carry them to Settings and the recording hooks. The distance
 * between fixes is dictated by the test instead of being measured, so a threshold can be hit
 * exactly. Source factory, hooks and singletons are shared by the whole process, so the fixture
 * installs them before a test and removes them after it. The last tests use the default source,
 * fed by an NMEA log named in an environment variable.
 */
#include "KolvoBuildConfig.h"
#include "ShellFixture.h"

#include "Classes/shell/location/GeoLocationController.h"
#include "Classes/shell/location/LocationHooks.h"
#include "Classes/shell/location/QZLocationMgr.h"
#include "platform/foundation/NotificationCenter.h"

#include <QFile>

#include <optional>
#include <vector>

namespace {

// Reports what a test tells it to; counts starts and stops.
class FakePositionSource : public PositionSource
{
public:
    // Starting produces no fix by itself; a position arrives only when the test calls deliver, so
    // starts can be checked apart from fixes.
    void startUpdates() override
    {
        ++starts;
        updating = true;
    }
    void stopUpdates() override
    {
        ++stops;
        updating = false;
    }
    bool isUpdating() const override { return updating; }

    // Both helpers enter through the base class's reporting calls, so the code under test is
    // reached the way a real source would reach it.
    void deliver(const GeoPosition &position) { reportPosition(position); }
    void fail(const PositionError &error) { reportError(error); }

    int starts = 0;
    int stops = 0;
    bool updating = false;
};

// The chat services a test lists, and what the location service asked of them and the ads.
class RecordingLocationHooks : public LocationHooks
{
public:
    // The plain data of one listed service. The callback is left out because chatServices makes it
    // from the position in the list.
    struct Service
    {
        int serviceId;
        bool isDisabled;
        bool isReady;
    };

    QList<ChatServiceEntry> chatServices() const override
    {
        QList<ChatServiceEntry> entries;
        for (int i = 0; i < int(services.size()); ++i) {
            const Service &s = services[size_t(i)];
            // The index is captured by value because i moves on while the callback is kept. What
            // gets recorded is the position in the list, not the service id, so two services with
            // the same id stay distinguishable.
            entries.append({s.serviceId, s.isDisabled, s.isReady, [this, i] {
                                asked.push_back(i);
                            }});
        }
        return entries;
    }
    void updateAdLocation(const GeoPosition &position) override { adPositions.push_back(position); }

    // One enabled, ready service with id 0, so that one refresh adds exactly one entry to asked
    // and its size can be read as the number of refreshes.
    std::vector<Service> services{{0, false, true}};
    // Filled through the roster callbacks that the const listing hands out.
    mutable std::vector<int> asked;
    std::vector<GeoPosition> adPositions;
};

class LocationServiceTest : public ShellFixture
{
protected:
    // The hooks are in place before resetLocation creates the manager, and sharing is switched on
    // because without it neither roster nor ads would hear of a refresh.
    void SetUp() override
    {
        ShellFixture::SetUp();
        markLaunchedBefore();
        hooks = std::make_shared<RecordingLocationHooks>();
        LocationHooks::setShared(hooks);
        resetLocation();
        Settings::sharedInstance().setShareMyLocation(true);
    }

    // Undoes the process-wide state. The factory captures this fixture and would dangle if it
    // stayed installed, and a leftover log variable would reach into the next test.
    void TearDown() override
    {
        QZLocationMgr::resetSharedInstanceForTesting();
        GeoLocationController::resetSharedInstanceForTesting();
        GeoLocationController::setSourceFactoryForTesting({});
        LocationHooks::setShared(nullptr);
        qunsetenv(PositionSource::kNmeaLogVariable);
        ShellFixture::TearDown();
    }

    // A fresh controller over a fake source whose distances the test chooses.
    void resetLocation()
    {
        QZLocationMgr::resetSharedInstanceForTesting();
        GeoLocationController::resetSharedInstanceForTesting();
        // Installed before manager() is first called below, so that the controller is built over
        // the fake and source is set by the time this method returns.
        GeoLocationController::setSourceFactoryForTesting([this] {
            auto made = std::make_unique<FakePositionSource>();
            // Ownership goes to whoever called the factory; this raw pointer is valid until the
            // controller is reset.
            source = made.get();
            return made;
        });
        // Both points are ignored and nextDistance is read at the moment of the call, so a test
        // can change the distance between two fixes.
        manager().setDistanceFunction(
            [this](const GeoPosition &, const GeoPosition &) { return nextDistance; });
    }

    // Looked up on each use rather than stored, since a reset replaces the instance in the middle
    // of a test.
    static QZLocationMgr &manager() { return QZLocationMgr::sharedInstance(); }

    // Sets the distance first, because the manager asks for it while the fix is being delivered.
    // The longitude stays at 9.0; the latitude serves as a label that tells one fix from another.
    void deliver(double distance, double timestamp, double latitude = 45.0)
    {
        nextDistance = distance;
        source->deliver(GeoPosition::at(latitude, 9.0, timestamp));
    }

    FakePositionSource *source = nullptr;
    double nextDistance = 0.0;
    std::shared_ptr<RecordingLocationHooks> hooks;
};

// One fix: its claimed distance from the reference point, its time in seconds, and whether it
// should trigger a refresh.
struct Step
{
    double distance;
    double timestamp;
    bool refreshes;
};

// A setting without a value is left out of the server settings, which gives the defaults of 500 m
// and 300 s. That differs from text that is not a number, which counts as zero.
struct RefreshCase
{
    const char *name;
    std::optional<const char *> locationDistance;
    std::optional<const char *> locationTimer;
    std::vector<Step> steps;
};

} // namespace

TEST_F(LocationServiceTest, RefreshesOnlyWhenFartherAndLaterThanTheThresholds)
{
    // A refresh needs a distance strictly above the threshold and, once there has been a refresh,
    // strictly more than the interval since then. With the defaults, the fix at 120 s refreshes at
    // 600 m although only 120 s have passed, because none came before it; at 180 s only 60 s have
    // passed, so it does not; at 480 s it is 360 s, so it does.
    const RefreshCase cases[] = {
        {"the first fix only sets the reference", {}, {}, {{9999, 1000, false}}},
        {"a first fix never refreshes, even below a negative distance",
         "-1",
         "0",
         {{0, 1000, false}, {0, 1001, true}}},
        {"far, then too soon, then far and late enough",
         {},
         {},
         {{0, 0, false}, {600, 120, true}, {600, 180, false}, {600, 480, true}}},
        {"exactly the distance does not refresh", {}, {}, {{0, 0, false}, {500.0, 900, false}}},
        {"near but late does not refresh", {}, {}, {{0, 0, false}, {499, 10000, false}}},
        {"exactly the interval after a refresh does not refresh",
         {},
         {},
         {{0, 0, false}, {501, 10, true}, {501, 310, false}, {501, 310.5, true}}},
        {"a timer of 2 minutes",
         "100",
         "2",
         {{0, 0, false}, {150, 5, true}, {150, 120, false}, {150, 126, true}}},
        {"a non-numeric timer limits by distance only",
         "100",
         "abc",
         {{0, 0, false}, {150, 5, true}, {150, 6, true}, {90, 7, false}}},
        {"a non-numeric distance limits by time only",
         "abc",
         "1",
         {{0, 0, false}, {0.5, 1, true}, {0.5, 30, false}, {0.5, 62, true}}},
    };
    for (const RefreshCase &c : cases) {
        SCOPED_TRACE(c.name);
        QVariantMap initialized;
        if (c.locationDistance)
            initialized.insert(u"LocationDistance"_s, QString::fromLatin1(*c.locationDistance));
        if (c.locationTimer)
            initialized.insert(u"LocationTimer"_s, QString::fromLatin1(*c.locationTimer));
        Settings::sharedInstance().setInitializedSettings(initialized);
        // Comes after the settings are stored, so that the new manager starts with this case's
        // thresholds and without a reference point from the case before.
        resetLocation();
        hooks->asked.clear();
        hooks->adPositions.clear();

        // Zero is also what the manager reports as long as no refresh has happened.
        double lastRefresh = 0;
        double referenceLatitude = 0;
        int refreshes = 0;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE(i);
            const Step &step = c.steps[i];
            // A different latitude for each step, 40, 41, 42 and so on, so that the reference
            // point read back shows which fix it came from.
            const double latitude = 40.0 + double(i);
            deliver(step.distance, step.timestamp, latitude);
            // The first fix becomes the reference without counting as a refresh.
            if (i == 0)
                referenceLatitude = latitude;
            if (step.refreshes) {
                ++refreshes;
                lastRefresh = step.timestamp;
                referenceLatitude = latitude;
            }
            // The counts add up over the steps of a case, so a refresh too many at any step also
            // shows in the steps after it.
            EXPECT_EQ(int(hooks->asked.size()), refreshes);
            EXPECT_EQ(int(hooks->adPositions.size()), refreshes);
            EXPECT_DOUBLE_EQ(manager().lastRosterRefresh(), lastRefresh);
            // The reference point moves only with a refresh.
            EXPECT_DOUBLE_EQ(manager().lastLocationReported().latitude, referenceLatitude);
        }
    }
}

TEST_F(LocationServiceTest, ReadsTheThresholdsFromTheServerSettingsWhenTheyRefresh)
{
    EXPECT_DOUBLE_EQ(manager().refreshRosterDistance(), 500.0);
    EXPECT_DOUBLE_EQ(manager().refreshRosterInterval(), 300.0);

    // The distance is taken as it stands and the timer is in minutes, so "1.5" becomes 90 s. A
    // leading number is read and the rest ignored, as in " 12.5m"; text without a number gives 0,
    // and a negative timer passes through, "-1" as -60 s.
    const struct
    {
        const char *distance;
        const char *timer;
        double expectedDistance;
        double expectedInterval;
    } cases[] = {
        {"750", "2", 750.0, 120.0},
        {"abc", "xyz", 0.0, 0.0},
        {" 12.5m", "1.5", 12.5, 90.0},
        {"0", "-1", 0.0, -60.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.distance);
        Settings::sharedInstance().setInitializedSettings(
            {{u"LocationDistance"_s, QString::fromLatin1(c.distance)},
             {u"LocationTimer"_s, QString::fromLatin1(c.timer)}});
        // Posting is enough: the manager created by the checks above listens for this notification
        // and reads the settings again.
        NotificationCenter::defaultCenter().post(
            QZLocationMgr::kSettingsInitializerRefreshNotification);
        EXPECT_DOUBLE_EQ(manager().refreshRosterDistance(), c.expectedDistance);
        EXPECT_DOUBLE_EQ(manager().refreshRosterInterval(), c.expectedInterval);
    }

    // Missing settings bring back the defaults instead of leaving the last values of the loop in
    // force. This time the reload is called directly.
    Settings::sharedInstance().setInitializedSettings({});
    manager().refreshSettings();
    EXPECT_DOUBLE_EQ(manager().refreshRosterDistance(), 500.0);
    EXPECT_DOUBLE_EQ(manager().refreshRosterInterval(), 300.0);
}

TEST_F(LocationServiceTest, AsksOnlyTheFirstReadyEnabledBuiltInServiceForItsRoster)
{
    using S = RecordingLocationHooks::Service;
    // The expected values are positions in the list. In the second case position 0 has another id,
    // 1 is not ready and 2 is disabled, so 3 is asked and the equally fit 4 is left alone. In the
    // third, the service with id 1 is ready but still passed over because of its id.
    const struct
    {
        const char *name;
        std::vector<S> services;
        bool sharing;
        // Filled through the roster callbacks that the const listing hands out.
        mutable std::vector<int> asked;
    } cases[] = {
        {"no services", {}, true, {}},
        {"skips other ids, unready and disabled built-ins",
         {{3, false, true}, {0, false, false}, {0, true, true}, {0, false, true}, {0, false, true}},
         true,
         {3}},
        {"none ready", {{0, false, false}, {1, false, true}}, true, {}},
        {"not while the user does not share", {{0, false, true}}, false, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        hooks->services = c.services;
        hooks->asked.clear();
        Settings::sharedInstance().setShareMyLocation(c.sharing);
        // Called directly, so no fix and no threshold plays a part; sharing and the list of
        // services alone decide.
        manager().refreshRoster();
        EXPECT_EQ(hooks->asked, c.asked);
    }
}

TEST_F(LocationServiceTest, StoresEachFixWithSixDecimalsAndNotesThePermission)
{
    EXPECT_FALSE(manager().userAllowedLocation());
    // The seventh decimal is rounded, 45.1234567 to 45.123457, and a short value is padded with
    // zeros. The arrival of a fix is itself what marks the permission as given.
    source->deliver(GeoPosition::at(45.1234567, -9.5, 100));
    EXPECT_EQ(Settings::sharedInstance().currentLatitude(), u"45.123457"_s);
    EXPECT_EQ(Settings::sharedInstance().currentLongitude(), u"-9.500000"_s);
    EXPECT_TRUE(manager().userAllowedLocation());
    EXPECT_TRUE(manager().lastDescription().isNull());
}

TEST_F(LocationServiceTest, WithoutSharingStoresCoordinatesButNeitherRosterNorAdsHearThem)
{
    Settings::sharedInstance().setShareMyLocation(false);
    deliver(0, 0, 45.0);
    // 600 m and 400 s after the reference fix, so this one passes both thresholds.
    deliver(600, 400, 46.0);
    EXPECT_EQ(Settings::sharedInstance().currentLatitude(), u"46.000000"_s);
    // The rule itself still ran: the refresh is noted, but nothing left the device.
    EXPECT_DOUBLE_EQ(manager().lastRosterRefresh(), 400.0);
    EXPECT_TRUE(hooks->asked.empty());
    EXPECT_TRUE(hooks->adPositions.empty());

    Settings::sharedInstance().setShareMyLocation(true);
    // 400 s after the refresh noted above, so it passes again. The one suppressed earlier is not
    // made up for: a single position with latitude 47 arrives.
    deliver(600, 800, 47.0);
    EXPECT_EQ(hooks->asked.size(), 1u);
    ASSERT_EQ(hooks->adPositions.size(), 1u);
    EXPECT_DOUBLE_EQ(hooks->adPositions[0].latitude, 47.0);
    EXPECT_DOUBLE_EQ(hooks->adPositions[0].timestamp, 800.0);
}

TEST_F(LocationServiceTest, TrackingStartsAndStopsTheSourceAndStoppingForgetsTheCoordinates)
{
    manager().trackLocation(true);
    EXPECT_EQ(source->starts, 1);
    EXPECT_TRUE(source->updating);
    source->deliver(GeoPosition::at(45.5, 9.25, 10));
    EXPECT_FALSE(Settings::sharedInstance().currentLatitude().isNull());

    manager().trackLocation(false);
    EXPECT_EQ(source->stops, 1);
    EXPECT_FALSE(source->updating);
    EXPECT_TRUE(Settings::sharedInstance().currentLatitude().isNull());
    EXPECT_TRUE(Settings::sharedInstance().currentLongitude().isNull());
    // The stored entry is removed altogether, not kept with an empty value, so a later start finds
    // no old position.
    EXPECT_FALSE(
        UserDefaults::standardUserDefaults().objectForKey(u"current_latitude"_s).isValid());
}

namespace {

// A global, because a Qt message handler is a plain function pointer and cannot carry the fixture
// along.
int locationWarnings = 0;

// While installed it receives every Qt message of the process and prints none of them; only
// warnings with the matching prefix are counted.
void countLocationWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtWarningMsg && message.startsWith(u"Location error"_s))
        ++locationWarnings;
}

} // namespace

TEST_F(LocationServiceTest, DenialWithdrawsThePermissionKeepsTheCoordinatesAndIsLoggedOnce)
{
    manager().trackLocation(true);
    source->deliver(GeoPosition::at(45.5, 9.25, 10));
    ASSERT_TRUE(manager().userAllowedLocation());

    locationWarnings = 0;
    // Installed just around the two failures and put back before the checks, so that other
    // messages are neither counted nor swallowed.
    const QtMessageHandler previous = qInstallMessageHandler(countLocationWarnings);
    const PositionError denied{PositionSource::kErrorDomain, PositionSource::kErrorDenied,
                               u"Denied by the user"_s};
    source->fail(denied);
    // The same error again: the permission stays withdrawn, but no second warning is logged.
    source->fail(denied);
    qInstallMessageHandler(previous);

    EXPECT_FALSE(manager().userAllowedLocation());
    EXPECT_EQ(manager().lastError(), u"Denied by the user"_s);
    EXPECT_EQ(locationWarnings, 1);
    EXPECT_EQ(Settings::sharedInstance().currentLatitude(), u"45.500000"_s);
    // Updates go on: a later fix gives the permission back.
    EXPECT_TRUE(source->updating);
    source->deliver(GeoPosition::at(45.6, 9.25, 20));
    EXPECT_TRUE(manager().userAllowedLocation());
}

TEST_F(LocationServiceTest, OnlyTheDeniedCodeOfTheLocationDomainWithdrawsThePermission)
{
    const struct
    {
        QString domain;
        int code;
        bool allowedAfter;
    } cases[] = {
        {PositionSource::kErrorDomain, PositionSource::kErrorDenied, false},
        {PositionSource::kErrorDomain, PositionSource::kErrorLocationUnknown, true},
        {u"NSURLErrorDomain"_s, PositionSource::kErrorDenied, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.domain.toStdString() + " " + std::to_string(c.code));
        // Granted anew for each case, as the first one withdraws it and would hide the result of
        // the others.
        manager().setUserAllowedLocation(true);
        source->fail({c.domain, c.code, u"failure %1"_s.arg(c.code)});
        EXPECT_EQ(manager().userAllowedLocation(), c.allowedAfter);
        EXPECT_EQ(manager().lastError(), u"failure %1"_s.arg(c.code));
    }
}

// The sources this machine really offers, chosen by the environment.
class LocationSourceTest : public LocationServiceTest
{
protected:
    // Rebuilds the singletons over the default source and with the real distance function.
    // Environment and settings have to be set before this call, so that the new objects start with
    // them. The fake is gone with its controller, hence the null pointer.
    void useDefaultSource()
    {
        QZLocationMgr::resetSharedInstanceForTesting();
        GeoLocationController::resetSharedInstanceForTesting();
        GeoLocationController::setSourceFactoryForTesting({});
        source = nullptr;
    }
};

TEST_F(LocationSourceTest, AMissingNmeaLogTakesTheDeniedPath)
{
    qputenv(PositionSource::kNmeaLogVariable, tempPath(u"missing.nmea"_s).toLocal8Bit());
    useDefaultSource();
    // Planted by hand, since no fix will arrive, to show that a denial leaves stored coordinates
    // alone.
    Settings::sharedInstance().setCurrentLatitude(u"1.000000"_s);
    manager().setUserAllowedLocation(true);
    // The failure is reported before this call returns, so the checks below need no waiting.
    manager().trackLocation(true);
    EXPECT_FALSE(manager().userAllowedLocation());
    EXPECT_FALSE(manager().lastError().isEmpty());
    EXPECT_EQ(Settings::sharedInstance().currentLatitude(), u"1.000000"_s);
    manager().trackLocation(false);
}

TEST_F(LocationSourceTest, AWalkReplayedFromAnNmeaLogRefreshesTheRosterAlongTheWay)
{
    qputenv(PositionSource::kNmeaLogVariable,
            QString::fromUtf8(KOLVO_RESOURCES_DIR "/location/walk.nmea").toLocal8Bit());
    // Refresh on every fix more than the default 500 m from the last.
    Settings::sharedInstance().setInitializedSettings({{u"LocationTimer"_s, u"0"_s}});
    useDefaultSource();
    manager().trackLocation(true);

    // Six fixes about 600 m apart, one second apart: every fix after the first refreshes.
    ASSERT_TRUE(waitUntil([&] { return hooks->asked.size() == 5; }, 20000));
    EXPECT_EQ(Settings::sharedInstance().currentLatitude(), u"45.491200"_s);
    EXPECT_EQ(Settings::sharedInstance().currentLongitude(), u"9.190000"_s);
    EXPECT_TRUE(manager().userAllowedLocation());
    // The sixth fix, five seconds after the first at 12:00:00 UTC, in seconds since the epoch.
    const double lastFix =
        QDateTime(QDate(2026, 1, 17), QTime(12, 0, 5), Qt::UTC).toMSecsSinceEpoch() / 1000.0;
    EXPECT_DOUBLE_EQ(manager().lastRosterRefresh(), lastFix);
    ASSERT_EQ(hooks->adPositions.size(), 5u);
    EXPECT_NEAR(hooks->adPositions.back().latitude, 45.4912, 1e-9);
    manager().trackLocation(false);
}

TEST_F(LocationSourceTest, GarbledLinesInAnNmeaLogAreSkipped)
{
    const QString path = tempPath(u"garbled.nmea"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // NMEA writes degrees and minutes together: 4527.8520 is 45 + 27.8520 / 60 = 45.4642, and
    // 4528.1760 is 45.4696. The two latitudes differ so that the stored one tells which line got
    // through.
    file.write("not nmea at all\r\n$GPRMC,garbage*00\r\n\x01\x02\xff\xfe\r\n"
               "$GPRMC,120000.00,A,4527.8520,N,00911.4000,E,1.0,0.0,170126,,,A*5A\r\n"
               "$GPRMC,120001.00,A,4528.1760,N,00911.4000,E,1.0,0.0,170126,,,A*58\r\n");
    // Closed before the source is created, so that the whole text is on disk when it is read.
    file.close();
    qputenv(PositionSource::kNmeaLogVariable, path.toLocal8Bit());
    useDefaultSource();
    manager().trackLocation(true);

    // The line with a wrong checksum is dropped; the valid one after it arrives.
    ASSERT_TRUE(
        waitUntil([] { return !Settings::sharedInstance().currentLatitude().isNull(); }, 20000));
    EXPECT_EQ(Settings::sharedInstance().currentLatitude(), u"45.469600"_s);
    manager().trackLocation(false);
}
