#pragma once

#include <QString>

#include <memory>
#include <mutex>

class AnalyticsClient;

// The application's only door to the usage-analytics client: every report goes through it, and
// every operation first reads Settings.enableInAppTracking ("enable_in_app_tracking") and does
// nothing while it is NO. Turning the setting off stops later reports; it does not stop a
// recording already started.
//
// Usage events name the screen as the event and the control as the value of the attribute
// "Clicked" (or "Updated" for profile items).
//
// The client is the application's FileAnalyticsClient, keeping its events in
// "analytics_events.jsonl" in the data folder and uploading them to
// Configuration::analyticsUploadUrl(); tests put a client of their own in its place.
//
// Threading: a shared instance, made on first use and never freed. Reports come from the main
// thread, the upload from the network thread; the facade holds only the client, behind a lock,
// and the client is thread-safe.
class InAppTrackingController
{
public:
    static InAppTrackingController &sharedInstance();
    // Goes back to the application's client, made afresh on next use (tests).
    static void resetSharedInstanceForTesting();

    // Puts `client` in place of the application's client (tests).
    void setClientForTesting(std::shared_ptr<AnalyticsClient> client);

    // Starts the client's recording with Configuration::analyticsApplicationKey().
    void startSession();
    // Reports an event without attributes.
    void trackInAppStats(const QString &event);
    // Reports an event with the one attribute {attributeName: value}.
    void trackInAppStatsWithAttribute(const QString &event, const QString &attributeName,
                                      const QString &value);
    // Asks the client to upload what it has collected; blocks until the endpoint answered.
    void uploadTrackingData();

private:
    InAppTrackingController() = default;
    // The client to use, or null while tracking is off.
    std::shared_ptr<AnalyticsClient> activeClient();

    std::mutex m_mutex;
    std::shared_ptr<AnalyticsClient> m_client;
};
