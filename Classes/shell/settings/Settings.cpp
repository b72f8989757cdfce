/*
 * Keeps the client's settings in the user defaults behind typed getters and setters, many of them
 * generated by two macros. Stored values are read afresh on each call. Some setters also hand the
 * value to ApiRequest or post a notification, so writing the defaults directly would leave those
 * behind. The constructor watches the network, then writes first-run values, then migrates old
 * ones. Outside the defaults are the encoded push token, held in memory, the session key, held in
 * a file, and the database's version and creation time, read from its row and cached until
 * forgetDatabaseInfo().
 */
#include "Settings.h"

#include "Classes/shell/network/ApiRequest.h"
#include "Classes/shell/store/Database.h"
#include "Classes/shell/store/SettingsStore.h"
#include "Classes/shell/store/SqliteConnection.h"
#include "Classes/shell/text/Countries.h"
#include "Classes/shell/text/KolvoAdditions.h"
#include "Configuration.h"
#include "SettingsOperationHooks.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Localizer.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/SecretFile.h"

#include <QDebug>
#include <QDir>
#include <QFile>

#include <functional>
#include <optional>

// The phone number and auth token keys serve both as keys of the defaults and as names of request
// parameters. Renaming one would lose the stored value and change what the requests carry.
const QString Settings::kTeravoxPhoneNumberKey = QStringLiteral("teravox_phone_number");
const QString Settings::kTeravoxAuthTokenKey = QStringLiteral("auth_token");
const QString Settings::kPushNotificationTokenKey = QStringLiteral("push_notification_token");
const QString Settings::kSkinChangedNotification = QStringLiteral("skin_changed_notification");

namespace {

// The build number shown beside the version on the settings page.
const QString kBuildNumber = QStringLiteral("6387");
const QString kSettingsBundlePhoneNumberKey = QStringLiteral("settings_bundle_phonenumber");

// Guards the making and the reset of the shared object, not the calls made on it.
std::mutex settingsMutex;
std::unique_ptr<Settings> sharedSettings;
QString key(const char *name)
{
    return QString::fromLatin1(name);
}

// The single database_info row, or nothing when the file is missing or unreadable (logged). A
// missing file is never opened, which would create an empty one.
std::optional<SettingsStore::DatabaseInfo> readDatabaseInfo()
{
    if (!QFile::exists(Database::sharedInstance().databasePath()))
        return std::nullopt;
    SqliteConnection connection = SqliteConnection::open();
    if (!connection.isOpen()) {
        qWarning() << "Settings: cannot read database_info:" << connection.lastError();
        return std::nullopt;
    }
    const auto info = SettingsStore(connection.handle()).databaseInfo();
    if (!info) {
        qWarning() << "Settings: cannot read database_info:" << info.error().message;
        return std::nullopt;
    }
    return *info;
}

// Writes into the database_info row of an existing file; false (logged) when nothing was stored.
bool writeDatabaseInfo(const std::function<StoreResult<>(SettingsStore &)> &write)
{
    // A missing file ends the write quietly, before an open could create an empty one.
    if (!QFile::exists(Database::sharedInstance().databasePath()))
        return false;
    SqliteConnection connection = SqliteConnection::open();
    SettingsStore store(connection.handle());
    // The callback runs only on an open connection. Otherwise an open error takes the place of its
    // result, so that both kinds of failure end in the same log line and the same answer.
    const StoreResult<> stored =
        connection.isOpen() ? write(store) : StoreResult<>(StoreError::couldNotOpen(connection));
    if (!stored)
        qWarning() << "Settings: cannot write database_info:" << stored.error().message;
    return stored.ok();
}

} // namespace

// Plain accessors: a getter reads the key afresh, a setter stores the value (a null text
// removes the key).
#define TEXT_SETTING(getter, setter, name)                                                         \
    QString Settings::getter() const                                                               \
    {                                                                                              \
        return text(name);                                                                         \
    }                                                                                              \
    void Settings::setter(const QString &value)                                                    \
    {                                                                                              \
        setText(name, value);                                                                      \
    }

