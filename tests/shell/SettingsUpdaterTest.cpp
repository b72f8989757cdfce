/*
 * Runs the settings upload against a fake service and checks it both ways: the form fields that go
 * out for a given state of Settings, and what the reply then changes there. Most tests arrange the
 * shared Settings, call runUpload, and read the recorded request back with lastFields. Settings
 * keeps its values between uploads of one test, and several tests build on that, so the order of
 * their steps matters. Badge numbers and alerts are read after drainEvents, while the sent fields
 * and the stored settings are read straight after the upload.
 */
#include "Classes/shell/sync/SettingsUpdater.h"
#include "Classes/shell/analytics/InAppTrackingController.h"
#include "Classes/shell/sync/UserDataText.h"
#include "UserDataServiceFixture.h"

#include "platform/services/AnalyticsClient.h"

#include <QScopeGuard>

#include <functional>

namespace {
// A literal: the class constant may not be made yet when this one is.
const QString kSettingsUpdaterMethod = u"update_settings"_s;
// Form A with nothing stored.
const QString kEmptyFormA = u"{'Birthdate':'', 'Gender':'', 'FirstName':'', 'LastName':'', "
                            "'Country':'', 'Zipcode':'', 'GeoTermsAcceptDate':'',  "
                            "'IsGeoServiceEnabled':'0'}"_s;
} // namespace

class SettingsUpdaterTest : public UserDataServiceFixture
{
protected:
    // Installs the reply first, since main() is called directly here, not through the queue, and
    // the request needs its answer ready. The default reply echoes the sound "ding", so an upload
    // without arguments also stores that as the confirmed sound. A test that needs another kind of
    // answer calls replyWithBody and main() itself, because this method would replace its reply.
    std::shared_ptr<SettingsUpdater> runUpload(const QByteArray &replyInner = "<sound>ding</sound>",
                                               bool exiting = false, bool backgrounding = false)
    {
        reply(kSettingsUpdaterMethod, replyInner);
        auto updater = SettingsUpdater::settingsUpdaterWithDb(nullptr);
        updater->setApplicationExiting(exiting);
        updater->setApplicationBackgrounding(backgrounding);
        updater->main();
        return updater;
    }
};

// One upload and the exact fields it must send. The cases form a sequence, not a set of
// independent rows: each starts from the Settings that the one before it left behind.
struct UploadCase
{
    const char *name;
    // Sets just what differs from the preceding case, so inserting, removing or moving a case
    // changes what the later ones send.
    std::function<void(Settings &)> arrange;
    bool exiting;
    bool backgrounding;
    // Compared as a whole map, so a field sent without need fails the case just as a missing one
    // does.
    QMap<QString, QString> expected; // without "user_data"
};

