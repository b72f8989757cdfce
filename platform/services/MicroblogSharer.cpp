/*
 * Posts a text to a configured endpoint, one share at a time, and announces its start and finish
 * through notifications. shareText() copies the settings under the mutex, hands them to a call
 * kept in m_call and returns; the call's completion stores the outcome, then leaves the finish
 * notification and the caller's callback to a later turn of the main event loop. The mutex is
 * released before notifications and callbacks run, so these may use the getters.
 */
#include "MicroblogSharer.h"

#include "platform/foundation/MainThread.h"
#include "platform/foundation/NotificationCenter.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPointer>
#include <QTimer>

const QString MicroblogSharer::kActivityStartedNotification =
    QStringLiteral("sharing_kit_activity_started");
const QString MicroblogSharer::kActivityFinishedNotification =
    QStringLiteral("sharing_kit_activity_finished");

namespace {
MicroblogSharer *g_microblogSharer = nullptr;
}

MicroblogSharer &MicroblogSharer::sharedInstance()
{
    static std::once_flag once;
    std::call_once(once, [] { g_microblogSharer = new MicroblogSharer(); });
    return *g_microblogSharer;
}

void MicroblogSharer::resetForTesting()
{
    MicroblogSharer &sharer = sharedInstance();
    std::unique_ptr<OutsideEndpointCall> call;
    {
        std::lock_guard lock(sharer.m_mutex);
        // Moved out under the lock but destroyed after it, so that the call's destructor does not
        // run while the mutex is held.
        call = std::move(sharer.m_call);
        sharer.m_endpointUrl.clear();
        sharer.m_timeout = OutsideEndpointCall::kDefaultTimeout;
        sharer.m_lastOutcome.reset();
    }
    // Destroying the unfinished call aborts it without its completion.
    call.reset();
}

void MicroblogSharer::configure(const QString &endpointUrl)
{
    std::lock_guard lock(m_mutex);
    m_endpointUrl = endpointUrl;
}

QString MicroblogSharer::endpointUrl() const
{
    std::lock_guard lock(m_mutex);
    return m_endpointUrl;
}

void MicroblogSharer::setTimeoutInterval(std::chrono::milliseconds timeout)
{
    std::lock_guard lock(m_mutex);
    m_timeout = timeout;
}

bool MicroblogSharer::isSharing() const
{
    std::lock_guard lock(m_mutex);
    return m_call && !m_call->isFinished();
}

std::optional<EndpointOutcome> MicroblogSharer::lastOutcome() const
{
    std::lock_guard lock(m_mutex);
    return m_lastOutcome;
}

bool MicroblogSharer::shareText(const QString &text, QObject *context,
                                std::function<void(const EndpointOutcome &outcome)> done)
{
    Q_ASSERT(MainThread::isMainThread());
    QString endpoint;
    std::chrono::milliseconds timeout;
    {
        std::lock_guard lock(m_mutex);
        // A finished call stays in m_call until the next share replaces it, so a non-null pointer
        // alone does not mean busy. On false, neither a notification nor `done` follows.
        if (m_call && !m_call->isFinished())
            return false;
        endpoint = m_endpointUrl;
        timeout = m_timeout;
    }
    NotificationCenter::defaultCenter().post(kActivityStartedNotification);
    QPointer<QObject> guard(context);
    auto completion = [this, guard, done = std::move(done)](const EndpointOutcome &outcome) {
        {
            // Stored before the later turn, so that observers of the finish and `done` can already
            // read it through lastOutcome().
            std::lock_guard lock(m_mutex);
            m_lastOutcome = outcome;
        }
        if (outcome.result != EndpointOutcome::Result::Succeeded)
            qWarning().noquote() << "Microblog post" << endpointResultName(outcome.result)
                                 << outcome.reason;
        // The call that runs this completion must not be destroyed from inside it: the rest
        // runs once it has returned.
        QTimer::singleShot(0, QCoreApplication::instance(), [guard, done, outcome] {
            NotificationCenter::defaultCenter().post(kActivityFinishedNotification);
            if (guard && done)
                done(outcome);
        });
    };
    auto call = std::make_unique<OutsideEndpointCall>(
        endpoint, QVariantMap{{QStringLiteral("status"), text}}, timeout, std::move(completion));
    OutsideEndpointCall *started = call.get();
    {
        std::lock_guard lock(m_mutex);
        m_call = std::move(call);
    }
    // Started after m_call is set and the mutex released, since the completion locks it too.
    started->start();
    return true;
}
