/*
 * Runs a rotation over a list of provider words and hands out banner views for the word at
 * m_currentProviderIndex. The banners' results come in through logProviderSuccess and
 * logProviderFailure, which only record state; checkProviderStatus later reads that state, rotates
 * if needed and arms itself again. A change of provider reaches the hosts as a notification, after
 * which they ask adViewWithParentFrame for a new view. The provider lock is recursive because
 * methods that hold it call others that take it again, such as refreshProviders calling
 * resetProviderState.
 */
#include "QzAdManager.h"

#include "AdHostScreen.h"
#include "QzMobclixAdView.h"
#include "ServerInterstitials.h"
#include "SmaatoAdView.h"
#include "SmaatoIAdView.h"

#include "Classes/shell/settings/Configuration.h"
#include "Classes/shell/settings/Settings.h"
#include "Classes/shell/sync/SettingsInitializer.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Reachability.h"
#include "platform/foundation/Scheduler.h"
#include "platform/services/AdNetworkSdk.h"
#include "platform/ui/navigation/Navigator.h"
#include "platform/ui/navigation/ViewController.h"

#include <QDebug>
#include <QTimeZone>

namespace {

const QString kAdStatusCheckRequest = QStringLiteral("ad-status-check");
constexpr double kSecondsPerAdAgeYear = 365.0 * 86400.0;

std::mutex &adManagerClassLock()
{
    static std::mutex lock;
    return lock;
}

QzAdManager *&adManagerInstance()
{
    static QzAdManager *instance = nullptr;
    return instance;
}

double secondsSince(const QDateTime &then)
{
    return (Clock::current().secondsSinceEpoch() * 1000.0 - double(then.toMSecsSinceEpoch())) /
           1000.0;
}

} // namespace

QzAdManager &QzAdManager::sharedInstance()
{
    std::lock_guard lock(adManagerClassLock());
    QzAdManager *&instance = adManagerInstance();
    if (!instance)
        instance = new QzAdManager;
    return *instance;
}

bool QzAdManager::exists()
{
    std::lock_guard lock(adManagerClassLock());
    return adManagerInstance() != nullptr;
}

void QzAdManager::resetSharedInstanceForTesting()
{
    QzAdManager *instance = nullptr;
    {
        // Only the pointer is taken out under the class lock. The destructor runs after it is
        // released, because this mutex is not recursive.
        std::lock_guard lock(adManagerClassLock());
        instance = std::exchange(adManagerInstance(), nullptr);
    }
    delete instance;
}

// Runs while sharedInstance holds the class lock, which is not recursive, so nothing called from
// here may go back through sharedInstance or exists.
QzAdManager::QzAdManager()
{
    refreshProviders();
    ServerInterstitials::adoptFromInitializedSettings();
    NotificationCenter &center = NotificationCenter::defaultCenter();
    center.addObserver(this, SettingsInitializer::kRefreshNotification,
                       [this](const Notification &) { refreshSettings(); });
    if (adSystemVersionAtLeast(4)) {
        center.addObserver(this, kAppBackgroundedNotification,
                           [this](const Notification &) { appBackgrounded(); });
        center.addObserver(this, kAppForegroundedNotification,
                           [this](const Notification &) { appForegrounded(); });
    }
    postAsync(kStartNotification);
    startStatusCheck();
}

QzAdManager::~QzAdManager()
{
    // The observers and the pending check hold a bare this, so both have to be removed before the
    // object goes.
    NotificationCenter::defaultCenter().removeObserver(this);
    Scheduler::shared().cancelPreviousPerformRequests(this);
}

void QzAdManager::postAsync(const QString &name)
{
    NotificationCenter::defaultCenter().postOnMainThread(name, nullptr, {}, false);
}