TEST_F(SettingsUpdaterTest, ParametersFollowTheStoredSettings)
{
    // The confirmed sound of the first case. From the second case on, the pending "chime" goes out
    // in its place.
    Settings::sharedInstance().setSoundFile(u"ding"_s);
    const QList<UploadCase> cases = {
        {"present, nothing pending",
         [](Settings &s) {
             s.setPlaySounds(true);
             s.setPreviewMode(false);
         },
         false,
         false,
         {{u"unread_message_count"_s, u"0"_s},
          {u"sound"_s, u"ding"_s},
          {u"is_away"_s, u"0"_s},
          {u"play_sounds"_s, u"1"_s},
          {u"preview_mode"_s, u"0"_s}}},
        {"pending values go instead of the confirmed ones",
         [](Settings &s) {
             // For sound, signature and email both a confirmed and a pending value exist now, and
             // the pending one is expected in the request: "chime" over "ding", "new sig" over
             // "old sig".
             s.setPlaySounds(false);
             s.setPreviewMode(true);
             s.setPendingSoundFile(u"chime"_s);
             s.setSignature(u"old sig"_s);
             s.setPendingSignature(u"new sig"_s);
             s.setEmail(u"old@example.com"_s);
             s.setPendingEmail(u"new@example.com"_s);
             // The unit has no pending value here; it goes out as stored.
             s.setDistanceUnitOfMeasure(u"km"_s);
         },
         false,
         false,
         {{u"unread_message_count"_s, u"0"_s},
          {u"sound"_s, u"chime"_s},
          {u"signature"_s, u"new sig"_s},
          {u"email_address"_s, u"new@example.com"_s},
          {u"preferred_unit"_s, u"km"_s},
          {u"is_away"_s, u"0"_s},
          {u"play_sounds"_s, u"0"_s},
          {u"preview_mode"_s, u"1"_s}}},
        {"away with a changed duration",
         [](Settings &s) {
             s.setAway(true);
             s.setAwayDuration(u"120"_s);
             // This flag, not the stored duration, decides whether away_duration is sent. The next
             // case clears the flag, leaves "120" stored, and expects the field to be gone.
             s.setAwayDurationChanged(true);
             s.setAwayMessageText(u"Out"_s);
             s.setAwayMessageKey(u"busy"_s);
         },
         false,
         false,
         {{u"unread_message_count"_s, u"0"_s},
          {u"sound"_s, u"chime"_s},
          {u"signature"_s, u"new sig"_s},
          {u"email_address"_s, u"new@example.com"_s},
          {u"preferred_unit"_s, u"km"_s},
          {u"is_away"_s, u"1"_s},
          {u"away_duration"_s, u"120"_s},
          {u"away_message"_s, u"Out"_s},
          {u"away_message_key"_s, u"busy"_s},
          {u"play_sounds"_s, u"0"_s},
          {u"preview_mode"_s, u"1"_s}}},
        {"away, duration unchanged; exiting",
         [](Settings &s) {
             // Away is still true from the preceding case, so is_away stays "1" while the duration
             // is left out.
             s.setAwayDurationChanged(false);
             // A null text or key leaves its field out of the request altogether; it does not go
             // out as an empty value.
             s.setAwayMessageText(QString());
             s.setAwayMessageKey(QString());
         },
         true,
         false,
         {{u"unread_message_count"_s, u"0"_s},
          {u"sound"_s, u"chime"_s},
          {u"signature"_s, u"new sig"_s},
          {u"email_address"_s, u"new@example.com"_s},
          {u"preferred_unit"_s, u"km"_s},
          {u"is_away"_s, u"1"_s},
          {u"play_sounds"_s, u"0"_s},
          {u"client_exiting"_s, u"1"_s},
          {u"preview_mode"_s, u"1"_s}}},
        {"backgrounding sends no preview mode",
         [](Settings &s) { s.setAway(false); },
         false,
         true,
         {{u"unread_message_count"_s, u"0"_s},
          {u"sound"_s, u"chime"_s},
          {u"signature"_s, u"new sig"_s},
          {u"email_address"_s, u"new@example.com"_s},
          {u"preferred_unit"_s, u"km"_s},
          {u"is_away"_s, u"0"_s},
          {u"play_sounds"_s, u"0"_s}}},
    };
    // Runs in list order on the one shared Settings; the trace names the case when an expectation
    // fails.
    for (const UploadCase &c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange(Settings::sharedInstance());
        // An empty reply confirms nothing, so the pending values stay for the next case.
        runUpload("", c.exiting, c.backgrounding);
        // A copy, so that user_data can be taken out before the comparison. Its content has tests
        // of its own further down; here it just has to be present.
        QMap<QString, QString> sent = lastFields(kSettingsUpdaterMethod);
        EXPECT_TRUE(sent.contains(u"user_data"_s));
        sent.remove(u"user_data"_s);
        EXPECT_EQ(sent, c.expected);
    }
}