// The same pair for a bool. No default is built in: a flag that must read as true before it is
// ever stored needs a getter of its own, as previewMode() has.
#define FLAG_SETTING(getter, setter, name)                                                         \
    bool Settings::getter() const                                                                  \
    {                                                                                              \
        return flag(name);                                                                         \
    }                                                                                              \
    void Settings::setter(bool value)                                                              \
    {                                                                                              \
        setFlag(name, value);                                                                      \
    }

Settings &Settings::sharedInstance()
{
    std::lock_guard lock(settingsMutex);
    // The lock covers both the test and the making, so two threads asking at once get the same
    // object. The constructor runs with the lock held, and std::mutex is not recursive, so nothing
    // it calls on this thread may ask for sharedInstance().
    if (!sharedSettings)
        sharedSettings.reset(new Settings);
    return *sharedSettings;
}

void Settings::resetSharedInstanceForTesting()
{
    std::lock_guard lock(settingsMutex);
    // References handed out earlier dangle from here on. The next sharedInstance() runs the
    // constructor again on whatever the defaults then hold.
    sharedSettings.reset();
}

Settings::Settings()
{
    m_reachability = Reachability::reachabilityWithHostName(Configuration::reachabilityHost());
    // Registered before the notifier starts, so that its first report is not missed.
    NotificationCenter::defaultCenter().addObserver(
        this, Reachability::kReachabilityChangedNotification,
        [this](const Notification &) { reachabilityChanged(); }, m_reachability.get());
    m_reachability->startNotifier();

    // The constructor reads the run count but does not raise it. Until setRunCount() stores
    // another number, each start writes these values again; after that the user's own choices are
    // left alone.
    if (runCount() == 0)
        applyFirstRunValues();
    migrateStoredValues();
    // Written at every start, so a stored false does not outlast a relaunch.
    setUseSsl(true);
}

Settings::~Settings()
{
    // The observer goes first, because its lambda uses this object and must not be called during
    // the teardown.
    NotificationCenter::defaultCenter().removeObserver(this);
    m_reachability->stopNotifier();
}

void Settings::applyFirstRunValues()
{
    setSignature(Localizer::localizedString(QStringLiteral("default_signature")));
    setPlaySounds(true);
    setVibrate(true);
    setShowEmoticons(true);
    setAway(false);
    setShareMyLocation(false);
    setPreviewMode(true);
    setShowPicturesInHeaderView(true);
    // These limits differ from the ones the getters fall back to: a first run stores 160
    // characters and 10 destinations, whereas a stored zero later reads as 200 and 20.
    setMaxMessageLength(160);
    setMaxDestinations(10);
    setEnableInAppTracking(true);
    setHeaderInterstitials({QStringLiteral("header-1"), QStringLiteral("header-2")});
    setFeatureInterstitials({QStringLiteral("feature-1")});
}

void Settings::migrateStoredValues()
{
    // Rebuilt at every start so that it follows an update of the client: a version V is stored as
    // "V (6387)".
    defaults().setString(QStringLiteral("settings_bundle_version"),
                         QStringLiteral("%1 (%2)").arg(clientVersion(), kBuildNumber));
    // Brings the formatted copy into line with the stored number; an empty number leaves the
    // earlier copy as it is.
    const QString number = teravoxPhoneNumber();
    if (!number.isEmpty())
        defaults().setString(kSettingsBundlePhoneNumberKey,
                             KolvoAdditions::stringAsPhoneNumber(number));

    // Signatures of the retired product advertise a domain that no longer exists.
    const QString stored = signature();
    // All three conditions must hold: a signature is present, the client's name is exactly
    // "Zarnik", and the retired word occurs in the text in whatever case. A signature without that
    // word is left alone.
    if (!stored.isNull() && clientName() == u"Zarnik" &&
        stored.toLower().contains(Configuration::retiredDomainWord().toLower())) {
        setSignature(Localizer::localizedString(QStringLiteral("default_signature")));
        // The null text removes the key, so hasPendingSignature() answers false afterwards and the
        // old text is no longer waiting.
        setPendingSignature(QString());
    }

    // Older versions stored the country's full English name.
    const QString storedCountry = country();
    // Two-letter codes pass untouched, which lets this step run at every start: "Canada", with 6
    // letters, is looked up, while "CA" is not.
    if (storedCountry.size() > 2)
        setCountry(Countries::countryCodeForUSName(storedCountry));
}

