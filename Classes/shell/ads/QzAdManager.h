#pragma once

#include "QzAdView.h"

#include "platform/foundation/Device.h"
#include "platform/services/PositionSource.h"

#include <QDateTime>
#include <QRect>
#include <QString>
#include <QStringList>

#include <mutex>
#include <optional>

class Notification;

// The one object that decides which banner ad network (a provider) fills the banner slots of the
// inbox, the threads and the features launcher.
//
// It builds its provider list from the server's "AdNetworks" setting, hands each host a banner
// view of the current provider, counts the banners' loads and failures, and every 30 s (on the
// shared Scheduler) checks whether the current provider has stalled or failed; then it moves to
// the next provider and posts "qz_ad_mgr_renew", on which the hosts rebuild their slots. After
// three minutes on a backup provider it returns to the first. While ads are hidden the checks
// only re-arm themselves.
//
// The networks' SDKs are started on their first banner, with the user's profile as targeting;
// positions reach the started ones (the location service passes them only while the user shares
// the location).
//
// At its creation and on every settings refresh it also takes the server's interstitial lists
// into the settings (ServerInterstitials).
//
// Threading: main thread only; the provider state is still read and changed under one
// (recursive) lock.
class QzAdManager
{
public:
    // Provider words.
    static inline const QString kDefaultAdProviders = QStringLiteral("iad,smaato");
    static inline const QString kIad = QStringLiteral("iad");
    static inline const QString kDummyProvider = QStringLiteral("dummy");
    static inline const QString kSmaato = QStringLiteral("smaato");
    static inline const QString kSmaatoIad = QStringLiteral("smaato-iad");
    static inline const QString kMobclix = QStringLiteral("mobclix");
    static inline const QString kNexage = QStringLiteral("nexage");

    static inline const QString kAdNetworksSetting = QStringLiteral("AdNetworks");
    // Posted (on a later turn of the main loop, no object, no user info) once at the end of the
    // manager's creation, and whenever the hosts must rebuild their slots.
    static inline const QString kStartNotification = QStringLiteral("qz_ad_mgr_start");
    static inline const QString kRenewNotification = QStringLiteral("qz_ad_mgr_renew");
    // Posted by the application delegate when the application leaves and comes back to the
    // foreground.
    static inline const QString kAppBackgroundedNotification =
        QStringLiteral("application_did_enter_background");
    static inline const QString kAppForegroundedNotification =
        QStringLiteral("application_will_enter_foreground");

    static constexpr double kStatusCheckInterval = 30.0;
    static constexpr double kStallInterval = 60.0;
    static constexpr double kBackupInterval = 180.0;
    static constexpr int kMaximumFailures = 2;

    static QzAdManager &sharedInstance();
    // Whether the shared manager has been made (a host built before it waits for its start).
    static bool exists();
    // Forgets the shared manager, its timer and its observations (tests).
    static void resetSharedInstanceForTesting();

    // A banner view of the current provider for a host slot, or null when the provider has none
    // here (the host shows the platform's own banner). The host owns the view and gives it back
    // through releaseAdView().
    QzAdView *adViewWithParentFrame(const QRect &parentFrame, Device::Orientation orientation,
                                    QzAdViewDelegate *delegate, const QString &positionName);
    // Takes back a view a host was given (and destroys it).
    void releaseAdView(QzAdView *view);

    void startStatusCheck();
    void cancelStatusCheck();
    bool isStatusCheckPending() const;

    void logProviderSuccess();
    void logProviderFailure();

    // Every host rebuilds its slot now (the hide-ads switch, the ad-free pack).
    void forceRenew();
    // A new position from the location service.
    void updateLocation(const GeoPosition &location);

    // The state, for the screens' tests and the log.
    QStringList adProviders() const;
    int currentProviderIndex() const;
    QString currentProvider() const;
    int providerFailCount() const;
    std::optional<QDateTime> providerLastResponse() const;
    bool providerViewIssued() const;
    std::optional<QDateTime> backupStartTime() const;
    bool smaatoInitialized() const;
    bool mobclixInitialized() const;

    // Runs the status check now (what the timer does).
    void checkProviderStatus();
    // The notification handlers.
    void refreshSettings();
    void appBackgrounded();
    void appForegrounded();

    // The age the targeting gives for a "MM/d/yyyy" birth date at `now` (0 when it does not
    // parse).
    static int ageForBirthdate(const QString &birthdate, const QDateTime &now);

private:
    QzAdManager();
    ~QzAdManager();

    bool refreshProviders();
    void resetProviderState();
    QString getCurrentProviderForAdView();
    void rotateProviderWithReset(bool reset);
    void initSOMA();
    void initMobclix();
    bool hostScreenOnTop() const;
    void postAsync(const QString &name);

    mutable std::recursive_mutex m_providerLock;
    QStringList m_adProviders;
    QString m_currentSettingsList;
    bool m_listBuilt = false;
    int m_currentProviderIndex = 0;
    int m_providerFailCount = 0;
    std::optional<QDateTime> m_providerLastResponse;
    bool m_providerViewIssued = false;
    bool m_smaatoInitialized = false;
    bool m_mobclixInitialized = false;
    std::optional<QDateTime> m_backupStartTime;
};