TEST_F(SettingsUpdaterTest, UnreadCountGoesOutAndOnTheBadge)
{
    // The count is the sum over the threads, 2 + 5 + 0 = 7, not the number of threads with
    // something unread, which would be 2.
    exec(u"INSERT INTO threads (unread_message_count) VALUES (2), (5), (0)"_s);
    runUpload();
    EXPECT_EQ(lastFields(kSettingsUpdaterMethod).value(u"unread_message_count"_s), u"7"_s);
    // Lets posted events run, so that a badge change waiting in the event loop is applied before
    // it is read.
    drainEvents();
    EXPECT_EQ(Application::sharedInstance().applicationIconBadgeNumber(), 7);
}

TEST_F(SettingsUpdaterTest, CountOnTheCallersConnectionSetsTheBadgeAtOnce)
{
    exec(u"INSERT INTO threads (unread_message_count) VALUES (3), (4)"_s);
    // Declared before the updater and so destroyed after it: the borrowed handle stays open for as
    // long as the updater can use it.
    SqliteConnection connection = SqliteConnection::open();
    auto updater = SettingsUpdater::settingsUpdaterWithDb(connection.handle());
    EXPECT_EQ(updater->unreadMessageCount(), 7);
    drainEvents();
    EXPECT_EQ(Application::sharedInstance().applicationIconBadgeNumber(), 7);
    exec(u"DELETE FROM threads"_s);
    // An empty table is a real count of 0 and replaces the earlier 7. The next test covers the
    // other case, a count that cannot be read, where the earlier number stays.
    EXPECT_EQ(updater->getUnreadMessageCountWithDb(nullptr), 0);
}

TEST_F(SettingsUpdaterTest, AnUnreadableCountKeepsTheLastOneOnTheBadgeAndInTheUpload)
{
    exec(u"INSERT INTO threads (unread_message_count) VALUES (3), (4)"_s);
    // A first readable count, 3 + 4 = 7, gives the updater a last known number to fall back on.
    runUpload();
    ASSERT_EQ(lastFields(kSettingsUpdaterMethod).value(u"unread_message_count"_s), u"7"_s);
    drainEvents();
    ASSERT_EQ(Application::sharedInstance().applicationIconBadgeNumber(), 7);

    // The sum cannot be read: an unknown count is not "nothing unread".
    exec(u"ALTER TABLE threads RENAME COLUMN unread_message_count TO unread_before"_s);
    // Asked of a new updater, so the remembered 7 has to outlive the object that counted it.
    EXPECT_EQ(SettingsUpdater::settingsUpdaterWithDb(nullptr)->getUnreadMessageCountWithDb(nullptr),
              7);
    runUpload();
    EXPECT_EQ(lastFields(kSettingsUpdaterMethod).value(u"unread_message_count"_s), u"7"_s);
    drainEvents();
    EXPECT_EQ(Application::sharedInstance().applicationIconBadgeNumber(), 7);
}

TEST_F(SettingsUpdaterTest, WithoutPushTokenOrNumberNothingIsSentButTheBadgeIsSet)
{
    exec(u"INSERT INTO threads (unread_message_count) VALUES (4)"_s);
    // Each round takes away one of the two parameters. Both are set again first, so the second
    // round lacks the number alone and not the token as well.
    for (const QString &missing :
         {Settings::kPushNotificationTokenKey, Settings::kTeravoxPhoneNumberKey}) {
        SCOPED_TRACE(missing.toStdString());
        ApiRequest::setDefaultParameter(Settings::kPushNotificationTokenKey, u"push-token"_s);
        ApiRequest::setDefaultParameter(Settings::kTeravoxPhoneNumberKey, u"+15550001111"_s);
        ApiRequest::removeDefaultParameter(missing);
        // Back to 0, so that the 4 expected below must come from this round and cannot be left
        // over from the previous one.
        Application::sharedInstance().setApplicationIconBadgeNumber(0);
        runUpload();
        drainEvents();
        // The number of requests over both rounds so far, so neither may have sent one.
        EXPECT_EQ(sentCount(kSettingsUpdaterMethod), 0);
        EXPECT_EQ(Application::sharedInstance().applicationIconBadgeNumber(), 4);
    }
}

