/*
 * Runs URLRequest against a FakeService and compares what a delegate records with what the service
 * received. The usual path is to register a reply for a URL path, attach a delegate, configure the
 * request, call send() and wait for an end event, because send() returns before the load is over.
 * Start, finish, fail, cancel and challenge events are compared as an ordered list of names, so a
 * missing, extra or misplaced callback fails the test. Delegates are declared before the request
 * that uses them, or belong to the fixture, so they outlive it.
 */
#include "URLRequestFixture.h"
#include "platform/net/XMLResponse.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>

#include <atomic>
#include <thread>

namespace {

// Puts the awkward values through one exchange together: non-ASCII text, an emoji outside the
// basic plane, a line break, a null string, a number and a name containing a quote. Each has to
// arrive intact beside the others.
TEST_F(URLRequestTest, PostSendsParametersAndFilesAsMultipartFields)
{
    service.setReply(QStringLiteral("/api/send.aspx"), reply(200, "<ok/>"));
    // The length is given explicitly because of the embedded zero byte: without it the constructor
    // would stop after the 6 bytes before the zero. The boundary-like text and the control bytes
    // check that the file is carried as raw data. With the 4000 bytes of padding added next, the
    // picture is 4018 bytes long.
    QByteArray picture("\x89PNG\r\n\x00\x01--boundary\r\n--\xff", 18);
    picture += QByteArray(4000, 'x');

    URLRequest request(service.urlForPath(QStringLiteral("/api/send.aspx")), &delegate);
    request.parameters().insert(QStringLiteral("api_key"), QStringLiteral("0123456789"));
    request.parameters().insert(QStringLiteral("text"),
                                QString::fromUtf8("Grüße, Снег ☃ 日本 \U0001F600\r\nline 2"));
    // A null value must still be sent as a field with empty content, not dropped.
    request.parameters().insert(QStringLiteral("empty"), QString());
    request.parameters().insert(QStringLiteral("count"), 42);
    request.parameters().insert(QStringLiteral("odd\"name"), QStringLiteral("v"));
    request.addFile(QStringLiteral("picture"), QString::fromUtf8("фото.png"),
                    QStringLiteral("image/png"), picture);
    // No method was set, so POST follows from the parameters and the file, and it can be read
    // before send().
    EXPECT_EQ(request.httpMethod(), QStringLiteral("POST"));
    ASSERT_TRUE(request.send());
    ASSERT_TRUE(waitUntil([&] { return delegate.ended(); }));

    EXPECT_EQ(delegate.names(), QStringList({"start", "finish"}));
    ASSERT_EQ(service.requestCount(), 1);
    const FakeService::Request received = service.requests().constFirst();
    EXPECT_EQ(received.method, QStringLiteral("POST"));
    EXPECT_TRUE(received.header(QStringLiteral("Content-Type"))
                    .startsWith(QLatin1String("multipart/form-data; boundary=")));
    EXPECT_EQ(received.header(QStringLiteral("Cache-Control")), QStringLiteral("no-store"));
    // Counts the five parameters. The picture arrives in files and does not add to this number.
    EXPECT_EQ(received.fields.size(), 5);
    EXPECT_EQ(received.fields.value(QStringLiteral("api_key")), QStringLiteral("0123456789"));
    EXPECT_EQ(received.fields.value(QStringLiteral("text")),
              QString::fromUtf8("Grüße, Снег ☃ 日本 \U0001F600\r\nline 2"));
    // Presence needs its own check: value() also gives a null string for a missing key, so the
    // next comparison would pass even if the field had been dropped.
    EXPECT_TRUE(received.fields.contains(QStringLiteral("empty")));
    EXPECT_EQ(received.fields.value(QStringLiteral("empty")), QString());
    EXPECT_EQ(received.fields.value(QStringLiteral("count")), QStringLiteral("42"));
    // A quote in a name is percent-encoded (RFC 7578) rather than breaking the header.
    EXPECT_EQ(received.fields.value(QStringLiteral("odd%22name")), QStringLiteral("v"));
    // Asserted, not just expected, because files[0] below would be out of range on an empty list.
    ASSERT_EQ(received.files.size(), 1);
    EXPECT_EQ(received.files[0].name, QStringLiteral("picture"));
    EXPECT_EQ(received.files[0].fileName, QString::fromUtf8("фото.png"));
    EXPECT_EQ(received.files[0].contentType, QStringLiteral("image/png"));
    EXPECT_EQ(received.files[0].data, picture);
}

TEST_F(URLRequestTest, RecordsStatusHeadersAndBodyAndRunsTheResponseBeforeFinish)
{
    FakeService::Reply answer = reply(201, "<reply/>");
    answer.headers = {{"X-Kolvo-Test", "yes"}};
    service.setReply(QStringLiteral("/r"), answer);
    auto response = std::make_shared<CheckingResponse>();
    // A value of -1 means the finish callback never ran, and 0 would mean it ran before the
    // response was processed. The expected value is 1.
    int callsAtFinish = -1;
    delegate.onFinish = [&](URLRequest *) {
        callsAtFinish = response->calls;
    };

    URLRequest request(service.urlForPath(QStringLiteral("/r")), &delegate);
    // The response is shared with the request, so the test can still read what it saw once the
    // load is over.
    request.setResponse(response);
    ASSERT_TRUE(request.send());
    ASSERT_TRUE(waitUntil([&] { return delegate.ended(); }));

    EXPECT_EQ(delegate.names(), QStringList({"start", "finish"}));
    EXPECT_EQ(callsAtFinish, 1);
    // The response object already sees 201 and the full body, so the request must have recorded
    // both before handing over to it.
    EXPECT_EQ(response->seenStatus, 201);
    EXPECT_EQ(response->seenData, QByteArray("<reply/>"));
    EXPECT_EQ(request.responseStatusCode(), 201);
    // The header was set as "X-Kolvo-Test" and is asked for in lower case: lookup must ignore
    // case.
    EXPECT_EQ(request.responseHeader("x-kolvo-test"), QByteArray("yes"));
    EXPECT_TRUE(request.responseHeader("content-type").startsWith("text/xml"));
    EXPECT_EQ(request.responseData(), QByteArray("<reply/>"));
    EXPECT_FALSE(request.isLoading());
    // Without parameters a request is a GET.
    EXPECT_EQ(service.requests().constFirst().method, QStringLiteral("GET"));
}

// The HTTP exchange itself succeeds with 200, and the failure comes from the response object
// alone. Its error has to reach the delegate unchanged, and fail must take the place of finish.
TEST_F(URLRequestTest, AnErrorFromTheResponseFailsTheLoad)
{
    service.setReply(QStringLiteral("/r"), reply(200, "body"));
    auto response = std::make_shared<CheckingResponse>();
    response->answer = NetworkError{QStringLiteral("TestDomain"), 7, QStringLiteral("unreadable")};
    URLRequest request(service.urlForPath(QStringLiteral("/r")), &delegate);
    request.setResponse(response);
    ASSERT_TRUE(request.send());
    ASSERT_TRUE(waitUntil([&] { return delegate.ended(); }));

    EXPECT_EQ(delegate.names(), QStringList({"start", "fail"}));
    ASSERT_TRUE(delegate.error);
    EXPECT_EQ(*delegate.error, *response->answer);
}

TEST_F(URLRequestTest, HttpErrorStatusesFailWithoutReadingTheBody)
{
    for (int status : {400, 404, 500, 503}) {
        SCOPED_TRACE(status);
        service.setReply(QStringLiteral("/e"), reply(status, "<error/>"));
        // A new delegate for each status starts with an empty event list. The fixture's delegate
        // would still hold the events of the earlier rounds, and the comparison of names would
        // fail from the second status on.
        RecordingDelegate failing;
        auto response = std::make_shared<CheckingResponse>();
        URLRequest request(service.urlForPath(QStringLiteral("/e")), &failing);
        request.setResponse(response);
        ASSERT_TRUE(request.send());
        ASSERT_TRUE(waitUntil([&] { return failing.ended(); }));

        EXPECT_EQ(failing.names(), QStringList({"start", "fail"}));
        ASSERT_TRUE(failing.error);
        EXPECT_EQ(failing.error->domain, NetworkError::kURLErrorDomain);
        EXPECT_EQ(failing.error->code, NetworkError::BadServerResponse);
        // All four statuses share the code BadServerResponse, so the description has to carry the
        // number that tells a 404 from a 503. The request also keeps the status after the failure.
        EXPECT_TRUE(failing.error->localizedDescription.contains(QString::number(status)));
        EXPECT_EQ(request.responseStatusCode(), status);
        EXPECT_EQ(response->calls, 0);
    }
}

// A method that was set wins over the derived one and is reported in upper case, so "post" becomes
// POST. With no method set, one parameter is enough to turn GET into POST, which is the only
// difference between the first two rows.
TEST_F(URLRequestTest, HttpMethodRules)
{
    struct Case
    {
        // Null means that setHttpMethod() is not called at all, which leaves the choice to the
        // request.
        QString set;
        bool withParameter;
        QString expected;
    };
    const std::vector<Case> cases = {
        {QString(), false, QStringLiteral("GET")},
        {QString(), true, QStringLiteral("POST")},
        {QStringLiteral("post"), false, QStringLiteral("POST")},
        {QStringLiteral("PUT"), true, QStringLiteral("PUT")},
        {QStringLiteral("GET"), true, QStringLiteral("GET")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        // Clears the requests recorded for the previous row. Without this the count checked below
        // would be 2 in the second row.
        service.reset();
        service.setReply(QStringLiteral("/m"), reply(200, "ok"));
        RecordingDelegate recorder;
        URLRequest request(service.urlForPath(QStringLiteral("/m")), &recorder);
        if (!c.set.isNull())
            request.setHttpMethod(c.set);
        if (c.withParameter)
            request.parameters().insert(QStringLiteral("a"), QStringLiteral("1"));
        // The getter is checked before sending, and the same method must then be the one the
        // service receives.
        EXPECT_EQ(request.httpMethod(), c.expected);
        ASSERT_TRUE(request.send());
        ASSERT_TRUE(waitUntil([&] { return recorder.ended(); }));
        ASSERT_EQ(service.requestCount(), 1);
        const FakeService::Request received = service.requests().constFirst();
        EXPECT_EQ(received.method, c.expected);
        // Parameters travel in the body of a POST or PUT only.
        const bool hasBody = c.expected != QLatin1String("GET");
        // For the GET row that has a parameter, the expected value is the null string that value()
        // gives for an absent key.
        EXPECT_EQ(received.fields.value(QStringLiteral("a")),
                  c.withParameter && hasBody ? QStringLiteral("1") : QString());
    }
}

// The refused second send() must leave the running load undisturbed: it adds no event and no
// request, so two accepted sends give four events and two requests.
TEST_F(URLRequestTest, SendWhileLoadingIsRefusedAndARequestCanBeSentAgain)
{
    service.setReply(QStringLiteral("/again"), reply(200, "ok"));
    URLRequest request(service.urlForPath(QStringLiteral("/again")), &delegate);
    ASSERT_TRUE(request.send());
    // The loading state is set by the time send() returns, before the event loop has run again,
    // and this is what makes the immediate second call refusable.
    EXPECT_TRUE(request.isLoading());
    EXPECT_FALSE(request.send());
    // Counting events keeps the two runs apart: 2 after the first start and finish, 4 after the
    // second pair.
    ASSERT_TRUE(waitUntil([&] { return delegate.names().size() == 2; }));
    ASSERT_TRUE(request.send());
    ASSERT_TRUE(waitUntil([&] { return delegate.names().size() == 4; }));
    EXPECT_EQ(delegate.names(), QStringList({"start", "finish", "start", "finish"}));
    EXPECT_EQ(service.requestCount(), 2);
}

TEST_F(URLRequestTest, UploadProgressReachesTheTotal)
{
    service.setReply(QStringLiteral("/upload"), reply(200, "ok"));
    URLRequest request(service.urlForPath(QStringLiteral("/upload")), &delegate);
    request.addFile(QStringLiteral("file"), QStringLiteral("big.bin"),
                    QStringLiteral("application/octet-stream"), QByteArray(512 * 1024, 'z'));
    ASSERT_TRUE(request.send());
    ASSERT_TRUE(waitUntil([&] { return delegate.ended(); }));

    EXPECT_EQ(delegate.names(), QStringList({"start", "finish"}));
    const auto events = delegate.events();
    // Upload events are counted from events(), since names() leaves them out: the list above holds
    // just start and finish although at least one upload was recorded. How many arrive depends on
    // how the data is split, so only a minimum is required.
    const auto uploads = std::count_if(events.begin(), events.end(),
                                       [](const auto &e) { return e.name == "upload"; });
    EXPECT_GE(uploads, 1);
    // The total covers the whole multipart body. Its part headers and boundary lines come on top
    // of the 524288 bytes of file data, so it must be strictly larger.
    EXPECT_GT(delegate.lastBytesTotal, 512 * 1024);
    EXPECT_EQ(delegate.lastBytesSent, delegate.lastBytesTotal);
    EXPECT_EQ(request.totalBytesSent(), request.totalBytesExpected());
    // value(0) gives an empty entry if no file arrived, so the size comparison fails cleanly
    // instead of indexing out of range.
    EXPECT_EQ(service.requests().constFirst().files.value(0).data.size(), 512 * 1024);
}

// Creates, sends and destroys the request on a worker thread while the test thread waits. The
// lambdas capture locals by reference, which works because those locals stay alive until the
// worker has been joined.
TEST_F(URLRequestTest, CallbacksArriveOnTheSendingWorkerThread)
{
    service.setReply(QStringLiteral("/worker"), reply(200, "<ok/>"));
    QThread worker;
    worker.start();
    // This object gives the worker thread an address to post calls to: functors invoked on it run
    // in the worker's event loop. It has no parent, as an object with a parent cannot be moved to
    // another thread, and it is deleted when the worker finishes.
    auto *context = new QObject;
    context->moveToThread(&worker);
    QObject::connect(&worker, &QThread::finished, context, &QObject::deleteLater);

    std::unique_ptr<URLRequest> request;
    // Atomic because the worker writes it while the test thread polls it. The store also publishes
    // workerManager, which is assigned earlier on the same worker.
    std::atomic<bool> ended = false;
    QNetworkAccessManager *workerManager = nullptr;
    delegate.onFinish = [&](URLRequest *) {
        ended = true;
    };
    // The context lives in another thread, so this call is queued and returns at once. The lambda
    // runs later on the worker, which makes that thread the sending one.
    QMetaObject::invokeMethod(context, [&] {
        workerManager = URLRequest::networkAccessManagerForCurrentThread();
        request =
            std::make_unique<URLRequest>(service.urlForPath(QStringLiteral("/worker")), &delegate);
        request->parameters().insert(QStringLiteral("p"), QStringLiteral("1"));
        request->send();
    });
    // Waits on the local flag instead of the delegate, whose event list the worker may still be
    // changing.
    ASSERT_TRUE(waitUntil([&] { return ended.load(); }, 10000));
    // The request belongs to the worker: it is destroyed there too.
    QMetaObject::invokeMethod(
        context, [&] { request.reset(); }, Qt::BlockingQueuedConnection);
    // The blocking call above runs once the finish callback has returned to the worker's event
    // loop, so the request is not destroyed inside its own callback. After wait() the worker
    // writes nothing more, and the recorded events can be read from here.
    worker.quit();
    worker.wait();

    EXPECT_EQ(delegate.names(), QStringList({"start", "finish"}));
    for (const auto &event : delegate.events())
        EXPECT_EQ(event.thread, &worker) << event.name.toStdString();
    // Each thread has its own manager. The worker's pointer is only compared, never dereferenced,
    // since its thread has ended.
    EXPECT_NE(workerManager, URLRequest::networkAccessManagerForCurrentThread());
    EXPECT_EQ(URLRequest::networkAccessManagerForCurrentThread()->thread(),
              QThread::currentThread());
}

TEST_F(URLRequestTest, TransferTimeoutFailsWithTimedOut)
{
    service.setReply(QStringLiteral("/hang"), neverAnswer());
    URLRequest request(service.urlForPath(QStringLiteral("/hang")), &delegate);
    // Checks the default of 60 seconds before it is shortened to 300 ms for the test.
    EXPECT_EQ(request.timeoutInterval(), std::chrono::seconds(60));
    request.setTimeoutInterval(std::chrono::milliseconds(300));
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(request.send());
    ASSERT_TRUE(waitUntil([&] { return delegate.ended(); }, 10000));

    // The bound lies 50 ms below the timeout, which leaves room for timer inaccuracy while still
    // catching a failure that did not wait for the timeout at all.
    EXPECT_GE(clock.elapsed(), 250);
    EXPECT_EQ(delegate.names(), QStringList({"start", "fail"}));
    ASSERT_TRUE(delegate.error);
    EXPECT_EQ(delegate.error->domain, NetworkError::kURLErrorDomain);
    EXPECT_EQ(delegate.error->code, NetworkError::TimedOut);
    EXPECT_FALSE(delegate.error->localizedDescription.isEmpty());
}

// Cancelling on the sending thread takes effect at once, so isLoading() is checked without
// waiting. The cancel is reported as its own event, with neither a fail nor an error.
TEST_F(URLRequestTest, CancelReportsCancelOnlyAndNothingAfterwards)
{
    service.setReply(QStringLiteral("/hang"), neverAnswer());
    URLRequest request(service.urlForPath(QStringLiteral("/hang")), &delegate);
    request.setTimeoutInterval(std::chrono::milliseconds(200));
    ASSERT_TRUE(request.send());
    // Waiting for the request to arrive makes sure that the cancel hits a load that is really in
    // flight, not one still being set up.
    ASSERT_TRUE(waitUntil([&] { return service.requestCount() == 1; }));
    request.cancel();
    EXPECT_FALSE(request.isLoading());
    // A second cancel, and the timeout that would have fired, report nothing more.
    request.cancel();
    // The pause of 500 ms outlasts the 200 ms timeout, so a timer left running would show up as an
    // extra event.
    settle(500);
    EXPECT_EQ(delegate.names(), QStringList({"start", "cancel"}));
    EXPECT_FALSE(delegate.error);
}

// The call comes from another thread, but the cancel event must still be delivered on the thread
// that called send().
TEST_F(URLRequestTest, CancelFromAnotherThreadIsCarriedOutOnTheSendingThread)
{
    service.setReply(QStringLiteral("/hang"), neverAnswer());
    URLRequest request(service.urlForPath(QStringLiteral("/hang")), &delegate);
    ASSERT_TRUE(request.send());
    ASSERT_TRUE(waitUntil([&] { return service.requestCount() == 1; }));
    std::thread other([&] { request.cancel(); });
    other.join();
    // Joining the other thread shows only that cancel() returned. The cancel itself is carried out
    // by this thread's event loop, so the test has to wait for it.
    ASSERT_TRUE(waitUntil([&] { return delegate.ended(); }));
    EXPECT_EQ(delegate.names(), QStringList({"start", "cancel"}));
    for (const auto &event : delegate.events())
        EXPECT_EQ(event.thread, QThread::currentThread());
}

// Covers two late events that could reach a destroyed request: its timeout on "/hang" and a real
// reply on "/slow". Both are due after about 200 ms, and the 500 ms pause outlasts them.
TEST_F(URLRequestTest, DestroyingARequestInFlightAbortsItSilently)
{
    service.setReply(QStringLiteral("/hang"), neverAnswer());
    service.setReply(QStringLiteral("/slow"), [] {
        FakeService::Reply slow = reply(200, "<late/>");
        slow.delayMs = 200;
        return slow;
    }());
    for (const QString &path : {QStringLiteral("/hang"), QStringLiteral("/slow")}) {
        SCOPED_TRACE(path.toStdString());
        RecordingDelegate recorder;
        auto request = std::make_unique<URLRequest>(service.urlForPath(path), &recorder);
        request->setTimeoutInterval(std::chrono::milliseconds(200));
        ASSERT_TRUE(request->send());
        // The request is destroyed only after the service has seen it, so there is a live transfer
        // to abort.
        ASSERT_TRUE(waitUntil([&] { return !service.requestsForPath(path).isEmpty(); }));
        request.reset();
        settle(500);
        // Destruction is not a cancel: start stays the last event, and the delegate hears nothing
        // of the abort.
        EXPECT_EQ(recorder.names(), QStringList({"start"}));
    }
}

// Destroying the request from a callback means that URLRequest code is still on the call stack
// when the object goes away. After calling the delegate, that code must not touch its members
// again.
TEST_F(URLRequestTest, ADelegateMayDestroyTheRequestFromItsCallbacks)
{
    service.setReply(QStringLiteral("/r"), reply(200, "<ok/>"));
    {
        // From the start callback, inside send().
        RecordingDelegate recorder;
        auto request =
            std::make_unique<URLRequest>(service.urlForPath(QStringLiteral("/r")), &recorder);
        recorder.onStart = [&](URLRequest *) {
            request.reset();
        };
        // The result is not checked, as the request is already gone when the call returns. What
        // counts is that the call returns, the pointer is null and no event follows start.
        request->send();
        EXPECT_EQ(request, nullptr);
        settle();
        EXPECT_EQ(recorder.names(), QStringList({"start"}));
    }
    {
        // From the finish callback.
        RecordingDelegate recorder;
        auto request =
            std::make_unique<URLRequest>(service.urlForPath(QStringLiteral("/r")), &recorder);
        // By now the reply has been handled, so this checks that nothing done after the finish
        // callback relies on the request.
        recorder.onFinish = [&](URLRequest *) {
            request.reset();
        };
        ASSERT_TRUE(request->send());
        ASSERT_TRUE(waitUntil([&] { return recorder.ended(); }));
        EXPECT_EQ(request, nullptr);
        settle();
        EXPECT_EQ(recorder.names(), QStringList({"start", "finish"}));
    }
}

TEST_F(URLRequestTest, UnreachableOrUnusableUrlsFail)
{
    // Starting and stopping a service yields an address that was just in use and now has no
    // listener, so the connection is refused. The URL is taken while the service is still running.
    FakeService closed;
    ASSERT_TRUE(closed.start());
    const QString closedUrl = closed.urlForPath(QStringLiteral("/x"));
    closed.stop();

    URLRequest refused(closedUrl, &delegate);
    // The URL is well formed, so send() accepts it and reports start. The refusal arrives later as
    // a fail.
    ASSERT_TRUE(refused.send());
    ASSERT_TRUE(waitUntil([&] { return delegate.ended(); }, 10000));
    EXPECT_EQ(delegate.names(), QStringList({"start", "fail"}));
    ASSERT_TRUE(delegate.error);
    EXPECT_EQ(delegate.error->code, NetworkError::CannotConnectToHost);

    // URLs that are never sent fail at once, without a start.
    const std::vector<std::pair<QString, int>> unusable = {
        {QString(), NetworkError::BadURL},
        {QStringLiteral("not a url"), NetworkError::BadURL},
        {QStringLiteral("ftp://127.0.0.1/file"), NetworkError::UnsupportedURL},
        {QStringLiteral("file:///etc/passwd"), NetworkError::UnsupportedURL},
    };
    for (const auto &[url, code] : unusable) {
        SCOPED_TRACE(url.toStdString());
        RecordingDelegate recorder;
        URLRequest request(url, &recorder);
        // Here send() returns false and the fail has already been reported by then, so no waiting
        // is needed before the checks.
        EXPECT_FALSE(request.send());
        EXPECT_EQ(recorder.names(), QStringList({"fail"}));
        ASSERT_TRUE(recorder.error);
        EXPECT_EQ(recorder.error->code, code);
        EXPECT_FALSE(request.isLoading());
    }
}

TEST_F(URLRequestTest, AnUntrustedCertificateFailsTheLoad)
{
    FakeService secure;
    ASSERT_TRUE(secure.startWithSelfSignedCertificate());
    secure.setReply(QStringLiteral("/secret"), reply(200, "<ok/>"));
    // Makes sure the exchange uses TLS; over plain HTTP no certificate would be examined.
    ASSERT_TRUE(secure.baseUrl().startsWith(QLatin1String("https://")));

    auto response = std::make_shared<CheckingResponse>();
    URLRequest request(secure.urlForPath(QStringLiteral("/secret")), &delegate);
    request.parameters().insert(QStringLiteral("auth_token"), QStringLiteral("secret"));
    request.setResponse(response);
    ASSERT_TRUE(request.send());
    ASSERT_TRUE(waitUntil([&] { return delegate.ended(); }, 10000));

    EXPECT_EQ(delegate.names(), QStringList({"start", "fail"}));
    ASSERT_TRUE(delegate.error);
    EXPECT_EQ(delegate.error->domain, NetworkError::kURLErrorDomain);
    EXPECT_EQ(delegate.error->code, NetworkError::ServerCertificateUntrusted);
    // The load ends during the handshake, so there is no reply for the response object to process.
    EXPECT_EQ(response->calls, 0);
    // Nothing reached the server: the parameters never left the client.
    EXPECT_EQ(secure.requestCount(), 0);
    secure.stop();
}

// Adds Basic authentication to the fixture. A validator looks at each request before the
// registered reply is used: it answers with a 401 challenge unless the Authorization header
// matches, and in that case returns nullopt so that "/private" gives its 200.
class URLRequestAuthenticationTest : public URLRequestTest
{
protected:
    void SetUp() override
    {
        // This override hides the base version, so the base setup has to be called explicitly, and
        // before the service is configured.
        URLRequestTest::SetUp();
        // "kolvo:letmein" in Basic form.
        service.setValidator(
            [](const FakeService::Request &request) -> std::optional<FakeService::Reply> {
                if (request.header(QStringLiteral("Authorization")) ==
                    QLatin1String("Basic a29sdm86bGV0bWVpbg=="))
                    return std::nullopt;
                FakeService::Reply challenge = reply(401, "no");
                // The client takes the scheme and the realm from this header, and the realm comes
                // back in the recorded challenges.
                challenge.headers = {{"WWW-Authenticate", "Basic realm=\"kolvo realm\""}};
                return challenge;
            });
        service.setReply(QStringLiteral("/private"), reply(200, "<ok/>"));
    }
};

// Traces a retry. The first challenge has a failure count of 0 and gets the wrong password, the
// service answers 401 again, and the second challenge has a count of 1 and gets the right one. The
// delegate sees a single start and finish around both challenges.
TEST_F(URLRequestAuthenticationTest, CredentialsFromTheDelegateAnswerTheChallenge)
{
    delegate.onChallenge = [](URLRequest *, AuthenticationChallenge &challenge) {
        if (challenge.previousFailureCount() == 0)
            challenge.useCredential(QStringLiteral("kolvo"), QStringLiteral("wrong"));
        else
            challenge.useCredential(QStringLiteral("kolvo"), QStringLiteral("letmein"));
    };
    URLRequest request(service.urlForPath(QStringLiteral("/private")), &delegate);
    ASSERT_TRUE(request.send());
    ASSERT_TRUE(waitUntil([&] { return delegate.ended(); }, 10000));

    EXPECT_EQ(delegate.names(), QStringList({"start", "challenge", "challenge", "finish"}));
    ASSERT_EQ(delegate.challenges.size(), 2u);
    EXPECT_EQ(delegate.challenges[0].host, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(delegate.challenges[0].realm, QStringLiteral("kolvo realm"));
    EXPECT_EQ(delegate.challenges[0].previousFailureCount, 0);
    EXPECT_EQ(delegate.challenges[1].previousFailureCount, 1);
    EXPECT_EQ(request.responseStatusCode(), 200);
}

// No challenge handler is installed, so no credential is given. The load must fail after one
// challenge and not ask again.
TEST_F(URLRequestAuthenticationTest, AnUnansweredChallengeFailsTheLoad)
{
    URLRequest request(service.urlForPath(QStringLiteral("/private")), &delegate);
    ASSERT_TRUE(request.send());
    ASSERT_TRUE(waitUntil([&] { return delegate.ended(); }, 10000));

    EXPECT_EQ(delegate.names(), QStringList({"start", "challenge", "fail"}));
    ASSERT_TRUE(delegate.error);
    EXPECT_EQ(delegate.error->code, NetworkError::UserAuthenticationRequired);
}

// Takes a reply all the way from the service through XMLResponse into the tree. An element that
// occurs once is read as a map, while the two message elements come back as a list.
TEST_F(URLRequestTest, AnXmlReplyBecomesTheResponseTree)
{
    service.setFixtureReply(QStringLiteral("/tree"), QStringLiteral("net/reply_tree.xml"));
    auto response = std::make_shared<XMLResponse>();
    URLRequest request(service.urlForPath(QStringLiteral("/tree")), &delegate);
    request.setResponse(response);
    ASSERT_TRUE(request.send());
    ASSERT_TRUE(waitUntil([&] { return delegate.ended(); }));

    EXPECT_EQ(delegate.names(), QStringList({"start", "finish"}));
    const QVariantMap root = response->rootObject();
    EXPECT_EQ(XMLResponse::textOfElement(root.value(QStringLiteral("server_build")).toMap()),
              QStringLiteral("1234"));
    EXPECT_EQ(root.value(QStringLiteral("message")).toList().size(), 2);
}

} // namespace
