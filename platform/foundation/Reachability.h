#pragma once

#include <QString>

#include <memory>
#include <mutex>

// Network reachability for a host. Statuses are those of the platform: 0 not reachable,
// 1 reachable by Wi-Fi (or any wired network), 2 reachable by the mobile network.
//
// All monitors share one view of the network: Qt's network information backend when one loads,
// otherwise "reachable by Wi-Fi". Tests replace the status with setNetworkStatus(). A started
// monitor posts kReachabilityChangedNotification (object: the monitor) on the main thread once
// right after starting, with the status at start, and then at every change.
class Reachability : public std::enable_shared_from_this<Reachability>
{
public:
    enum NetworkStatus { NotReachable = 0, ReachableViaWiFi = 1, ReachableViaWWAN = 2 };

    static const QString kReachabilityChangedNotification;

    static std::shared_ptr<Reachability> reachabilityWithHostName(const QString &hostName);

    QString hostName() const { return m_hostName; }
    NetworkStatus currentReachabilityStatus() const;
    bool startNotifier();
    void stopNotifier();
    bool isNotifying() const;

    // The status every monitor reports from now on; posts a change from each started monitor.
    static void setNetworkStatus(NetworkStatus status);
    // Back to the platform's view of the network (tests).
    static void resetNetworkStatus();
    static NetworkStatus networkStatus();

    ~Reachability();

private:
    explicit Reachability(const QString &hostName) : m_hostName(hostName) {}
    void postChange();

    const QString m_hostName;
    mutable std::mutex m_mutex;
    bool m_notifying = false;
};