TEST_F(SettingsUpdaterTest, ReplyConfirmsPendingValuesThatItEchoes)
{
    Settings &s = Settings::sharedInstance();
    // The pending values differ from the echoes below in letter case alone. They must still count
    // as confirmed, and the server's spelling is the one stored: "Chime" is answered with "chime",
    // which becomes the sound file.
    s.setPendingSoundFile(u"Chime"_s);
    s.setPendingSignature(u"Cheers"_s);
    s.setPendingEmail(u"Me@Example.com"_s);
    runUpload("<sound>chime</sound><signature>cheers</signature>"
              "<email_address>me@example.com</email_address><away_until>2026-12-18</away_until>");
    EXPECT_EQ(s.soundFile(), u"chime"_s);
    EXPECT_EQ(s.pendingSoundFile(), QString());
    EXPECT_EQ(s.signature(), u"cheers"_s);
    EXPECT_EQ(s.pendingSignature(), QString());
    EXPECT_EQ(s.email(), u"me@example.com"_s);
    EXPECT_EQ(s.pendingEmail(), QString());
    // The end of the away time comes from the server and is stored as it arrives, with no pending
    // value to match.
    EXPECT_EQ(s.awayUntil(), u"2026-12-18"_s);
}

TEST_F(SettingsUpdaterTest, DifferentEchoBecomesConfirmedButPendingGoesAgain)
{
    Settings &s = Settings::sharedInstance();
    s.setPendingSoundFile(u"chime"_s);
    // "bell" does not match the pending "chime". The server's value becomes the confirmed one, but
    // the user's choice stays pending.
    runUpload("<sound>bell</sound>");
    EXPECT_EQ(s.soundFile(), u"bell"_s);
    EXPECT_EQ(s.pendingSoundFile(), u"chime"_s);
    // The second upload shows the effect: it sends "chime" again, although "bell" is now the
    // confirmed sound.
    runUpload("<sound>bell</sound>");
    EXPECT_EQ(lastFields(kSettingsUpdaterMethod).value(u"sound"_s), u"chime"_s);
}

TEST_F(SettingsUpdaterTest, SignatureElementEmptyClearsAbsentKeeps)
{
    Settings &s = Settings::sharedInstance();
    s.setSignature(u"Sig"_s);
    s.setPendingSignature(u"New"_s);
    // A reply that does not mention the signature says nothing about it, so the confirmed and the
    // pending text both stay.
    runUpload("<sound>ding</sound>");
    EXPECT_EQ(s.signature(), u"Sig"_s);
    EXPECT_EQ(s.pendingSignature(), u"New"_s);
    // An empty element is an answer. It clears the confirmed signature and drops the pending "New"
    // too, unlike a differing sound, which leaves the pending one in place.
    runUpload("<sound>ding</sound><signature/>");
    EXPECT_EQ(s.signature(), QString());
    EXPECT_EQ(s.pendingSignature(), QString());
}

TEST_F(SettingsUpdaterTest, EmailExistsDropsThePendingAddressAndShowsTheError)
{
    Settings &s = Settings::sharedInstance();
    s.setEmail(u"kept@example.com"_s);
    s.setPendingEmail(u"taken@example.com"_s);
    // This error id settles the pending address: it is dropped, so the next upload does not ask
    // for the taken address again, and the confirmed one is untouched.
    runUpload("<error><id>EMAIL_EXISTS</id><message>Address in use</message></error>");
    EXPECT_EQ(s.pendingEmail(), QString());
    EXPECT_EQ(s.email(), u"kept@example.com"_s);
    drainEvents();
    EXPECT_EQ(visibleAlertMessage(), u"Address in use"_s);
}

