/*
 * Answers one process-wide network status, either forced by setNetworkStatus or taken from Qt's
 * backend, and tells started monitors when it changes. startNotifier enters a monitor in a
 * registry of weak references, hooks up the backend if that is still to be done, and posts a first
 * notification. Later changes reach the registered monitors through announceToAll when Qt reports
 * them and through postChange when a status is forced. registryMutex guards the registry, the
 * forced status and the backend flag, while a monitor's own mutex guards its notifying flag; the
 * two are not held together.
 */
#include "Reachability.h"

#include "MainThread.h"
#include "NotificationCenter.h"

#include <QCoreApplication>
#include <QNetworkInformation>

#include <optional>
#include <vector>

const QString Reachability::kReachabilityChangedNotification =
    QStringLiteral("kNetworkReachabilityChangedNotification");

namespace {

// Never destroyed: monitors owned by other statics (the settings) stop during exit, possibly
// after this file's own statics would have gone.
std::mutex &registryMutex = *new std::mutex;
// Weak references, so being started does not keep a monitor alive; expired entries are swept out
// by liveMonitors and stopNotifier.
std::vector<std::weak_ptr<Reachability>> &startedMonitors =
    *new std::vector<std::weak_ptr<Reachability>>;
std::optional<Reachability::NetworkStatus> forcedStatus;
bool backendWatched = false;

Reachability::NetworkStatus platformStatus()
{
    QNetworkInformation *information = QNetworkInformation::instance();
    // No backend is loaded, so reachable is assumed and callers go on to try their requests.
    if (information == nullptr)
        return Reachability::ReachableViaWiFi;
    switch (information->reachability()) {
    case QNetworkInformation::Reachability::Disconnected:
        return Reachability::NotReachable;
    case QNetworkInformation::Reachability::Unknown:
        // A backend that cannot tell must not keep the application offline.
        return Reachability::ReachableViaWiFi;
    // Local and site-wide reachability count as reachable too. Media other than cellular, wired
    // ones included, are reported as Wi-Fi.
    default:
        return information->transportMedium() == QNetworkInformation::TransportMedium::Cellular
                   ? Reachability::ReachableViaWWAN
                   : Reachability::ReachableViaWiFi;
    }
}

// Returns strong references so that callers can notify after the registry lock is released, with
// no monitor vanishing midway.
std::vector<std::shared_ptr<Reachability>> liveMonitors()
{
    std::vector<std::shared_ptr<Reachability>> live;
    std::lock_guard lock(registryMutex);
    std::erase_if(startedMonitors, [](const auto &weak) { return weak.expired(); });
    for (const auto &weak : startedMonitors) {
        if (auto monitor = weak.lock())
            live.push_back(monitor);
    }
    return live;
}

void announceToAll()
{
    for (const auto &monitor : liveMonitors()) {
        NotificationCenter::defaultCenter().postOnMainThread(
            Reachability::kReachabilityChangedNotification, monitor.get(), {}, false);
    }
}

// Loads Qt's backend once, on the main thread, and forwards its changes to every monitor.
void watchPlatform()
{
    // Runs with registryMutex held by startNotifier, which protects the flag. Off the main thread
    // it leaves the flag unset, so a later start on the main thread still does the loading.
    if (backendWatched || !MainThread::isMainThread())
        return;
    // Set before loading, so a failed load is not tried again.
    backendWatched = true;
    if (!QNetworkInformation::loadDefaultBackend())
        return;
    QNetworkInformation *information = QNetworkInformation::instance();
    QObject::connect(information, &QNetworkInformation::reachabilityChanged,
                     QCoreApplication::instance(), [] {
                         bool forced = false;
                         {
                             std::lock_guard lock(registryMutex);
                             forced = forcedStatus.has_value();
                         }
                         // While a status is forced, platform changes do not alter what monitors
                         // report, so they are not announced. The lock is released first because
                         // announceToAll takes the same mutex.
                         if (!forced)
                             announceToAll();
                     });
}

} // namespace

std::shared_ptr<Reachability> Reachability::reachabilityWithHostName(const QString &hostName)
{
    // The constructor is private and out of reach for make_shared. Ownership by shared_ptr is
    // required, since weak_from_this supplies the registry entry.
    return std::shared_ptr<Reachability>(new Reachability(hostName));
}

Reachability::~Reachability() = default;

Reachability::NetworkStatus Reachability::networkStatus()
{
    {
        std::lock_guard lock(registryMutex);
        if (forcedStatus)
            return *forcedStatus;
    }
    return platformStatus();
}

Reachability::NetworkStatus Reachability::currentReachabilityStatus() const
{
    return networkStatus();
}

bool Reachability::startNotifier()
{
    {
        std::lock_guard lock(m_mutex);
        // A second start while notifying adds no second entry and posts nothing, so a change is
        // not announced twice for one monitor.
        if (m_notifying)
            return true;
        m_notifying = true;
    }
    {
        std::lock_guard lock(registryMutex);
        startedMonitors.push_back(weak_from_this());
        watchPlatform();
    }
    postChange();
    return true;
}

void Reachability::stopNotifier()
{
    {
        std::lock_guard lock(m_mutex);
        m_notifying = false;
    }
    std::lock_guard lock(registryMutex);
    // Also drops entries whose monitor has gone. Stopping a monitor that was not started is
    // harmless.
    std::erase_if(startedMonitors, [this](const auto &weak) {
        auto monitor = weak.lock();
        return !monitor || monitor.get() == this;
    });
}

bool Reachability::isNotifying() const
{
    std::lock_guard lock(m_mutex);
    return m_notifying;
}

void Reachability::postChange()
{
    // The monitor may be gone by the time the main thread runs; hold it until then.
    std::weak_ptr<Reachability> weak = weak_from_this();
    MainThread::post([weak] {
        // Checked on delivery, so a notification still queued when the monitor is stopped is
        // dropped.
        if (auto monitor = weak.lock(); monitor && monitor->isNotifying()) {
            NotificationCenter::defaultCenter().post(kReachabilityChangedNotification,
                                                     monitor.get());
        }
    });
}

void Reachability::setNetworkStatus(NetworkStatus status)
{
    {
        std::lock_guard lock(registryMutex);
        forcedStatus = status;
    }
    // Runs after the lock is released, as liveMonitors takes it again. A change is posted even if
    // the new status equals the old one.
    for (const auto &monitor : liveMonitors())
        monitor->postChange();
}

void Reachability::resetNetworkStatus()
{
    // Posts nothing; monitors report the platform's status from the next query on.
    std::lock_guard lock(registryMutex);
    forcedStatus.reset();
}
