#pragma once

#include "OutsideEndpoint.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

// The sharing kit's microblog sharer: posts one text item to the microblog service's configured
// endpoint (a multipart POST with the field "status"; see OutsideEndpoint.h for the endpoints
// accepted). Around each post it posts the kit's activity notifications, "started" before the
// request goes and "finished" once it has ended whatever the outcome, so that a screen may hold
// the user's touches meanwhile. One post at a time: a share while one is in flight is refused.
//
// The post's text is never logged.
//
// Threading: main thread (its event loop answers the post). Ownership: a shared instance, never
// freed; it owns the call in flight.
class MicroblogSharer
{
public:
    static const QString kActivityStartedNotification;
    static const QString kActivityFinishedNotification;

    static MicroblogSharer &sharedInstance();
    // Cancels a post in flight (its completion does not run) and forgets the configuration.
    static void resetForTesting();

    void configure(const QString &endpointUrl);
    QString endpointUrl() const;
    void setTimeoutInterval(std::chrono::milliseconds timeout);

    bool isSharing() const;
    // Posts `text`; `done` runs once on the main thread with the outcome, while `context` lives.
    // Answers false, running nothing, while another post is in flight.
    bool shareText(const QString &text, QObject *context,
                   std::function<void(const EndpointOutcome &outcome)> done);

    // The outcome of the last post that finished.
    std::optional<EndpointOutcome> lastOutcome() const;

private:
    MicroblogSharer() = default;

    mutable std::mutex m_mutex;
    QString m_endpointUrl;
    std::chrono::milliseconds m_timeout = OutsideEndpointCall::kDefaultTimeout;
    std::unique_ptr<OutsideEndpointCall> m_call;
    std::optional<EndpointOutcome> m_lastOutcome;
};
