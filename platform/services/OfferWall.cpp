/*
 * Checks an application id, posts it to the configured endpoint and keeps the result for readers
 * on other threads. connect() records Pending and starts an OutsideEndpointCall, whose completion
 * records the final outcome and, on success, the id. m_mutex guards the configuration, the outcome
 * and the connected id, while m_call stays outside it. configure() has to come before connect(),
 * which copies the endpoint and timeout as it begins.
 */
#include "OfferWall.h"

#include <QDebug>
#include <QRegularExpression>

OfferWall &OfferWall::sharedInstance()
{
    static OfferWall *instance = new OfferWall();
    return *instance;
}

void OfferWall::resetForTesting()
{
    OfferWall &wall = sharedInstance();
    // A destroyed call aborts without calling back.
    wall.m_call.reset();
    std::lock_guard lock(wall.m_mutex);
    wall.m_endpointUrl.clear();
    wall.m_timeout = OutsideEndpointCall::kDefaultTimeout;
    wall.m_lastOutcome.reset();
    wall.m_connectedId.clear();
}

bool OfferWall::isValidApplicationId(const QString &applicationId)
{
    static const QRegularExpression guid(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
    // The length is checked as well because `$` also matches before a final newline: a GUID
    // followed by "\n" has 37 characters and is refused here.
    return applicationId.size() == 36 && guid.match(applicationId).hasMatch();
}

void OfferWall::configure(const QString &endpointUrl)
{
    std::lock_guard lock(m_mutex);
    m_endpointUrl = endpointUrl;
}

void OfferWall::setTimeoutInterval(std::chrono::milliseconds timeout)
{
    std::lock_guard lock(m_mutex);
    m_timeout = timeout;
}

void OfferWall::connect(const QString &applicationId)
{
    // Both refusals below return before m_call is touched, so a connect already in flight goes on,
    // and m_connectedId keeps its value.
    EndpointOutcome refused;
    refused.result = EndpointOutcome::Result::Refused;
    if (!isValidApplicationId(applicationId)) {
        // Only its length: a wrong value may be anything, including a pasted secret.
        qWarning() << "OfferWall: connect refused: the application id is not a lower-case GUID"
                   << "(length" << applicationId.size() << ")";
        refused.reason = QStringLiteral("the application id is not a lower-case GUID");
        record(refused);
        return;
    }
    QString endpoint;
    std::chrono::milliseconds timeout{};
    {
        // Copied in a scope of its own: record() takes the same non-recursive mutex, so calling it
        // with this lock held would deadlock.
        std::lock_guard lock(m_mutex);
        endpoint = m_endpointUrl;
        timeout = m_timeout;
    }
    if (endpoint.isEmpty()) {
        qWarning() << "OfferWall: connect refused: no endpoint configured";
        refused.reason = QStringLiteral("not configured");
        record(refused);
        return;
    }

    // The replaced call is destroyed first, which aborts it silently.
    m_call.reset();
    // Recorded before start(), which may refuse the endpoint and run the completion at once;
    // recorded later, Pending would overwrite that final outcome.
    EndpointOutcome pending;
    pending.result = EndpointOutcome::Result::Pending;
    record(pending);
    m_call = std::make_unique<OutsideEndpointCall>(
        endpoint, QVariantMap{{QStringLiteral("application_id"), applicationId}}, timeout,
        [this, applicationId](const EndpointOutcome &outcome) {
            record(outcome);
            if (outcome.result == EndpointOutcome::Result::Succeeded) {
                std::lock_guard lock(m_mutex);
                // Set on success only, so a failed connect leaves the id of the last accepted one.
                m_connectedId = applicationId;
                return;
            }
            qWarning().noquote() << "OfferWall: connect" << endpointResultName(outcome.result)
                                 << "status" << outcome.httpStatus << "error" << outcome.errorCode
                                 << outcome.reason;
        });
    m_call->start();
}

std::optional<EndpointOutcome> OfferWall::lastOutcome() const
{
    std::lock_guard lock(m_mutex);
    return m_lastOutcome;
}

QString OfferWall::connectedApplicationId() const
{
    std::lock_guard lock(m_mutex);
    return m_connectedId;
}

void OfferWall::record(const EndpointOutcome &outcome)
{
    std::lock_guard lock(m_mutex);
    m_lastOutcome = outcome;
}