void Settings::reachabilityChanged()
{
    // The status is read from the monitor itself, since the notification's content is ignored. A
    // report of no connection queues nothing.
    const auto status = m_reachability->currentReachabilityStatus();
    if (status == Reachability::ReachableViaWiFi || status == Reachability::ReachableViaWWAN) {
        // Fetched once, so both calls below use the same object. Without hooks, nothing is queued.
        const auto hooks = SettingsOperationHooks::shared();
        // This applies to the first report too: overdue settings are fetched as soon as a
        // connection is known, whereas the message work below waits for a later report.
        if (needInitializeSettingsRequest() && hooks)
            hooks->queueSettingsInitializer();
        // The status at start is not a return of the network: the launch queues its own work.
        if (m_initialNetworkStatusDetermined && hooks)
            hooks->queueMessageOperations();
    }
    // Set after the test above, and also when the first report says there is no network; the next
    // connected report then counts as a return.
    m_initialNetworkStatusDetermined = true;
}

UserDefaults &Settings::defaults() const
{
    return UserDefaults::standardUserDefaults();
}

QString Settings::text(const char *name) const
{
    return defaults().stringForKey(key(name));
}

void Settings::setText(const char *name, const QString &value)
{
    defaults().setString(key(name), value);
}

bool Settings::flag(const char *name) const
{
    return defaults().boolForKey(key(name));
}

void Settings::setFlag(const char *name, bool value)
{
    defaults().setBool(key(name), value);
}

// Account and pairing

QString Settings::teravoxPhoneNumber() const
{
    return defaults().stringForKey(kTeravoxPhoneNumberKey);
}

void Settings::setTeravoxPhoneNumber(const QString &number)
{
    defaults().setString(kTeravoxPhoneNumberKey, number);
    // Requests carry the number as a default parameter, so storing it alone would leave later
    // requests with the previous one.
    ApiRequest::setDefaultParameter(kTeravoxPhoneNumberKey, number);
    // A null number clears the formatted copy as well, so the settings page does not go on showing
    // the old one.
    defaults().setString(kSettingsBundlePhoneNumberKey,
                         number.isNull() ? QString() : KolvoAdditions::stringAsPhoneNumber(number));
}

QString Settings::teravoxAuthToken() const
{
    return defaults().stringForKey(kTeravoxAuthTokenKey);
}

void Settings::setTeravoxAuthToken(const QString &token)
{
    defaults().setString(kTeravoxAuthTokenKey, token);
    // Kept in step with the stored token for the same reason as the phone number: requests take it
    // from their default parameters.
    ApiRequest::setDefaultParameter(kTeravoxAuthTokenKey, token);
}

TEXT_SETTING(prevTeravoxPhoneNumber, setPrevTeravoxPhoneNumber, "prev_teravox_phone")
FLAG_SETTING(tAndCAccepted, setTAndCAccepted, "t_and_c_accepted")
FLAG_SETTING(pendingTAndCReaccepted, setPendingTAndCReaccepted, "pending_t_and_c_reaccepted")
FLAG_SETTING(newAccountRequested, setNewAccountRequested, "new_account_requested")
FLAG_SETTING(waitingForNumber, setWaitingForNumber, "waiting_for_number")
FLAG_SETTING(wizardMode, setWizardMode, "wizard_mode")
FLAG_SETTING(sendWizardForFBSignup, setSendWizardForFBSignup, "wizard_start_for_fb")
TEXT_SETTING(forgotPasswordUrl, setForgotPasswordUrl, "forgot_password")

int Settings::runCount() const
{
    return int(defaults().integerForKey(QStringLiteral("run_count")));
}

void Settings::setRunCount(int count)
{
    defaults().setInteger(QStringLiteral("run_count"), count);
}

// Profile

TEXT_SETTING(firstName, setFirstName, "firstName")
TEXT_SETTING(lastName, setLastName, "lastName")
TEXT_SETTING(email, setEmail, "email")
TEXT_SETTING(pendingEmail, setPendingEmail, "pendingEmail")
TEXT_SETTING(gender, setGender, "gender")
TEXT_SETTING(birthdate, setBirthdate, "birthdate")
TEXT_SETTING(country, setCountry, "country")
TEXT_SETTING(zipcode, setZipcode, "zipcode")
TEXT_SETTING(internationalTextPref, setInternationalTextPref, "international_text_pref")
TEXT_SETTING(numberFromCountry, setNumberFromCountry, "numberFromCountry")
TEXT_SETTING(distanceUnitOfMeasure, setDistanceUnitOfMeasure, "distance_unit_of_measure")

