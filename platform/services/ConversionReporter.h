#pragma once

#include "OutsideEndpoint.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// The ad-conversion reporter: tells the conversion network that the application was launched,
// and sees the launch links that come back from its campaigns.
//
// Its creator configures it with the endpoint (a configuration value) and a random identifier of
// this installation, which it keeps (never the device's own id). A launch report is one POST to
// the endpoint (see OutsideEndpoint.h for which endpoints are accepted) with the fields
//   "event"            "launch"
//   "installation_id"  the installation identifier
//   "click_id"         the click id of the last own launch link, when one came
// followed by the caller's extra values, which cannot replace those three. The outcome of the
// last report is kept for tests and diagnostics.
//
// A launch link is the reporter's own when its query carries kClickIdParameter; the click id
// then goes with the next report. Every handled link is kept (the last kMaximumKeptLinks).
//
// With logging on, each report and its outcome are logged (never the installation identifier
// or a link's text); with logging off it is silent but for refusals.
//
// Threading: configure(), reportLaunch(), handleLaunchUrl() and resetForTesting() belong to the
// main thread, whose event loop answers the reports. The readers may be called from any thread.
class ConversionReporter
{
public:
    static constexpr const char *kClickIdParameter = "conversion_click_id";
    static constexpr int kMaximumKeptLinks = 20;
    static constexpr int kMaximumClickIdLength = 128;

    struct Report
    {
        // The fields sent, without the installation identifier.
        QVariantMap fields;
        EndpointOutcome outcome;
    };

    static ConversionReporter &sharedInstance();
    // Cancels reports in flight and forgets configuration, links and outcomes (tests).
    static void resetForTesting();

    // A fresh random identifier for a new installation (a lower-case GUID without braces).
    static QString newInstallationIdentifier();

    void configure(const QString &endpointUrl, const QString &installationId);
    void setTimeoutInterval(std::chrono::milliseconds timeout);

    void setLoggingEnabled(bool enabled);
    bool isLoggingEnabled() const;

    // Sends a launch report; its outcome arrives later through lastReport(). Without an
    // endpoint or an installation identifier the report is refused.
    void reportLaunch(const QVariantMap &extraValues);
    // Keeps the link; answers whether it was one of the reporter's own.
    bool handleLaunchUrl(const QUrl &url);

    std::optional<Report> lastReport() const;
    QList<QUrl> handledLaunchUrls() const;
    QString pendingClickId() const;

private:
    ConversionReporter() = default;
    void record(const Report &report);

    mutable std::mutex m_mutex;
    QString m_endpointUrl;
    QString m_installationId;
    std::chrono::milliseconds m_timeout = OutsideEndpointCall::kDefaultTimeout;
    bool m_logging = false;
    QString m_clickId;
    QList<QUrl> m_links;
    std::optional<Report> m_lastReport;
    // Calls in flight or finished since the last report started; main thread only.
    std::vector<std::unique_ptr<OutsideEndpointCall>> m_calls;
};
