#pragma once

#include "platform/net/URLRequest.h"
#include "platform/net/URLRequestDelegate.h"

#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <chrono>
#include <functional>

// The one way the outside stand-ins (conversion reporter, offer wall) reach their endpoints: a
// multipart POST of a few text fields, sent at most once, answered on the sending thread.
//
// Endpoints come from the configuration, so they are checked before anything is sent: https to
// any host, or plain http to 127.0.0.1 only (the local and fake services). Anything else is
// refused without a connection.
//
// Threading: an OutsideEndpointCall belongs to the thread that starts it; that thread's event
// loop must turn until the call has finished. The completion runs on that thread, once.

// What became of one call.
struct EndpointOutcome
{
    enum class Result {
        // Not started yet.
        NotSent,
        // Sent, no answer yet.
        Pending,
        // Refused before sending (an endpoint or a value that may not be sent).
        Refused,
        // Answered with a success status.
        Succeeded,
        // Answered with a failure status, or failed in a way other than those below.
        Failed,
        // Nothing came back within the call's timeout.
        TimedOut,
        // No connection could be made (nothing listening, no such host, no network).
        Unreachable,
        // Cancelled before it finished.
        Cancelled,
    };

    Result result = Result::NotSent;
    // The reply's HTTP status; 0 when none came.
    int httpStatus = 0;
    // The load's error code (NetworkError::Code); 0 when it succeeded or was not sent.
    int errorCode = 0;
    // Why it was refused or failed; never holds the fields sent.
    QString reason;

    bool isFinished() const { return result != Result::NotSent && result != Result::Pending; }
};

// The result's name for logs ("succeeded", "timed out", ...).
QString endpointResultName(EndpointOutcome::Result result);

// Whether `url` may be sent to: https with a host, or http to 127.0.0.1.
bool isAcceptableEndpointUrl(const QUrl &url);

class OutsideEndpointCall : private URLRequestDelegate
{
public:
    using Completion = std::function<void(const EndpointOutcome &outcome)>;

    static constexpr std::chrono::milliseconds kDefaultTimeout{30000};

    OutsideEndpointCall(const QString &endpointUrl, const QVariantMap &fields,
                        std::chrono::milliseconds timeout, Completion completion);
    OutsideEndpointCall(const OutsideEndpointCall &) = delete;
    OutsideEndpointCall &operator=(const OutsideEndpointCall &) = delete;
    // Destroying an unfinished call aborts it without calling the completion.
    ~OutsideEndpointCall() override;

    // Sends the fields, or refuses an endpoint that may not be used (the completion runs before
    // this returns). Does nothing when already started.
    void start();
    void cancel();

    EndpointOutcome outcome() const { return m_outcome; }
    bool isFinished() const { return m_outcome.isFinished(); }

private:
    void requestDidFinishLoad(URLRequest *request) override;
    void didFailLoadWithError(URLRequest *request, const NetworkError &error) override;
    void requestDidCancelLoad(URLRequest *request) override;
    void finish(const EndpointOutcome &outcome);

    URLRequest m_request;
    const QString m_endpointUrl;
    Completion m_completion;
    EndpointOutcome m_outcome;
};
