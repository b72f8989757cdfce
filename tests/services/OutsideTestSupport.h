#pragma once

#include "tools/fakeservice/FakeService.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <mutex>

// Log capture and scripted replies shared by the tests of the outside stand-ins.
namespace outside_test {

inline QStringList &capturedMessages()
{
    static QStringList messages;
    return messages;
}

inline std::mutex &capturedMutex()
{
    static std::mutex mutex;
    return mutex;
}

inline void captureMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    std::lock_guard lock(capturedMutex());
    capturedMessages() << message;
}

// Captures every log line while it lives.
class LogCapture
{
public:
    LogCapture()
    {
        std::lock_guard lock(capturedMutex());
        capturedMessages().clear();
        m_previous = qInstallMessageHandler(captureMessage);
    }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    QStringList lines() const
    {
        std::lock_guard lock(capturedMutex());
        return capturedMessages();
    }

private:
    QtMessageHandler m_previous = nullptr;
};

// How the endpoint behaves in a case.
enum class Endpoint { Accepts, Fails, Stalls, NotListening };

inline FakeService::Reply replyFor(Endpoint endpoint)
{
    FakeService::Reply reply;
    reply.contentType = "text/plain";
    reply.body = "ok";
    if (endpoint == Endpoint::Fails) {
        reply.status = 500;
        reply.body = "internal error";
    }
    if (endpoint == Endpoint::Stalls)
        reply.delayMs = 20000;
    return reply;
}

} // namespace outside_test