// Messages, sounds and display

qint64 Settings::lastServerMessageId() const
{
    return defaults().integerForKey(QStringLiteral("last_server_message_id"));
}

void Settings::setLastServerMessageId(qint64 id)
{
    defaults().setInteger(QStringLiteral("last_server_message_id"), id);
}

QString Settings::soundFile() const
{
    const QString file = text("sound_file");
    // Only a null text is replaced; an empty one is returned as it is. The default is not written
    // back.
    return file.isNull() ? QStringLiteral("buttonkolvo02up.caf") : file;
}

void Settings::setSoundFile(const QString &file)
{
    setText("sound_file", file);
}

TEXT_SETTING(pendingSoundFile, setPendingSoundFile, "pending_sound_file")
FLAG_SETTING(playSounds, setPlaySounds, "play_sounds")
FLAG_SETTING(vibrate, setVibrate, "vibrate")

bool Settings::previewMode() const
{
    // A missing key reads as true, so the flag itself is consulted only when something was stored.
    // This keeps a stored false apart from no choice at all.
    return defaults().contains(QStringLiteral("preview")) ? flag("preview") : true;
}

void Settings::setPreviewMode(bool preview)
{
    setFlag("preview", preview);
}

TEXT_SETTING(signature, setSignature, "signature")
TEXT_SETTING(pendingSignature, setPendingSignature, "pending_signature")

bool Settings::hasPendingSignature() const
{
    // Asks for the key and not for the text, so a pending signature that is empty, as when the
    // user clears it, still counts as pending.
    return defaults().contains(key("pending_signature"));
}

int Settings::maxMessageLength() const
{
    int length = int(defaults().integerForKey(QStringLiteral("max_message_length")));
    // Zero stands for "not set". It is replaced by 200 and written back, so this getter can change
    // the defaults, and a limit of 0 cannot be kept.
    if (length == 0) {
        length = 200;
        defaults().setInteger(QStringLiteral("max_message_length"), length);
    }
    return length;
}

void Settings::setMaxMessageLength(int length)
{
    defaults().setInteger(QStringLiteral("max_message_length"), length);
}

int Settings::maxDestinations() const
{
    int count = int(defaults().integerForKey(QStringLiteral("max_destinations")));
    // The same rule as for the message length: zero is replaced by 20 and stored.
    if (count == 0) {
        count = 20;
        defaults().setInteger(QStringLiteral("max_destinations"), count);
    }
    return count;
}

void Settings::setMaxDestinations(int count)
{
    defaults().setInteger(QStringLiteral("max_destinations"), count);
}

FLAG_SETTING(showEmoticons, setShowEmoticons, "show_emoticons")
FLAG_SETTING(showPicturesInHeaderView, setShowPicturesInHeaderView, "show_pictures_in_header_view")

QVariantMap Settings::purchasedSounds() const
{
    return defaults().dictionaryForKey(QStringLiteral("purchased_sounds"));
}

void Settings::setPurchasedSounds(const QVariantMap &sounds)
{
    // The same lock is taken by the setters of the initialized settings and the dialing codes. It
    // puts the writers in order; the getters read without it.
    std::lock_guard lock(m_lock);
    defaults().setObject(QStringLiteral("purchased_sounds"), sounds);
}

// Away mode

FLAG_SETTING(away, setAway, "away")
TEXT_SETTING(awayDuration, setAwayDuration, "away_duration")
FLAG_SETTING(awayDurationChanged, setAwayDurationChanged, "away_duration_changed")
TEXT_SETTING(awayMessageKey, setAwayMessageKey, "away_message_key")
TEXT_SETTING(awayMessageText, setAwayMessageText, "away_message_text")
TEXT_SETTING(awayCustomMessageText, setAwayCustomMessageText, "away_custom_message_text")
TEXT_SETTING(awayUntil, setAwayUntil, "away_until")
FLAG_SETTING(awayWarningIssued, setAwayWarningIssued, "away_warning_issued")
TEXT_SETTING(awayFrom, setAwayFrom, "away_from")

// Location

