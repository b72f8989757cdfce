/*
 * Builds the ground that conversation screens stand on in tests: real bundle resources and style
 * sheet, but replaced analytics, location and chat services. SetUp swaps the doubles into the
 * shared controllers once the base fixture is ready, and TearDown resets those controllers after
 * the base fixture has gone. A test drives the doubles through the static helpers, then reads what
 * happened from the recorded events and the list of opened URLs.
 */
#pragma once

#include "Classes/engine/ChatServiceManager.h"
#include "Classes/shell/analytics/InAppTrackingController.h"
#include "Classes/shell/location/GeoLocationController.h"
#include "Classes/shell/styles/GlobalStyleSheet.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Localizer.h"
#include "platform/services/AnalyticsClient.h"
#include "tests/engine/EngineFixture.h"
#include "tests/shell/ScreenFixture.h"

#include <QStringList>

#include <mutex>

// Keeps every usage event as "event|attribute=value".
class RecordingAnalyticsClient : public AnalyticsClient
{
public:
    void startSession(const QString &) override {}
    void tagEvent(const QString &name) override { record(name); }
    // Attributes follow the name in the container's own order, so an event "tap" with the
    // attribute from=menu is kept as "tap|from=menu".
    void tagEvent(const QString &name, const Attributes &attributes) override
    {
        QString text = name;
        for (auto it = attributes.cbegin(); it != attributes.cend(); ++it)
            text += u'|' + it.key() + u'=' + it.value();
        record(text);
    }
    bool upload() override { return true; }

    QStringList events() const
    {
        // The list is copied under the lock, so a caller can go through it while further events
        // are recorded.
        std::lock_guard lock(m_mutex);
        return m_events;
    }

private:
    void record(const QString &text)
    {
        std::lock_guard lock(m_mutex);
        m_events << text;
    }

    // Mutable because events() is const and still has to lock it.
    mutable std::mutex m_mutex;
    QStringList m_events;
};

// A location manager whose answers the test gives: a fix, or the user's refusal.
class StubPositionSource : public PositionSource
{
public:
    void startUpdates() override { m_updating = true; }
    void stopUpdates() override { m_updating = false; }
    bool isUpdating() const override { return m_updating; }

    // Each of these three reports at once, whether or not updates were started.
    void fix() { reportPosition(GeoPosition::at(52.5, 13.4, 1700000000)); }
    void refuse() { reportError({kErrorDomain, kErrorDenied, u"refused"_s}); }
    void unknown() { reportError({kErrorDomain, kErrorLocationUnknown, u"no fix yet"_s}); }

private:
    bool m_updating = false;
};

// Conversation screens over the real bundle (icons, strings, themes) and the application's style
// sheet, with a recording usage client, an empty chat-service registry and a stub location
// manager. URLs given to recordOpenings are mapped to operations that note each opening.
class ConversationScreenFixture : public ScreenFixture
{
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        markLaunchedBefore();
        qunsetenv("KOLVO_RESOURCES");
        Bundle::resetForTesting();
        Localizer::setTable({});
        selectTheme(u"default"_s);
        GlobalStyleSheet::install();
        // The fixture and the controller share this client, so a test can read the events the
        // controller sends.
        analytics = std::make_shared<RecordingAnalyticsClient>();
        InAppTrackingController::resetSharedInstanceForTesting();
        InAppTrackingController::sharedInstance().setClientForTesting(analytics);
        Settings::sharedInstance().setEnableInAppTracking(true);
        ChatServiceManager::resetSharedInstanceForTesting();
        // The factory is set before the controller is reset, so that a controller made afterwards
        // gets the stub.
        GeoLocationController::setSourceFactoryForTesting(
            [] { return std::make_unique<StubPositionSource>(); });
        GeoLocationController::resetSharedInstanceForTesting();
    }

    void TearDown() override
    {
        ScreenFixture::TearDown();
        GeoLocationController::resetSharedInstanceForTesting();
        // Cleared after the reset, so that no stub factory is left over for later tests.
        GeoLocationController::setSourceFactoryForTesting({});
        ChatServiceManager::resetSharedInstanceForTesting();
        InAppTrackingController::resetSharedInstanceForTesting();
    }

    static StubPositionSource &locationManager()
    {
        // The cast to a reference throws std::bad_cast if the controller holds some other source.
        return dynamic_cast<StubPositionSource &>(
            GeoLocationController::sharedInstance().locationManager());
    }

    static std::shared_ptr<TestChatService> addChatService(int serviceId, bool ready,
                                                           bool disabled = false)
    {
        auto service = ChatService::create<TestChatService>(
            {{u"id"_s, QString::number(serviceId)}, {u"name"_s, u"Service %1"_s.arg(serviceId)}});
        // Both flags are set before the service is added, so the manager receives it in its final
        // state.
        service->setIsReady(ready);
        service->setIsDisabled(disabled);
        ChatServiceManager::sharedInstance().addChatService(service);
        return service;
    }

    void recordOpenings(const QStringList &urls)
    {
        // The lambda copies the URL, because the operation runs long after the loop variable is
        // gone.
        for (const QString &url : urls)
            Navigator::sharedInstance().urlMap().fromObjectOperation(
                this, url, nullptr, [this, url](const QVariantMap &) { opened << url; });
    }

    // The title of the alert in front, or empty.
    static QString alertTitle()
    {
        // A null pointer means that no alert is up.
        AlertView *alert = AlertView::visibleAlert();
        return alert ? alert->title() : QString();
    }

    std::shared_ptr<RecordingAnalyticsClient> analytics;
    QStringList opened;
};
