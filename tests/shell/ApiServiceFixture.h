#pragma once

#include "Classes/shell/errors/ErrorHandler.h"
#include "Classes/shell/network/ApiRequest.h"
#include "Classes/shell/network/ApiRequestDelegate.h"
#include "Classes/shell/network/ApiRequestError.h"
#include "Classes/shell/network/NetworkOperation.h"
#include "ShellFixture.h"
#include "platform/net/NetworkError.h"
#include "platform/ui/PlatformUi.h"
#include "tests/support/ScreenReset.h"
#include "tests/support/TrustedAuthority.h"
#include "tools/fakeservice/FakeService.h"

#include <QCoreApplication>
#include <QThread>

#include <functional>
#include <optional>
#include <ostream>

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

// Writes down every callback of an API request, in order.
class RecordingApiDelegate : public ApiRequestDelegate
{
public:
    bool answerHandled = false;
    QStringList calls;
    std::optional<ApiRequestError> error;
    std::optional<NetworkError> failure;
    int challenges = 0;
    std::function<void()> onHandled;

    bool handledApiRequestError(ApiRequest *, const ApiRequestError &apiError) override
    {
        calls << QStringLiteral("handled");
        error = apiError;
        if (onHandled)
            onHandled();
        return answerHandled;
    }
    void requestDidStartLoad(URLRequest *) override { calls << QStringLiteral("start"); }
    QThread *finishThread = nullptr;
    void requestDidFinishLoad(URLRequest *) override
    {
        calls << QStringLiteral("finish");
        finishThread = QThread::currentThread();
    }
    void didFailLoadWithError(URLRequest *, const NetworkError &networkError) override
    {
        calls << QStringLiteral("fail");
        failure = networkError;
    }
    void requestDidCancelLoad(URLRequest *) override { calls << QStringLiteral("cancel"); }
    void didReceiveAuthenticationChallenge(URLRequest *, AuthenticationChallenge &) override
    {
        ++challenges;
    }

    bool ended() const
    {
        return calls.contains(QStringLiteral("finish")) || calls.contains(QStringLiteral("fail")) ||
               calls.contains(QStringLiteral("cancel"));
    }
};

// Counts what the network's return queues.
struct RecordingOperationHooks : SettingsOperationHooks
{
    int settingsInitializers = 0;
    int messageOperations = 0;
    int receivesAndSends = 0;
    void queueSettingsInitializer() override { ++settingsInitializers; }
    void queueMessageOperations() override { ++messageOperations; }
    void queueReceiveAndSend() override { ++receivesAndSends; }
};

// A screen that stands for the web page screen in the navigator's map.
class PageScreen : public ViewController
{
public:
    explicit PageScreen(const QString &url) : url(url) {}
    QString url;
};

// Started settings pointed at a fake service over HTTPS (an authority the process trusts), a fresh
// error handler, an empty window and URL map, and animations that finish at once.
class ApiServiceFixture : public ShellFixture
{
protected:
    static inline const QString kApplicationPath = QStringLiteral("RestWeb");

    void SetUp() override
    {
        ShellFixture::SetUp();
        markLaunchedBefore();
        Animation::setDurationsDisabled(true);
        resetScreens();
        ASSERT_TRUE(service.startWithCertificate(authority.serverIdentity()));
        Settings &settings = Settings::sharedInstance();
        settings.setDefaultServer(QStringLiteral("127.0.0.1:%1").arg(service.port()));
        settings.setDefaultApplicationPath(kApplicationPath);
        // The monitor's report at start goes by before the test begins.
        drainEvents();
        ErrorHandler::resetSharedInstanceForTesting();
        hooks = std::make_shared<RecordingOperationHooks>();
        SettingsOperationHooks::setShared(hooks);
    }

    void TearDown() override
    {
        // Operations a screen queued (a log upload after a refused token, ...) must not outlive
        // the test: one still sending at exit meets Qt already torn down.
        NetworkOperation::resetQueueForTesting();
        service.stop();
        resetScreens();
        ErrorHandler::resetSharedInstanceForTesting();
        ShellFixture::TearDown();
    }

    static void drainEvents()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    // "*" opens a PageScreen, as the web page screen does in the application.
    void mapWebScreen()
    {
        ViewControllerRegistry::sharedInstance().registerClass(
            QStringLiteral("PageScreen"), QString(),
            [](const QString &url, const QVariantMap &) { return new PageScreen(url); });
        Navigator::sharedInstance().urlMap().fromSharedViewController(this, QStringLiteral("*"),
                                                                      QStringLiteral("PageScreen"));
    }

    static QString pathOf(const QString &methodName)
    {
        return QStringLiteral("/%1/%2.aspx").arg(kApplicationPath, methodName);
    }

    void replyWithFixture(const QString &methodName, const QString &fixture)
    {
        service.setFixtureReply(pathOf(methodName), QStringLiteral("shell/") + fixture);
    }

    void replyWithBody(const QString &methodName, const QByteArray &body, int status = 200)
    {
        FakeService::Reply reply;
        reply.status = status;
        reply.body = body;
        service.setReply(pathOf(methodName), reply);
    }

    // Executes the request on this thread and turns the event loop until it ends.
    static bool executeAndWait(ApiRequest &request, RecordingApiDelegate &delegate)
    {
        request.execute();
        return waitUntil([&] { return delegate.ended(); }, 10000);
    }

    static QString visibleAlertMessage()
    {
        AlertView *alert = AlertView::visibleAlert();
        return alert ? alert->message() : QString();
    }

    TrustedAuthority authority;
    FakeService service;
    std::shared_ptr<RecordingOperationHooks> hooks;
};