FLAG_SETTING(shareMyLocation, setShareMyLocation, "share_my_location")
TEXT_SETTING(currentLatitude, setCurrentLatitude, "current_latitude")
TEXT_SETTING(currentLongitude, setCurrentLongitude, "current_longitude")
TEXT_SETTING(geoTermsAcceptDate, setGeoTermsAcceptDate, "geoterms_accept_date")

// Server, requests and server-initialised values

QString Settings::defaultServer() const
{
    QString server = text("default_server");
    // The first read stores the built-in host. From then on the stored text wins, so changing
    // KOLVO_PRODUCTION_SERVER later has no effect on defaults that already hold a server.
    if (server.isNull()) {
        server = Configuration::productionServer();
        defaults().setString(QStringLiteral("default_server"), server);
    }
    return server;
}

void Settings::setDefaultServer(const QString &server)
{
    setText("default_server", server);
    // Requests keep a server of their own, so it has to be changed together with the stored one.
    // The getter's write of the built-in host does not pass through here and leaves ApiRequest as
    // it was.
    ApiRequest::setDefaultServer(server);
}

QString Settings::defaultApplicationPath() const
{
    QString path = text("default_application_path");
    // Stored on first read, like the server, so later reads no longer depend on the built-in path.
    if (path.isNull()) {
        path = Configuration::defaultApplicationPath();
        defaults().setString(QStringLiteral("default_application_path"), path);
    }
    return path;
}

void Settings::setDefaultApplicationPath(const QString &path)
{
    setText("default_application_path", path);
    // Tells the requests as well; storing the path alone would leave them on the earlier one.
    ApiRequest::setDefaultApplicationPath(path);
}

FLAG_SETTING(useSsl, setUseSsl, "use_ssl")
TEXT_SETTING(serverBuild, setServerBuild, "server_build")

double Settings::deltaServerTimeClientTime() const
{
    return defaults().doubleForKey(QStringLiteral("delta_server_time_client_time"));
}

void Settings::setDeltaServerTimeClientTime(double seconds)
{
    defaults().setDouble(QStringLiteral("delta_server_time_client_time"), seconds);
}

double Settings::lastInitializeSettingsTime() const
{
    return defaults().doubleForKey(QStringLiteral("last_initialize_settings_time"));
}

void Settings::setLastInitializeSettingsTime(double secondsSince1970)
{
    defaults().setDouble(QStringLiteral("last_initialize_settings_time"), secondsSince1970);
    // Stored along with the time because needInitializeSettingsRequest() looks at both. After an
    // update of the client the versions differ, and the settings are due again even within the
    // same day.
    setLastInitializedClientVersion(clientVersion());
}

TEXT_SETTING(lastInitializedClientVersion, setLastInitializedClientVersion,
             "last_initialized_client_version")

QVariantMap Settings::initializedSettings() const
{
    return defaults().dictionaryForKey(QStringLiteral("initialized_settings"));
}

void Settings::setInitializedSettings(const QVariantMap &settings)
{
    std::lock_guard lock(m_lock);
    defaults().setObject(QStringLiteral("initialized_settings"), settings);
}

QString Settings::getInitializedSettingForKey(const QString &name) const
{
    const QVariant value = initializedSettings().value(name);
    // An absent name gives a null text, which a caller can tell from a value that is present but
    // empty.
    return value.isValid() ? value.toString() : QString();
}

QVariantMap Settings::dialingCodes() const
{
    return defaults().dictionaryForKey(QStringLiteral("dialing_codes"));
}

void Settings::setDialingCodes(const QVariantMap &codes)
{
    std::lock_guard lock(m_lock);
    defaults().setObject(QStringLiteral("dialing_codes"), codes);
}

TEXT_SETTING(localDialingCode, setLocalDialingCode, "local_dialing_code")
FLAG_SETTING(appendLocalDialingCode, setAppendLocalDialingCode, "append_local_dialing_code")
FLAG_SETTING(enableInAppTracking, setEnableInAppTracking, "enable_in_app_tracking")

QString Settings::facebookApiKey() const
{
    QString apiKey = text("facebook_api_key");
    // Stored on first read, so a key set later through the environment does not replace one
    // already held.
    if (apiKey.isNull()) {
        apiKey = Configuration::facebookApiKey();
        defaults().setString(QStringLiteral("facebook_api_key"), apiKey);
    }
    return apiKey;
}

