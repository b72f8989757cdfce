/*
 * Passes usage reports on to a single analytics client while the tracking setting is on. Each
 * report method asks activeClient() for the client and does nothing when it gets null. The client
 * is made by the first call that finds the setting on and no client in place.
 */
#include "InAppTrackingController.h"

#include "Classes/shell/settings/Configuration.h"
#include "Classes/shell/settings/Settings.h"
#include "platform/foundation/Bundle.h"
#include "platform/services/FileAnalyticsClient.h"

#include <QDir>

InAppTrackingController &InAppTrackingController::sharedInstance()
{
    // Never freed: reports may still arrive while the program exits.
    static auto *instance = new InAppTrackingController;
    return *instance;
}

void InAppTrackingController::resetSharedInstanceForTesting()
{
    // Dropping the client is enough, as activeClient() makes a new one when it finds none;
    // references to the controller stay valid.
    sharedInstance().setClientForTesting(nullptr);
}

void InAppTrackingController::setClientForTesting(std::shared_ptr<AnalyticsClient> client)
{
    std::lock_guard lock(m_mutex);
    m_client = std::move(client);
}

std::shared_ptr<AnalyticsClient> InAppTrackingController::activeClient()
{
    if (!Settings::sharedInstance().enableInAppTracking())
        return nullptr;
    // Check and creation share one lock, so two threads with a first report cannot make two
    // clients for the same file.
    std::lock_guard lock(m_mutex);
    if (!m_client) {
        m_client = std::make_shared<FileAnalyticsClient>(
            QDir(Bundle::dataDirectory()).filePath(QStringLiteral("analytics_events.jsonl")),
            Configuration::analyticsUploadUrl());
    }
    return m_client;
}

void InAppTrackingController::startSession()
{
    // The local shared_ptr keeps the client alive for the call, which runs after the lock is
    // released.
    if (const auto client = activeClient())
        client->startSession(Configuration::analyticsApplicationKey());
}

void InAppTrackingController::trackInAppStats(const QString &event)
{
    if (const auto client = activeClient())
        client->tagEvent(event);
}

void InAppTrackingController::trackInAppStatsWithAttribute(const QString &event,
                                                           const QString &attributeName,
                                                           const QString &value)
{
    if (const auto client = activeClient())
        client->tagEvent(event, {{attributeName, value}});
}

void InAppTrackingController::uploadTrackingData()
{
    if (const auto client = activeClient())
        client->upload();
}
