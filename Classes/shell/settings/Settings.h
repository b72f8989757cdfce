#pragma once

#include "platform/foundation/Reachability.h"

#include <QDateTime>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <atomic>
#include <memory>
#include <mutex>

class UserDefaults;

// The one store of the application's settings, over the user defaults. Every value is read
// afresh from the user defaults on each call; only the push token, the cached database version
// and creation time, and the reachability monitor live in the object.
//
// Called from the main thread and the network thread; the collection setters serialise on the
// object's lock, everything else relies on the thread-safe user defaults.
class Settings
{
public:
    static const QString kTeravoxPhoneNumberKey;
    static const QString kTeravoxAuthTokenKey;
    static const QString kPushNotificationTokenKey;
    static const QString kSkinChangedNotification;

    static Settings &sharedInstance();
    // Drops the shared instance so that the next sharedInstance() starts afresh (tests).
    static void resetSharedInstanceForTesting();

    // Account and pairing
    QString teravoxPhoneNumber() const;
    void setTeravoxPhoneNumber(const QString &number);
    QString teravoxAuthToken() const;
    void setTeravoxAuthToken(const QString &token);
    QString prevTeravoxPhoneNumber() const;
    void setPrevTeravoxPhoneNumber(const QString &number);
    bool tAndCAccepted() const;
    void setTAndCAccepted(bool accepted);
    bool pendingTAndCReaccepted() const;
    void setPendingTAndCReaccepted(bool pending);
    bool newAccountRequested() const;
    void setNewAccountRequested(bool requested);
    bool waitingForNumber() const;
    void setWaitingForNumber(bool waiting);
    bool wizardMode() const;
    void setWizardMode(bool on);
    bool sendWizardForFBSignup() const;
    void setSendWizardForFBSignup(bool send);
    QString forgotPasswordUrl() const;
    void setForgotPasswordUrl(const QString &url);
    int runCount() const;
    void setRunCount(int count);

    // Profile
    QString firstName() const;
    void setFirstName(const QString &name);
    QString lastName() const;
    void setLastName(const QString &name);
    QString email() const;
    void setEmail(const QString &email);
    QString pendingEmail() const;
    void setPendingEmail(const QString &email);
    QString gender() const;
    void setGender(const QString &gender);
    QString birthdate() const;
    void setBirthdate(const QString &birthdate);
    QString country() const;
    void setCountry(const QString &country);
    QString zipcode() const;
    void setZipcode(const QString &zipcode);
    QString internationalTextPref() const;
    void setInternationalTextPref(const QString &pref);
    QString numberFromCountry() const;
    void setNumberFromCountry(const QString &country);
    QString distanceUnitOfMeasure() const;
    void setDistanceUnitOfMeasure(const QString &unit);

    // Messages, sounds and display
    qint64 lastServerMessageId() const;
    void setLastServerMessageId(qint64 id);
    QString soundFile() const;
    void setSoundFile(const QString &file);
    QString pendingSoundFile() const;
    void setPendingSoundFile(const QString &file);
    bool playSounds() const;
    void setPlaySounds(bool play);
    bool vibrate() const;
    void setVibrate(bool vibrate);
    bool previewMode() const;
    void setPreviewMode(bool preview);
    QString signature() const;
    void setSignature(const QString &signature);
    QString pendingSignature() const;
    void setPendingSignature(const QString &signature);
    // Whether a pending signature is stored, an empty one included (a null text removes it).
    bool hasPendingSignature() const;
    int maxMessageLength() const;
    void setMaxMessageLength(int length);
    int maxDestinations() const;
    void setMaxDestinations(int count);
    bool showEmoticons() const;
    void setShowEmoticons(bool show);
    bool showPicturesInHeaderView() const;
    void setShowPicturesInHeaderView(bool show);
    QVariantMap purchasedSounds() const;
    void setPurchasedSounds(const QVariantMap &sounds);

    // Away mode
    bool away() const;
    void setAway(bool away);
    QString awayDuration() const;
    void setAwayDuration(const QString &duration);
    bool awayDurationChanged() const;
    void setAwayDurationChanged(bool changed);
    QString awayMessageKey() const;
    void setAwayMessageKey(const QString &key);
    QString awayMessageText() const;
    void setAwayMessageText(const QString &text);
    QString awayCustomMessageText() const;
    void setAwayCustomMessageText(const QString &text);
    QString awayUntil() const;
    void setAwayUntil(const QString &until);
    bool awayWarningIssued() const;
    void setAwayWarningIssued(bool issued);
    // When the chosen away duration starts ("MM/d/yyyy HH:mm", local time); kept on the device.
    QString awayFrom() const;
    void setAwayFrom(const QString &from);

