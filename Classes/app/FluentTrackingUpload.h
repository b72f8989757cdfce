#pragma once

#include "platform/net/URLRequest.h"
#include "platform/net/URLRequestDelegate.h"

#include <QUrl>

#include <chrono>

// One launch report to the conversion tracker: a GET sent once through the sending thread's
// shared network manager and answered there, asynchronously; nothing waits for it. Destroying an
// unfinished upload aborts it silently, so that a report that hangs never keeps the program
// from quitting.
//
// Threading: belongs to the thread that starts it (the main thread), whose event loop turns.
class FluentTrackingUpload : private URLRequestDelegate
{
public:
    static constexpr std::chrono::milliseconds kTimeout{15000};

    explicit FluentTrackingUpload(const QUrl &url);
    ~FluentTrackingUpload() override;
    FluentTrackingUpload(const FluentTrackingUpload &) = delete;
    FluentTrackingUpload &operator=(const FluentTrackingUpload &) = delete;

    void start();
    bool isFinished() const { return m_finished; }
    // Whether the tracker took the report (HTTP 200); false until it has finished.
    bool succeeded() const { return m_succeeded; }

private:
    void requestDidFinishLoad(URLRequest *request) override;
    void didFailLoadWithError(URLRequest *request, const NetworkError &error) override;
    void requestDidCancelLoad(URLRequest *request) override;
    void finish(bool succeeded);

    URLRequest m_request;
    bool m_finished = false;
    bool m_succeeded = false;
};
