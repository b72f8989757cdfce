/*
 * Posts launch reports to a configured endpoint and attaches the click id taken from the latest
 * launch link that carried an acceptable one. handleLaunchUrl() stores the id, reportLaunch()
 * copies it with the configuration into a call, and that call's completion records the outcome and
 * clears the id on success. The mutex guards the settings and results but not m_calls, and it is
 * not recursive, so helpers that lock, such as record() and isLoggingEnabled(), must be called
 * without it.
 */
#include "ConversionReporter.h"

#include <QDebug>
#include <QUrlQuery>
#include <QUuid>

#include <algorithm>

ConversionReporter &ConversionReporter::sharedInstance()
{
    // Allocated and not deleted, so the reporter stays usable while other static objects are
    // destroyed at exit.
    static ConversionReporter *instance = new ConversionReporter();
    return *instance;
}

void ConversionReporter::resetForTesting()
{
    ConversionReporter &reporter = sharedInstance();
    // Destroyed calls abort without calling back.
    reporter.m_calls.clear();
    // Taken after the calls are cleared, so that their destructors do not run under the mutex.
    std::lock_guard lock(reporter.m_mutex);
    reporter.m_endpointUrl.clear();
    reporter.m_installationId.clear();
    reporter.m_timeout = OutsideEndpointCall::kDefaultTimeout;
    reporter.m_logging = false;
    reporter.m_clickId.clear();
    reporter.m_links.clear();
    reporter.m_lastReport.reset();
}

QString ConversionReporter::newInstallationIdentifier()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

void ConversionReporter::configure(const QString &endpointUrl, const QString &installationId)
{
    std::lock_guard lock(m_mutex);
    m_endpointUrl = endpointUrl;
    // An identifier of nothing but spaces becomes empty here, and reportLaunch() then refuses to
    // send.
    m_installationId = installationId.trimmed();
}

void ConversionReporter::setTimeoutInterval(std::chrono::milliseconds timeout)
{
    std::lock_guard lock(m_mutex);
    m_timeout = timeout;
}

void ConversionReporter::setLoggingEnabled(bool enabled)
{
    std::lock_guard lock(m_mutex);
    m_logging = enabled;
}

bool ConversionReporter::isLoggingEnabled() const
{
    std::lock_guard lock(m_mutex);
    return m_logging;
}

void ConversionReporter::reportLaunch(const QVariantMap &extraValues)
{
    // Finished calls are dropped here rather than from their own completion, which runs inside
    // the request's callback.
    std::erase_if(m_calls, [](const auto &call) { return call->isFinished(); });

    QString endpoint;
    QString installationId;
    std::chrono::milliseconds timeout{};
    Report report;
    {
        // One lock for all the values, so that a report cannot mix an old endpoint with a new
        // identifier.
        std::lock_guard lock(m_mutex);
        endpoint = m_endpointUrl;
        installationId = m_installationId;
        timeout = m_timeout;
        // The caller's values go in first and the reserved keys are then overwritten or removed,
        // so a caller's own "click_id" is dropped even when no click is pending.
        report.fields = extraValues;
        report.fields.insert(QStringLiteral("event"), QStringLiteral("launch"));
        report.fields.remove(QStringLiteral("click_id"));
        report.fields.remove(QStringLiteral("installation_id"));
        if (!m_clickId.isEmpty())
            report.fields.insert(QStringLiteral("click_id"), m_clickId);
    }

    if (endpoint.isEmpty() || installationId.isEmpty()) {
        qWarning() << "ConversionReporter: launch report refused: no endpoint or installation "
                      "identifier configured";
        report.outcome.result = EndpointOutcome::Result::Refused;
        report.outcome.reason = QStringLiteral("not configured");
        record(report);
        return;
    }

    // The identifier is added to this copy alone; report.fields, which lastReport() hands out,
    // stays without it.
    QVariantMap fields = report.fields;
    fields.insert(QStringLiteral("installation_id"), installationId);
    report.outcome.result = EndpointOutcome::Result::Pending;
    // Recorded before the call starts, so that Pending cannot overwrite the outcome its completion
    // records.
    record(report);

    const QVariantMap sentFields = report.fields;
    auto call = std::make_unique<OutsideEndpointCall>(
        endpoint, fields, timeout, [this, sentFields](const EndpointOutcome &outcome) {
            record(Report{sentFields, outcome});
            if (outcome.result == EndpointOutcome::Result::Refused)
                qWarning() << "ConversionReporter: launch report refused:" << outcome.reason;
            else if (isLoggingEnabled())
                qInfo().noquote() << "ConversionReporter: launch report"
                                  << endpointResultName(outcome.result) << "status"
                                  << outcome.httpStatus << "error" << outcome.errorCode;
            if (outcome.result == EndpointOutcome::Result::Succeeded) {
                // The click was reported; later launches are not attributed to it again.
                std::lock_guard lock(m_mutex);
                // A newer link may have arrived while the report was in flight: if "a1" was sent
                // and "b2" is now pending, they differ and "b2" stays for the next launch.
                if (m_clickId == sentFields.value(QStringLiteral("click_id")).toString())
                    m_clickId.clear();
            }
        });
    // The raw pointer is taken first because the move empties `call`; the object itself stays
    // where it is when the vector grows.
    OutsideEndpointCall *started = call.get();
    m_calls.push_back(std::move(call));
    started->start();
}

bool ConversionReporter::handleLaunchUrl(const QUrl &url)
{
    if (!url.isValid() || url.isEmpty())
        return false;
    // Decoded before it is checked, so "a%2Fb" is judged as "a/b" and turned down for its slash,
    // while "a-1.b" passes.
    const QString clickId =
        QUrlQuery(url).queryItemValue(QLatin1String(kClickIdParameter), QUrl::FullyDecoded);
    const bool own = !clickId.isEmpty() && clickId.size() <= kMaximumClickIdLength &&
                     std::all_of(clickId.begin(), clickId.end(), [](QChar c) {
                         // The limit of 128 keeps out letters and digits beyond ASCII, which
                         // isLetterOrNumber() alone would accept.
                         return (c.isLetterOrNumber() && c.unicode() < 128) || c == u'-' ||
                                c == u'_' || c == u'.';
                     });
    bool logging = false;
    {
        std::lock_guard lock(m_mutex);
        // Any valid link is kept, own or not, repeats included; past the limit the oldest goes
        // first. A link that is not own leaves the pending click id as it was.
        m_links.append(url);
        while (m_links.size() > kMaximumKeptLinks)
            m_links.removeFirst();
        if (own)
            m_clickId = clickId;
        logging = m_logging;
    }
    if (logging)
        qInfo() << "ConversionReporter: launch link handled, own:" << own;
    return own;
}

std::optional<ConversionReporter::Report> ConversionReporter::lastReport() const
{
    std::lock_guard lock(m_mutex);
    return m_lastReport;
}

QList<QUrl> ConversionReporter::handledLaunchUrls() const
{
    std::lock_guard lock(m_mutex);
    return m_links;
}

QString ConversionReporter::pendingClickId() const
{
    std::lock_guard lock(m_mutex);
    return m_clickId;
}

void ConversionReporter::record(const Report &report)
{
    std::lock_guard lock(m_mutex);
    m_lastReport = report;
}
