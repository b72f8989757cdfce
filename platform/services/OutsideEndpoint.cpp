/*
 * Checks an endpoint URL, posts the fields to it and turns the request's delegate callbacks into
 * one EndpointOutcome. start() either refuses or sends; after a send, a callback builds the
 * outcome and hands it to finish(), which stores it and runs the completion. m_outcome doubles as
 * the call's state: NotSent allows a start, Pending allows a cancel, and the other results are
 * final.
 */
#include "OutsideEndpoint.h"

#include "platform/net/NetworkError.h"

#include <QHostAddress>

#include <utility>

QString endpointResultName(EndpointOutcome::Result result)
{
    switch (result) {
    case EndpointOutcome::Result::NotSent:
        return QStringLiteral("not sent");
    case EndpointOutcome::Result::Pending:
        return QStringLiteral("pending");
    case EndpointOutcome::Result::Refused:
        return QStringLiteral("refused");
    case EndpointOutcome::Result::Succeeded:
        return QStringLiteral("succeeded");
    case EndpointOutcome::Result::Failed:
        return QStringLiteral("failed");
    case EndpointOutcome::Result::TimedOut:
        return QStringLiteral("timed out");
    case EndpointOutcome::Result::Unreachable:
        return QStringLiteral("unreachable");
    case EndpointOutcome::Result::Cancelled:
        return QStringLiteral("cancelled");
    }
    // Reached only by a value outside the enumeration; the switch has no default, so a compiler
    // can warn when a new result is not named.
    return QString();
}

bool isAcceptableEndpointUrl(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    // Plain http only to this machine's loopback address, where the local and fake services run.
    return scheme == QLatin1String("http") &&
           QHostAddress(url.host()) == QHostAddress(QHostAddress::LocalHost);
}

OutsideEndpointCall::OutsideEndpointCall(const QString &endpointUrl, const QVariantMap &fields,
                                         std::chrono::milliseconds timeout, Completion completion)
    : m_endpointUrl(endpointUrl), m_completion(std::move(completion))
{
    m_request.setUrlPath(endpointUrl);
    m_request.setHttpMethod(QStringLiteral("POST"));
    m_request.parameters() = fields;
    m_request.setTimeoutInterval(timeout);
    // The endpoints answer a short acknowledgement; nothing of it is read.
    m_request.setMaximumResponseBytes(64 * 1024);
}

OutsideEndpointCall::~OutsideEndpointCall()
{
    // m_request is destroyed after this body, so the delegate is cleared first; a callback during
    // its teardown would reach an object already being destroyed.
    m_request.setDelegate(nullptr);
}

void OutsideEndpointCall::start()
{
    if (m_outcome.result != EndpointOutcome::Result::NotSent)
        return;
    if (!isAcceptableEndpointUrl(QUrl(m_endpointUrl))) {
        EndpointOutcome refused;
        refused.result = EndpointOutcome::Result::Refused;
        refused.reason = QStringLiteral("the endpoint is not https (or http to 127.0.0.1)");
        finish(refused);
        return;
    }
    // State and delegate are set before send(), so that an outcome delivered during send() is
    // heard and is not overwritten with Pending.
    m_outcome.result = EndpointOutcome::Result::Pending;
    m_request.setDelegate(this);
    m_request.send();
}

void OutsideEndpointCall::cancel()
{
    // The outcome is not set here but in requestDidCancelLoad(). Before start() this does nothing,
    // and a later start() still sends.
    if (m_outcome.result == EndpointOutcome::Result::Pending)
        m_request.cancel();
}

void OutsideEndpointCall::requestDidFinishLoad(URLRequest *request)
{
    EndpointOutcome outcome;
    outcome.result = EndpointOutcome::Result::Succeeded;
    outcome.httpStatus = request->responseStatusCode();
    finish(outcome);
}

void OutsideEndpointCall::didFailLoadWithError(URLRequest *request, const NetworkError &error)
{
    EndpointOutcome outcome;
    outcome.httpStatus = request->responseStatusCode();
    outcome.errorCode = error.code;
    outcome.reason = error.localizedDescription;
    // A time-out and the three connection errors get results of their own; every other code
    // becomes Failed, with its code and text kept in the outcome.
    switch (error.code) {
    case NetworkError::TimedOut:
        outcome.result = EndpointOutcome::Result::TimedOut;
        break;
    case NetworkError::CannotConnectToHost:
    case NetworkError::CannotFindHost:
    case NetworkError::NotConnectedToInternet:
        outcome.result = EndpointOutcome::Result::Unreachable;
        break;
    default:
        outcome.result = EndpointOutcome::Result::Failed;
        break;
    }
    finish(outcome);
}

void OutsideEndpointCall::requestDidCancelLoad(URLRequest *)
{
    EndpointOutcome outcome;
    outcome.result = EndpointOutcome::Result::Cancelled;
    finish(outcome);
}

void OutsideEndpointCall::finish(const EndpointOutcome &outcome)
{
    // Stored first, so a completion that asks outcome() or isFinished() sees the final state. The
    // completion runs from a local variable and no member is used after it, so it outlives
    // m_completion.
    m_outcome = outcome;
    // Once: the completion is taken out before it runs.
    Completion completion = std::exchange(m_completion, nullptr);
    if (completion)
        completion(outcome);
}