bool QzAdManager::refreshProviders()
{
    std::lock_guard lock(m_providerLock);
    QString text = Settings::sharedInstance().getInitializedSettingForKey(kAdNetworksSetting);
    if (text.isNull())
        text = kDefaultAdProviders;
    // m_listBuilt makes the first call build the list even when the text equals the still empty
    // m_currentSettingsList. Later an unchanged text keeps the index and the failure count, and
    // the false result spares the hosts a renewal.
    if (m_listBuilt && text == m_currentSettingsList)
        return false;
    m_currentSettingsList = text;
    m_listBuilt = true;
    m_currentProviderIndex = 0;
    resetProviderState();
    // Words are kept as sent: a blank after a comma stays in front of the next word.
    QStringList words = text.split(u',');
    // With the default "iad,smaato" a system below version 4 is left with smaato alone; a list of
    // only iad becomes the dummy word, so the list is not empty.
    if (!adSystemVersionAtLeast(4))
        words.removeAll(kIad);
    if (words.isEmpty())
        words = QStringList{kDummyProvider};
    m_adProviders = words;
    return true;
}

void QzAdManager::resetProviderState()
{
    std::lock_guard lock(m_providerLock);
    m_providerFailCount = 0;
    m_providerLastResponse.reset();
    m_providerViewIssued = false;
}

QString QzAdManager::getCurrentProviderForAdView()
{
    std::lock_guard lock(m_providerLock);
    m_providerViewIssued = true;
    return m_adProviders.value(m_currentProviderIndex);
}

QzAdView *QzAdManager::adViewWithParentFrame(const QRect &parentFrame,
                                             Device::Orientation orientation,
                                             QzAdViewDelegate *delegate,
                                             const QString &positionName)
{
    const QString provider = getCurrentProviderForAdView();
    if (provider == kSmaato || provider == kSmaatoIad) {
        if (!m_smaatoInitialized)
            initSOMA();
        if (provider == kSmaato)
            return new SmaatoAdView(parentFrame, orientation, delegate, positionName);
        return new SmaatoIAdView(parentFrame, orientation, delegate, positionName);
    }
    if (provider == kMobclix) {
        if (!m_mobclixInitialized)
            initMobclix();
        return new QzMobclixAdView(parentFrame, orientation, delegate, positionName);
    }
    // iad, the dummy word and unknown words end here. The view still counts as issued, so without
    // a report through logProviderSuccess or logProviderFailure a check with a host on top takes
    // the provider for stalled.
    return nullptr;
}

void QzAdManager::releaseAdView(QzAdView *view)
{
    if (!view)
        return;
    view->setDelegate(nullptr);
    view->hide();
    // Later, not now: the view may be the one whose report led its host here.
    view->setParent(nullptr);
    view->deleteLater();
}

void QzAdManager::logProviderSuccess()
{
    std::lock_guard lock(m_providerLock);
    // Only failures in a row count: one load sets the count back to 0.
    m_providerFailCount = 0;
    m_providerLastResponse = Clock::current().now();
}

void QzAdManager::logProviderFailure()
{
    std::lock_guard lock(m_providerLock);
    // A failure is a response too, so it restarts the 60 s stall interval, even offline.
    m_providerLastResponse = Clock::current().now();
    std::shared_ptr<Reachability> reachability = Settings::sharedInstance().reachability();
    const Reachability::NetworkStatus status =
        reachability ? reachability->currentReachabilityStatus() : Reachability::networkStatus();
    // Going offline never counts against a network.
    if (status != Reachability::NotReachable)
        ++m_providerFailCount;
}

bool QzAdManager::hostScreenOnTop() const
{
    ViewController *top = Navigator::sharedInstance().topViewController();
    return dynamic_cast<AdHostScreen *>(top) != nullptr ||
           dynamic_cast<QzAdViewDelegate *>(top) != nullptr;
}