    // Location
    bool shareMyLocation() const;
    void setShareMyLocation(bool share);
    QString currentLatitude() const;
    void setCurrentLatitude(const QString &latitude);
    QString currentLongitude() const;
    void setCurrentLongitude(const QString &longitude);
    QString geoTermsAcceptDate() const;
    void setGeoTermsAcceptDate(const QString &date);

    // Server, requests and server-initialised values
    QString defaultServer() const;
    void setDefaultServer(const QString &server);
    QString defaultApplicationPath() const;
    void setDefaultApplicationPath(const QString &path);
    bool useSsl() const;
    void setUseSsl(bool use);
    QString serverBuild() const;
    void setServerBuild(const QString &build);
    double deltaServerTimeClientTime() const;
    void setDeltaServerTimeClientTime(double seconds);
    double lastInitializeSettingsTime() const;
    void setLastInitializeSettingsTime(double secondsSince1970);
    QString lastInitializedClientVersion() const;
    void setLastInitializedClientVersion(const QString &version);
    QVariantMap initializedSettings() const;
    void setInitializedSettings(const QVariantMap &settings);
    QString getInitializedSettingForKey(const QString &name) const;
    QVariantMap dialingCodes() const;
    void setDialingCodes(const QVariantMap &codes);
    QString localDialingCode() const;
    void setLocalDialingCode(const QString &code);
    bool appendLocalDialingCode() const;
    void setAppendLocalDialingCode(bool append);
    bool enableInAppTracking() const;
    void setEnableInAppTracking(bool enable);
    QString facebookApiKey() const;
    void setFacebookApiKey(const QString &key);
    QString facebookProxyUrl() const;
    void setFacebookProxyUrl(const QString &url);
    // Kept in an owner-only file (facebookSessionKeyPath()); an empty key removes the file.
    QString facebookSessionKey() const;
    void setFacebookSessionKey(const QString &key);
    static QString facebookSessionKeyPath();
    // The social network's endpoint (its login, permission, request and feed addresses); the
    // configuration's unless set.
    QString socialNetworkUrl() const;
    void setSocialNetworkUrl(const QString &url);
    QString facebookUsername() const;
    void setFacebookUsername(const QString &name);

    // Appearance, ads and store
    QString theme() const;
    void setTheme(const QString &theme);
    QVariantMap skin() const;
    void setSkin(const QVariantMap &skin);
    QVariantList headerInterstitials() const;
    void setHeaderInterstitials(const QVariantList &names);
    QVariantList featureInterstitials() const;
    void setFeatureInterstitials(const QVariantList &names);
    bool hideAdsToggle() const;
    void setHideAdsToggle(bool hide);
    bool productsStale() const;
    void setProductsStale(bool stale);

    // Diagnostics
    QString lastAction() const;
    void setLastAction(const QString &action);
    QString lastQZError() const;
    void setLastQZError(const QString &error);

    // Computed values
    QString clientName() const;
    QString bundleName() const;
    QString clientVersion() const;
    QString buildType() const;
    QString clientDomain() const;
    QString inAppRecvSoundFile() const;
    QString documentsDirectory() const;
    QDateTime currentServerTime() const;
    bool adsEnabled() const;
    bool needInitializeSettingsRequest() const;

    std::shared_ptr<Reachability> reachability() const { return m_reachability; }
    bool initialNetworkStatusDetermined() const { return m_initialNetworkStatusDetermined; }
    QString encodedPushNotificationToken() const;
    void setEncodedPushNotificationToken(const QString &token);

    // The database's schema version and creation time, read once and cached; 0 when unknown.
    float dbVersion();
    void setDbVersion(float version);
    int dbCreationUnixTime();
    void setDbCreationUnixTime(int seconds);
    // Forgets the cached values, as when the file is deleted.
    void forgetDatabaseInfo();

    ~Settings();

private:
    Settings();
    void applyFirstRunValues();
    void migrateStoredValues();
    void reachabilityChanged();

    UserDefaults &defaults() const;
    QString text(const char *key) const;
    void setText(const char *key, const QString &value);
    bool flag(const char *key) const;
    void setFlag(const char *key, bool value);

    std::shared_ptr<Reachability> m_reachability;
    std::atomic<bool> m_initialNetworkStatusDetermined = false;
    mutable std::mutex m_tokenMutex;
    QString m_encodedPushNotificationToken;
    std::atomic<float> m_dbVersion = 0.0f;
    std::atomic<int> m_dbCreationUnixTime = 0;
    mutable std::recursive_mutex m_lock;
};