// The re-acceptance and the duration change stay reported until a reply confirms the upload.
TEST_F(SettingsUpdaterTest, FlagsClearOnlyOnAConfirmingReply)
{
    Settings &s = Settings::sharedInstance();
    s.setSoundFile(u"ding"_s);
    // Away with a stored duration, so that away_duration goes out whenever its flag is set.
    s.setAway(true);
    s.setAwayDuration(u"60"_s);
    // Run before each outcome, so that every round starts with both flags set, whatever the round
    // before did to them.
    const auto arm = [&s] {
        s.setPendingTAndCReaccepted(true);
        s.setAwayDurationChanged(true);
    };
    // Ends at the opening quote of the acceptance date, so the comparison holds whatever date
    // follows. The form with nothing pending has GeoTermsAcceptDate at this place instead.
    const QString formBStart = u"{'Birthdate':'', 'Gender':'', 'FirstName':'', 'LastName':'', "
                               "'Country':'', 'Zipcode':'', 'TermsAndConditionsAcceptDate':'"_s;

    // One way an upload can end. The flags may be cleared just where `confirms` is true; every
    // other ending must leave both set for the next attempt.
    struct Outcome
    {
        const char *name;
        std::function<void()> run;
        bool confirms;
    };
    const QList<Outcome> outcomes = {
        {"error reply", [this] { runUpload("<error><id>busy</id><message>m</message></error>"); },
         false},
        {"body that is not XML",
         [this] {
             // Calls main() directly, since runUpload would put its own reply over this one.
             replyWithBody(kSettingsUpdaterMethod, "not xml at all");
             SettingsUpdater::settingsUpdaterWithDb(nullptr)->main();
         },
         false},
        {"server error status",
         [this] {
             replyWithBody(kSettingsUpdaterMethod, "oops", 500);
             SettingsUpdater::settingsUpdaterWithDb(nullptr)->main();
         },
         false},
        {"transport failure",
         [this] {
             Settings &settings = Settings::sharedInstance();
             // Nothing listens on port 1.
             settings.setDefaultServer(u"127.0.0.1:1"_s);
             SettingsUpdater::settingsUpdaterWithDb(nullptr)->main();
             // Points back at the fake service. The confirming outcome after this one and the
             // final upload both need it.
             settings.setDefaultServer(QStringLiteral("127.0.0.1:%1").arg(service.port()));
         },
         false},
        {"confirming reply", [this] { runUpload("<sound>ding</sound>"); }, true},
    };
    for (const Outcome &o : outcomes) {
        SCOPED_TRACE(o.name);
        arm();
        // Tells whether this round reached the service. After the transport failure lastFields
        // would still return the request of an earlier round, so the field checks below are
        // skipped when the count has not grown.
        const int before = sentCount(kSettingsUpdaterMethod);
        o.run();
        EXPECT_EQ(s.pendingTAndCReaccepted(), !o.confirms);
        EXPECT_EQ(s.awayDurationChanged(), !o.confirms);
        if (sentCount(kSettingsUpdaterMethod) > before) {
            EXPECT_TRUE(
                lastFields(kSettingsUpdaterMethod).value(u"user_data"_s).startsWith(formBStart));
            EXPECT_EQ(lastFields(kSettingsUpdaterMethod).value(u"away_duration"_s), u"60"_s);
        }
    }
    // Confirmed: the next upload is back to form A without the duration.
    runUpload();
    EXPECT_EQ(lastFields(kSettingsUpdaterMethod).value(u"user_data"_s), kEmptyFormA);
    // Away is still on and "60" is still stored; the cleared flag alone keeps the duration out.
    EXPECT_FALSE(lastFields(kSettingsUpdaterMethod).contains(u"away_duration"_s));
}