void Settings::setFacebookApiKey(const QString &apiKey)
{
    setText("facebook_api_key", apiKey);
}

QString Settings::facebookProxyUrl() const
{
    QString url = text("facebook_proxy_url");
    // The address is fixed at first read, using the production server configured at that moment. A
    // later setDefaultServer() does not touch it, so moving the server calls for
    // setFacebookProxyUrl() as well.
    if (url.isNull()) {
        url = Configuration::facebookProxyUrl();
        defaults().setString(QStringLiteral("facebook_proxy_url"), url);
    }
    return url;
}

void Settings::setFacebookProxyUrl(const QString &url)
{
    setText("facebook_proxy_url", url);
}

// The session key is a credential: it lives in an owner-only file of its own, never in the
// preferences. A key left there by an older build moves into the file.
QString Settings::facebookSessionKeyPath()
{
    return QDir(Bundle::dataDirectory()).filePath(QStringLiteral("social-session.key"));
}

QString Settings::facebookSessionKey() const
{
    const QString legacy = text("facebook_session_key");
    if (!legacy.isEmpty()) {
        // The old entry is removed only once the file holds the key. If the write fails, the entry
        // stays and the next read tries again; the caller gets the key either way.
        if (SecretFile::write(facebookSessionKeyPath(), legacy))
            defaults().removeObjectForKey(QStringLiteral("facebook_session_key"));
        return legacy;
    }
    return SecretFile::read(facebookSessionKeyPath());
}

void Settings::setFacebookSessionKey(const QString &key)
{
    // Removed before the write, because a leftover entry would win over the file in
    // facebookSessionKey() and then overwrite the new key with the old one.
    defaults().removeObjectForKey(QStringLiteral("facebook_session_key"));
    if (!SecretFile::write(facebookSessionKeyPath(), key))
        qWarning() << "Settings: the social-network session key could not be stored";
}

QString Settings::socialNetworkUrl() const
{
    // Here an empty text falls back too, not just a null one. The fallback is not written back, so
    // a change of the configured address takes effect at the next call while nothing is stored.
    const QString url = text("social_network_url");
    return url.isEmpty() ? Configuration::socialNetworkUrl() : url;
}

void Settings::setSocialNetworkUrl(const QString &url)
{
    setText("social_network_url", url);
}
TEXT_SETTING(facebookUsername, setFacebookUsername, "facebook_username_key")

// Appearance, ads and store

QString Settings::theme() const
{
    const QString name = text("theme");
    // The name is not written back, so an unset theme stays unset in the defaults.
    return name.isNull() ? QStringLiteral("default") : name;
}

void Settings::setTheme(const QString &theme)
{
    setText("theme", theme);
}

QVariantMap Settings::skin() const
{
    // Tests for the key, so that a stored dictionary is respected even when it is empty. The
    // built-in skin is returned but not stored.
    if (!defaults().contains(QStringLiteral("skin"))) {
        return {{QStringLiteral("background"), QStringLiteral("gradientBackground.png")},
                {QStringLiteral("header_color"), QStringLiteral("White")}};
    }
    return defaults().dictionaryForKey(QStringLiteral("skin"));
}

void Settings::setSkin(const QVariantMap &skin)
{
    // Stored before the notification is posted, because observers answer it by reading skin()
    // again. It is posted on the main thread since observers such as KolvoController change
    // widgets in response.
    defaults().setObject(QStringLiteral("skin"), skin);
    NotificationCenter::defaultCenter().postOnMainThread(kSkinChangedNotification, nullptr, {},
                                                         false);
}

QVariantList Settings::headerInterstitials() const
{
    return defaults().arrayForKey(QStringLiteral("header_interstitials"));
}

void Settings::setHeaderInterstitials(const QVariantList &names)
{
    defaults().setObject(QStringLiteral("header_interstitials"), names);
}

QVariantList Settings::featureInterstitials() const
{
    return defaults().arrayForKey(QStringLiteral("feature_interstitials"));
}

void Settings::setFeatureInterstitials(const QVariantList &names)
{
    defaults().setObject(QStringLiteral("feature_interstitials"), names);
}

