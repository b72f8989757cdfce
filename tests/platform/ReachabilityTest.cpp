/*
 * Drives host monitors through a forced network status and checks which of them post and on which
 * thread. The fixture sets WiFi before each test, and observers filtered by monitor append the
 * status they read at delivery to a local list. Posts arrive through the main event loop, so a
 * test must wait or process events before it looks at the list.
 */
#include "platform/foundation/Reachability.h"
#include "platform/foundation/NotificationCenter.h"
#include "tests/support/TempEnvironment.h"

#include <QThread>

using namespace Qt::StringLiterals;

class ReachabilityTest : public TempEnvironment
{
protected:
    void SetUp() override
    {
        TempEnvironment::SetUp();
        Reachability::setNetworkStatus(Reachability::ReachableViaWiFi);
    }
    void TearDown() override
    {
        // The observer lambdas hold references to locals of the test body, which are gone by now,
        // so the registrations have to end here.
        NotificationCenter::defaultCenter().removeObserver(this);
        Reachability::resetNetworkStatus();
        TempEnvironment::TearDown();
    }
};

TEST_F(ReachabilityTest, AStartedMonitorAnnouncesTheStatusAtStartAndEveryChange)
{
    auto monitor = Reachability::reachabilityWithHostName(u"example.net"_s);
    auto quiet = Reachability::reachabilityWithHostName(u"example.net"_s);
    std::vector<int> seen;
    NotificationCenter::defaultCenter().addObserver(
        this, Reachability::kReachabilityChangedNotification,
        [&](const Notification &n) {
            EXPECT_TRUE(QThread::currentThread() == qApp->thread());
            seen.push_back(
                static_cast<const Reachability *>(n.object)->currentReachabilityStatus());
        },
        monitor.get());
    NotificationCenter::defaultCenter().addObserver(
        this, Reachability::kReachabilityChangedNotification,
        [&](const Notification &) { ADD_FAILURE() << "a monitor that was never started posted"; },
        quiet.get());

    ASSERT_TRUE(monitor->startNotifier());
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 1; }));
    EXPECT_EQ(seen.back(), Reachability::ReachableViaWiFi);

    // Changes made on another thread still reach observers on the main thread.
    std::unique_ptr<QThread> worker(
        QThread::create([] { Reachability::setNetworkStatus(Reachability::NotReachable); }));
    worker->start();
    // Blocking here keeps the main loop from running, so the change is complete before its post
    // can be delivered and the handler reads NotReachable.
    worker->wait();
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen.back(), Reachability::NotReachable);

    monitor->stopNotifier();
    // Stopping ends the posts but not the readings: the list stays at two while the stopped
    // monitor still reports the new status.
    Reachability::setNetworkStatus(Reachability::ReachableViaWWAN);
    QCoreApplication::processEvents();
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(monitor->currentReachabilityStatus(), Reachability::ReachableViaWWAN);
}

TEST_F(ReachabilityTest, AMonitorReleasedBeforeItsFirstPostIsNotAnnounced)
{
    int posts = 0;
    // With no object given, a post from any monitor would be counted.
    NotificationCenter::defaultCenter().addObserver(this,
                                                    Reachability::kReachabilityChangedNotification,
                                                    [&](const Notification &) { ++posts; });
    {
        auto monitor = Reachability::reachabilityWithHostName(u"example.net"_s);
        monitor->startNotifier();
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(posts, 0);
}
