#pragma once

// What the URL request tests share: a delegate that records every callback, a response that
// reports what it read, and a fixture with a fake service over plain HTTP.

#include "platform/net/AuthenticationChallenge.h"
#include "platform/net/NetworkError.h"
#include "platform/net/URLRequest.h"
#include "platform/net/URLRequestDelegate.h"
#include "platform/net/URLResponse.h"
#include "tests/support/TempEnvironment.h"
#include "tools/fakeservice/FakeService.h"

#include <QCoreApplication>
#include <QThread>

#include <functional>
#include <mutex>
#include <optional>
#include <vector>

// Records every callback with the thread it came on; hooks let a test act inside a callback.
class RecordingDelegate : public URLRequestDelegate
{
public:
    struct Event
    {
        QString name;
        QThread *thread = nullptr;
    };

    void requestDidStartLoad(URLRequest *request) override
    {
        add(QStringLiteral("start"));
        if (onStart)
            onStart(request);
    }
    void requestDidUploadData(URLRequest *, qint64 bytesSent, qint64 bytesTotal) override
    {
        add(QStringLiteral("upload"));
        lastBytesSent = bytesSent;
        lastBytesTotal = bytesTotal;
    }
    void requestDidFinishLoad(URLRequest *request) override
    {
        add(QStringLiteral("finish"));
        if (onFinish)
            onFinish(request);
    }
    void didFailLoadWithError(URLRequest *, const NetworkError &failure) override
    {
        add(QStringLiteral("fail"));
        error = failure;
    }
    void requestDidCancelLoad(URLRequest *) override { add(QStringLiteral("cancel")); }
    void didReceiveAuthenticationChallenge(URLRequest *request,
                                           AuthenticationChallenge &challenge) override
    {
        add(QStringLiteral("challenge"));
        challenges.push_back(
            {challenge.host(), challenge.realm(), challenge.previousFailureCount()});
        if (onChallenge)
            onChallenge(request, challenge);
    }

    // Callback names without the upload progress, whose count depends on the transport.
    QStringList names() const
    {
        QStringList result;
        for (const Event &event : events()) {
            if (event.name != QLatin1String("upload"))
                result.append(event.name);
        }
        return result;
    }
    std::vector<Event> events() const
    {
        std::lock_guard lock(mutex);
        return m_events;
    }
    bool ended() const
    {
        const QStringList all = names();
        return all.contains(QLatin1String("finish")) || all.contains(QLatin1String("fail")) ||
               all.contains(QLatin1String("cancel"));
    }

    struct Challenge
    {
        QString host;
        QString realm;
        int previousFailureCount;
    };

    std::function<void(URLRequest *)> onStart;
    std::function<void(URLRequest *)> onFinish;
    std::function<void(URLRequest *, AuthenticationChallenge &)> onChallenge;
    std::optional<NetworkError> error;
    std::vector<Challenge> challenges;
    qint64 lastBytesSent = -2;
    qint64 lastBytesTotal = -2;

private:
    void add(const QString &name)
    {
        std::lock_guard lock(mutex);
        m_events.push_back({name, QThread::currentThread()});
    }

    mutable std::mutex mutex;
    std::vector<Event> m_events;
};

// Reads the body and reports what it saw when it ran.
class CheckingResponse : public URLResponse
{
public:
    std::optional<NetworkError> processResponse(URLRequest *request,
                                                const QByteArray &data) override
    {
        seenStatus = request->responseStatusCode();
        seenData = data;
        ++calls;
        return answer;
    }
    std::optional<NetworkError> answer;
    int seenStatus = 0;
    QByteArray seenData;
    int calls = 0;
};

inline FakeService::Reply reply(int status, const QByteArray &body)
{
    FakeService::Reply answer;
    answer.status = status;
    answer.body = body;
    return answer;
}

inline FakeService::Reply neverAnswer()
{
    FakeService::Reply answer;
    answer.neverAnswer = true;
    return answer;
}

// Deletes the replies left to deleteLater(), as the application's event loop would; the tests
// turn the loop with processEvents(), which leaves them.
inline void deleteAbandonedReplies()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Turns the event loop for a while so that any late callback would arrive.
inline void settle(int ms = 300)
{
    waitUntil(
        [] {
            deleteAbandonedReplies();
            return false;
        },
        ms);
}

class URLRequestTest : public TempEnvironment
{
protected:
    void SetUp() override
    {
        TempEnvironment::SetUp();
        ASSERT_TRUE(service.start());
    }
    void TearDown() override
    {
        deleteAbandonedReplies();
        service.stop();
        TempEnvironment::TearDown();
    }

    FakeService service;
    RecordingDelegate delegate;
};
