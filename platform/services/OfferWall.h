#pragma once

#include "OutsideEndpoint.h"

#include <QString>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>

// The offer-wall network. connect() announces the application to the network's endpoint (a
// configuration value) with one POST carrying "application_id"; see OutsideEndpoint.h for which
// endpoints are accepted.
//
// The application id is a configuration value in one fixed form: a 36-character lower-case GUID
// (8-4-4-4-12 hexadecimal digits). Anything else is refused and logged (by its length only) and
// nothing is sent. A connect while one is in flight replaces it.
//
// Threading: configure(), connect() and resetForTesting() belong to the main thread, whose event
// loop answers the request. The readers may be called from any thread.
class OfferWall
{
public:
    static OfferWall &sharedInstance();
    // Cancels a connect in flight and forgets configuration and outcome (tests).
    static void resetForTesting();

    static bool isValidApplicationId(const QString &applicationId);

    void configure(const QString &endpointUrl);
    void setTimeoutInterval(std::chrono::milliseconds timeout);

    void connect(const QString &applicationId);

    // The outcome of the last connect; nothing before the first.
    std::optional<EndpointOutcome> lastOutcome() const;
    // The id of the last connect the endpoint accepted; empty when none was.
    QString connectedApplicationId() const;

private:
    OfferWall() = default;
    void record(const EndpointOutcome &outcome);

    mutable std::mutex m_mutex;
    QString m_endpointUrl;
    std::chrono::milliseconds m_timeout = OutsideEndpointCall::kDefaultTimeout;
    std::optional<EndpointOutcome> m_lastOutcome;
    QString m_connectedId;
    // Main thread only.
    std::unique_ptr<OutsideEndpointCall> m_call;
};
