#pragma once

#include "ScreenFixture.h"

#include "Classes/shell/ads/QzAdManager.h"
#include "Classes/shell/ads/QzAdViewDelegate.h"
#include "platform/foundation/ManualClock.h"
#include "platform/foundation/ManualScheduler.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/services/AdNetworkSdk.h"
#include "platform/ui/navigation/ScreenRegistration.h"

#include <QCoreApplication>

// A screen with a banner slot, as far as the ad manager can tell.
class AdHostTestScreen : public ViewController, public QzAdViewDelegate
{
    Q_OBJECT

public:
    using ViewController::ViewController;

    void adDidLoad() override { events << QStringLiteral("load"); }
    void adFailedToLoad() override { events << QStringLiteral("fail"); }
    void adActionStart() override { events << QStringLiteral("start"); }
    void adActionFinished() override { events << QStringLiteral("finish"); }
    void displayController(ViewController *controller) override
    {
        events << QStringLiteral("display");
        presentModalViewController(controller, true);
    }
    void dismissController(ViewController *) override
    {
        events << QStringLiteral("dismiss");
        dismissModalViewControllerAnimated(true);
    }
    ViewController *adPresentingViewController() override { return this; }

    QStringList events;
};

// A screen without one (a settings screen).
class PlainTestScreen : public ViewController
{
    Q_OBJECT

public:
    using ViewController::ViewController;
};

// The ad manager over a manual clock and scheduler, with both SDKs never started and a counter
// of its notifications. Screens "tt://adhost" (a host) and "tt://plain" (no host) can be opened.
class AdFixture : public ScreenFixture
{
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        clock = std::make_shared<ManualClock>();
        Clock::setCurrent(clock);
        scheduler = std::make_shared<ManualScheduler>(clock);
        Scheduler::setShared(scheduler);
        AdNetworkSdk::resetForTesting();
        QzAdManager::resetSharedInstanceForTesting();
        NotificationCenter &center = NotificationCenter::defaultCenter();
        center.addObserver(this, QzAdManager::kRenewNotification,
                           [this](const Notification &) { ++renewals; });
        center.addObserver(this, QzAdManager::kStartNotification,
                           [this](const Notification &) { ++starts; });
        registerScreen<AdHostTestScreen>(
            this, u"tt://adhost"_s,
            [](const QString &, const QVariantMap &) { return new AdHostTestScreen; });
        registerScreen<PlainTestScreen>(
            this, u"tt://plain"_s,
            [](const QString &, const QVariantMap &) { return new PlainTestScreen; });
    }

    void TearDown() override
    {
        NotificationCenter::defaultCenter().removeObserver(this);
        Navigator::sharedInstance().urlMap().removeAllURLs(this);
        resetScreens();
        QzAdManager::resetSharedInstanceForTesting();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        AdNetworkSdk::resetForTesting();
        Scheduler::resetShared();
        Clock::resetCurrent();
        ScreenFixture::TearDown();
    }

    static void setAdNetworks(const QString &text)
    {
        Settings::sharedInstance().setInitializedSettings(
            {{QzAdManager::kAdNetworksSetting, text}});
    }

    // Delivers the notifications posted for a later turn of the main loop.
    static void drainPosts()
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    // Moves time on by `seconds`, running the checks that fall due, and delivers their posts.
    void advance(double seconds)
    {
        scheduler->advance(seconds);
        drainPosts();
    }

    QzAdManager &manager() { return QzAdManager::sharedInstance(); }

    std::shared_ptr<ManualClock> clock;
    std::shared_ptr<ManualScheduler> scheduler;
    int renewals = 0;
    int starts = 0;
};