FLAG_SETTING(hideAdsToggle, setHideAdsToggle, "hide_ads_toggle")
FLAG_SETTING(productsStale, setProductsStale, "products_stale")

// Diagnostics

TEXT_SETTING(lastAction, setLastAction, "last_action")
TEXT_SETTING(lastQZError, setLastQZError, "last_qz_error")

// Computed values

QString Settings::clientName() const
{
    return Bundle::objectForInfoDictionaryKey(QStringLiteral("Client name")).toString();
}

QString Settings::bundleName() const
{
    return Bundle::objectForInfoDictionaryKey(QStringLiteral("CFBundleName")).toString();
}

QString Settings::clientVersion() const
{
    return Bundle::objectForInfoDictionaryKey(QStringLiteral("CFBundleVersion")).toString();
}

QString Settings::buildType() const
{
    return QStringLiteral("adhoc");
}

QString Settings::clientDomain() const
{
    return Configuration::clientDomain();
}

QString Settings::inAppRecvSoundFile() const
{
    return QStringLiteral("muted2.caf");
}

QString Settings::documentsDirectory() const
{
    return Bundle::documentsDirectory();
}

QDateTime Settings::currentServerTime() const
{
    // The stored seconds become whole milliseconds, cut off toward zero. A difference of 2.5 gives
    // 2500, so a local 12:00:00 reads as 12:00:02.5; a negative one moves the time back. The
    // difference is added, so it has to be server time minus client time.
    const qint64 deltaMs = qint64(deltaServerTimeClientTime() * 1000.0);
    return Clock::current().now().addMSecs(deltaMs);
}

bool Settings::adsEnabled() const
{
    return !hideAdsToggle();
}

bool Settings::needInitializeSettingsRequest() const
{
    const double last = lastInitializeSettingsTime();
    // Zero means that the settings were never initialised.
    if (last == 0)
        return true;
    // One day, and strictly more: with the last request at 1000, a clock at 87400 is not yet past
    // it, and 87401 is. A clock set back makes the difference negative, which does not count as
    // old.
    if (Clock::current().secondsSinceEpoch() - last > 86400)
        return true;
    // Within the day, only a missing or different client version still makes the request due.
    const QString version = lastInitializedClientVersion();
    return version.isNull() || version != clientVersion();
}

QString Settings::encodedPushNotificationToken() const
{
    // The text is copied while the lock is held, so a reader does not meet a half-finished
    // assignment from another thread.
    std::lock_guard lock(m_tokenMutex);
    return m_encodedPushNotificationToken;
}

void Settings::setEncodedPushNotificationToken(const QString &token)
{
    std::lock_guard lock(m_tokenMutex);
    m_encodedPushNotificationToken = token;
}

float Settings::dbVersion()
{
    // Zero means "not read yet", so a version of 0 is not remembered as an answer: each call that
    // finds 0 in the cache goes to the file again. Other values are served without opening it.
    if (m_dbVersion.load() == 0.0f)
        m_dbVersion = float(readDatabaseInfo().value_or(SettingsStore::DatabaseInfo()).version);
    return m_dbVersion;
}

void Settings::setDbVersion(float version)
{
    // The cache follows only a write that succeeded; after a failure it keeps its earlier value
    // and does not run ahead of the file.
    if (writeDatabaseInfo([version](SettingsStore &store) { return store.setVersion(version); }))
        m_dbVersion = version;
}

int Settings::dbCreationUnixTime()
{
    // Cached by the same rule as the version: zero sends the call to the file, and another value
    // is returned straight away.
    if (m_dbCreationUnixTime.load() == 0)
        m_dbCreationUnixTime =
            readDatabaseInfo().value_or(SettingsStore::DatabaseInfo()).creationUnixTime;
    return m_dbCreationUnixTime;
}

void Settings::setDbCreationUnixTime(int seconds)
{
    // As with the version, a failed write leaves the cached time unchanged.
    if (writeDatabaseInfo(
            [seconds](SettingsStore &store) { return store.setCreationUnixTime(seconds); }))
        m_dbCreationUnixTime = seconds;
}

void Settings::forgetDatabaseInfo()
{
    // Zero sends the next call of each getter back to the file. Without this, they would go on
    // answering for the old database after its file is replaced.
    m_dbVersion = 0.0f;
    m_dbCreationUnixTime = 0;
}