void QzAdManager::checkProviderStatus()
{
    if (Settings::sharedInstance().adsEnabled()) {
        std::lock_guard lock(m_providerLock);
        const QString provider = m_adProviders.value(m_currentProviderIndex);
        bool stalled = false;
        if (hostScreenOnTop() && provider != kNexage) {
            // Two cases: a view was issued and nothing has been heard since, or the last response
            // is 60 s old or more. A provider with neither an issued view nor a response is not
            // stalled.
            stalled =
                (m_providerViewIssued && !m_providerLastResponse) ||
                (m_providerLastResponse && secondsSince(*m_providerLastResponse) >= kStallInterval);
        }
        // The limit has to be exceeded, not met: with kMaximumFailures at 2 the third failure in a
        // row moves on.
        const bool failed = m_providerFailCount > kMaximumFailures;
        if (stalled || failed || provider == kNexage) {
            qInfo().noquote() << "Ads: leaving" << provider
                              << (stalled  ? "(stalled)"
                                  : failed ? "(failed)"
                                           : "(never reports)");
            rotateProviderWithReset(false);
            // Each move restarts the backup period, so going from one backup to another gives the
            // new one its full 180 s. At index 0 this time is not looked at.
            m_backupStartTime = Clock::current().now();
        } else if (m_currentProviderIndex != 0 && m_backupStartTime &&
                   secondsSince(*m_backupStartTime) >= kBackupInterval) {
            rotateProviderWithReset(true);
        }
    }
    startStatusCheck();
}

void QzAdManager::rotateProviderWithReset(bool reset)
{
    std::lock_guard lock(m_providerLock);
    resetProviderState();
    const int before = m_currentProviderIndex;
    // Steps wrap round: with two providers 0 goes to 1 and 1 to 0. qMax keeps the divisor at 1 or
    // more.
    if (reset)
        m_currentProviderIndex = 0;
    else
        m_currentProviderIndex = (m_currentProviderIndex + 1) % qMax(1, int(m_adProviders.size()));
    // Posted for a later turn of the main loop, so the hosts ask for views after the rotation is
    // complete. A list of one word stays at index 0 and posts nothing.
    if (m_currentProviderIndex != before)
        postAsync(kRenewNotification);
}

void QzAdManager::startStatusCheck()
{
    Scheduler &scheduler = Scheduler::shared();
    // Drops an earlier request first, so at most one check is pending and the 30 s count from the
    // latest call.
    scheduler.cancelPreviousPerformRequests(this, kAdStatusCheckRequest);
    scheduler.performAfterDelay(kStatusCheckInterval, this, kAdStatusCheckRequest,
                                [this] { checkProviderStatus(); });
}

void QzAdManager::cancelStatusCheck()
{
    Scheduler::shared().cancelPreviousPerformRequests(this, kAdStatusCheckRequest);
}

bool QzAdManager::isStatusCheckPending() const
{
    return Scheduler::shared().pendingCount(this) > 0;
}

void QzAdManager::refreshSettings()
{
    ServerInterstitials::adoptFromInitializedSettings();
    cancelStatusCheck();
    if (refreshProviders())
        postAsync(kRenewNotification);
    startStatusCheck();
}

void QzAdManager::forceRenew()
{
    // Leaves the provider and its counts alone; restarting the check gives the rebuilt slots a
    // full interval to report.
    cancelStatusCheck();
    postAsync(kRenewNotification);
    startStatusCheck();
}

void QzAdManager::appBackgrounded()
{
    std::lock_guard lock(m_providerLock);
    cancelStatusCheck();
}

void QzAdManager::appForegrounded()
{
    std::lock_guard lock(m_providerLock);
    startStatusCheck();
}