TEST_F(SettingsUpdaterTest, RequestIsSignedAndQueueHoldsTwo)
{
    // From here on the service checks signatures, and signatureFailures must stay empty after the
    // upload.
    service.requireApiSignature(Configuration::apiSigningKey());
    runUpload();
    EXPECT_EQ(sentCount(kSettingsUpdaterMethod), 1);
    EXPECT_TRUE(service.signatureFailures().isEmpty());
    // A request that gets no answer stays unfinished, so an operation that has started cannot make
    // room in the queue before the third one is offered.
    FakeService::Reply never;
    never.neverAnswer = true;
    service.setReply(pathOf(kSettingsUpdaterMethod), never);
    // Starts the count from an empty queue, so that exactly the two updaters added next fill it
    // and the third is refused.
    NetworkOperation::resetQueueForTesting();
    EXPECT_TRUE(SettingsUpdater::settingsUpdaterWithDb(nullptr)->addToQueue());
    EXPECT_TRUE(SettingsUpdater::settingsUpdaterWithDb(nullptr)->addToQueue());
    EXPECT_FALSE(SettingsUpdater::settingsUpdaterWithDb(nullptr)->addToQueue());
    // Clears away the two unanswered operations, so that later tests do not find a full queue.
    NetworkOperation::resetQueueForTesting();
}

namespace {
// Counts the uploads of usage events and ignores sessions and tagged events, which this test does
// not look at.
class UploadCountingClient : public AnalyticsClient
{
public:
    // Atomic, so that the count stays right even if the upload is called on another thread than
    // the one reading it.
    std::atomic<int> uploads = 0;
    void startSession(const QString &) override {}
    void tagEvent(const QString &) override {}
    void tagEvent(const QString &, const Attributes &) override {}
    bool upload() override
    {
        ++uploads;
        return true;
    }
};
} // namespace

TEST_F(SettingsUpdaterTest, UsageEventsGoUpWithEachUploadWhileTrackingIsOn)
{
    // The test keeps its own reference, so the count can be read whatever the controller does with
    // the client.
    auto client = std::make_shared<UploadCountingClient>();
    InAppTrackingController::resetSharedInstanceForTesting();
    // The controller is shared by the whole process. The guard resets it on every way out, so this
    // client does not stay in use for later tests.
    const auto restore =
        qScopeGuard([] { InAppTrackingController::resetSharedInstanceForTesting(); });
    InAppTrackingController::sharedInstance().setClientForTesting(client);

    Settings::sharedInstance().setEnableInAppTracking(false);
    runUpload();
    EXPECT_EQ(client->uploads.load(), 0);
    Settings::sharedInstance().setEnableInAppTracking(true);
    runUpload();
    EXPECT_EQ(client->uploads.load(), 1);
    // Both uploads sent the settings, so the tracking switch holds back the usage events and not
    // the upload itself.
    EXPECT_EQ(sentCount(kSettingsUpdaterMethod), 2);

    // An unpaired device sends no settings, and no usage events either.
    ApiRequest::removeDefaultParameter(Settings::kPushNotificationTokenKey);
    runUpload();
    EXPECT_EQ(client->uploads.load(), 1);
}

// A signature the user cleared is pending as an empty text: it goes out empty (not the old one),
// and the server's empty echo confirms it, so the old signature ends on both sides.
TEST_F(SettingsUpdaterTest, AClearedSignatureGoesOutEmptyAndItsEchoConfirmsIt)
{
    Settings &s = Settings::sharedInstance();
    s.setSignature(u"Old"_s);
    // Empty but not null. hasPendingSignature tells the two apart: a null text would mean that
    // nothing is pending, and the old signature would be sent.
    s.setPendingSignature(u""_s);
    ASSERT_TRUE(s.hasPendingSignature());
    runUpload("<signature></signature>");
    const auto fields = lastFields(kSettingsUpdaterMethod);
    // Checked before the value, because value() returns a null text for a missing field too, and
    // QString compares null and empty as equal.
    ASSERT_TRUE(fields.contains(u"signature"_s));
    EXPECT_EQ(fields.value(u"signature"_s), QString());
    EXPECT_EQ(s.signature(), QString());
    EXPECT_FALSE(s.hasPendingSignature());
}