int QzAdManager::ageForBirthdate(const QString &birthdate, const QDateTime &now)
{
    // MM wants two digits, so the second format is for a month such as the 6 in 6/15/2000.
    QDate date = QDate::fromString(birthdate, QStringLiteral("MM/d/yyyy"));
    if (!date.isValid())
        date = QDate::fromString(birthdate, QStringLiteral("M/d/yyyy"));
    if (!date.isValid())
        return 0;
    const QDateTime born(date, QTime(0, 0), Qt::UTC);
    const double seconds = double(born.msecsTo(now)) / 1000.0;
    // Whole years of 365 days, rounded toward zero: from 15 June 2000 to 10 June 2020 is 7300
    // days, which gives 20.
    return int(seconds / kSecondsPerAdAgeYear);
}

// Runs once per manager, before its first view of either Smaato kind, so the targeting is the
// profile as it stood then. The SDK starts with no position; updateLocation brings one later.
void QzAdManager::initSOMA()
{
    AdNetworkSdk &sdk = AdNetworkSdk::soma();
    sdk.setLoggingEnabled(false);
    sdk.start({{QStringLiteral("publisher_id"), Configuration::somaPublisherId()},
               {QStringLiteral("adspace_id"), Configuration::somaAdSpaceId()}});
    sdk.setLocationServicesEnabled(false);
    sdk.setLastLocation(std::nullopt);

    const Settings &settings = Settings::sharedInstance();
    if (!settings.country().isEmpty())
        sdk.setTargeting(QStringLiteral("country"), settings.country());
    if (!settings.zipcode().isEmpty())
        sdk.setTargeting(QStringLiteral("zip"), settings.zipcode());
    const QString gender = settings.gender();
    if (gender == QLatin1String("F"))
        sdk.setTargeting(QStringLiteral("gender"), QStringLiteral("female"));
    else if (gender == QLatin1String("M"))
        sdk.setTargeting(QStringLiteral("gender"), QStringLiteral("male"));
    // An age is sent only for a birth date that reads; an unreadable one says nothing.
    if (!settings.birthdate().isEmpty()) {
        // A birth date less than a year back gives 0 and one in the future gives 0 or less;
        // neither is sent.
        const int age = ageForBirthdate(settings.birthdate(), Clock::current().now());
        if (age > 0)
            sdk.setTargeting(QStringLiteral("age"), QString::number(age));
    }
    m_smaatoInitialized = true;
}

void QzAdManager::initMobclix()
{
    AdNetworkSdk::mobclix().start(
        {{QStringLiteral("application_id"), Configuration::mobclixApplicationId()}});
    m_mobclixInitialized = true;
}

void QzAdManager::updateLocation(const GeoPosition &location)
{
    // A position that comes before an SDK has started is not kept for it, so that SDK waits for
    // the next one.
    if (m_smaatoInitialized)
        AdNetworkSdk::soma().setLastLocation(location);
    if (m_mobclixInitialized)
        AdNetworkSdk::mobclix().setLastLocation(location);
}

QStringList QzAdManager::adProviders() const
{
    std::lock_guard lock(m_providerLock);
    return m_adProviders;
}

int QzAdManager::currentProviderIndex() const
{
    std::lock_guard lock(m_providerLock);
    return m_currentProviderIndex;
}

QString QzAdManager::currentProvider() const
{
    std::lock_guard lock(m_providerLock);
    return m_adProviders.value(m_currentProviderIndex);
}

int QzAdManager::providerFailCount() const
{
    std::lock_guard lock(m_providerLock);
    return m_providerFailCount;
}

std::optional<QDateTime> QzAdManager::providerLastResponse() const
{
    std::lock_guard lock(m_providerLock);
    return m_providerLastResponse;
}

bool QzAdManager::providerViewIssued() const
{
    std::lock_guard lock(m_providerLock);
    return m_providerViewIssued;
}

std::optional<QDateTime> QzAdManager::backupStartTime() const
{
    std::lock_guard lock(m_providerLock);
    return m_backupStartTime;
}

bool QzAdManager::smaatoInitialized() const
{
    return m_smaatoInitialized;
}

bool QzAdManager::mobclixInitialized() const
{
    return m_mobclixInitialized;
}
