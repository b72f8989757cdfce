/*
 * Fetches a banner over HTTP, decodes its picture on a worker and repeats on a timer. A scheduled
 * turn enters load(), the request's callbacks pass the reply to the decoder, and finishDecoding()
 * or finishWithFailure() stores the result, books the next load and emits a signal. m_started and
 * m_paused decide whether a load may begin, while m_generation marks results that cancel() has
 * made stale.
 */
#include "BannerClient.h"

#include "OutsideEndpoint.h"
#include "UntrustedPicture.h"

#include "platform/foundation/Scheduler.h"
#include "platform/net/NetworkError.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

namespace {

// The first load, a resumed one and the interval refresh share this name, so pause() and cancel()
// withdraw whichever is pending.
const QString kBannerRefreshRequest = QStringLiteral("banner-refresh");
constexpr std::chrono::milliseconds kBannerTimeout{30000};

} // namespace

BannerClient::BannerClient(const QString &endpointUrl, std::function<QVariantMap()> parameters,
                           QObject *parent)
    : QObject(parent), m_endpointUrl(endpointUrl), m_parameters(std::move(parameters))
{}

BannerClient::~BannerClient()
{
    // The scheduled loads and the request both hold a bare pointer to this object, so they are
    // detached before the members go.
    Scheduler::shared().cancelPreviousPerformRequests(this);
    if (m_request)
        m_request->setDelegate(nullptr);
    m_request.reset();
    // The decoder goes first among the members, after the picture it decodes.
}

bool BannerClient::isLoading() const
{
    // By the time a picture is decoded its request has finished; without m_decoding a refresh
    // could start a second load beside the first.
    return (m_request && m_request->isLoading()) || m_decoding;
}

void BannerClient::start()
{
    // A paused client still counts as started, so start() does not wake it; resume() does.
    if (m_started)
        return;
    m_started = true;
    m_paused = false;
    // Never from inside start(): the owner finishes setting up before the first report.
    Scheduler::shared().performAfterDelay(0.0, this, kBannerRefreshRequest, [this] { load(); });
}

void BannerClient::pause()
{
    if (!m_started || m_paused)
        return;
    m_paused = true;
    Scheduler::shared().cancelPreviousPerformRequests(this, kBannerRefreshRequest);
}

void BannerClient::resume()
{
    if (!m_started || !m_paused)
        return;
    m_paused = false;
    Scheduler::shared().cancelPreviousPerformRequests(this, kBannerRefreshRequest);
    // If the load from before the pause is still running, load() returns at once, and that load
    // books the next refresh when it ends.
    Scheduler::shared().performAfterDelay(0.0, this, kBannerRefreshRequest, [this] { load(); });
}

void BannerClient::cancel()
{
    m_started = false;
    m_paused = false;
    // Drops a picture still being decoded and a failure still queued: a result taken under
    // generation 3 no longer matches once this makes it 4.
    ++m_generation;
    Scheduler::shared().cancelPreviousPerformRequests(this, kBannerRefreshRequest);
    if (m_request) {
        m_request->setDelegate(nullptr);
        m_request->cancel();
    }
}

void BannerClient::scheduleNext()
{
    // The interval runs from the end of a load, failed ones included: with 30 seconds and a load
    // of 2, loads begin about 32 seconds apart.
    if (!m_started || m_paused || m_refreshInterval <= 0.0)
        return;
    Scheduler::shared().cancelPreviousPerformRequests(this, kBannerRefreshRequest);
    Scheduler::shared().performAfterDelay(m_refreshInterval, this, kBannerRefreshRequest,
                                          [this] { load(); });
}

void BannerClient::load()
{
    if (!m_started || m_paused || isLoading())
        return;
    QUrl url(m_endpointUrl);
    if (!isAcceptableEndpointUrl(url)) {
        finishWithFailure(QStringLiteral("the endpoint is not https (or http to 127.0.0.1)"));
        return;
    }
    // Starts from the endpoint's own query, so "?size=big" with a parameter id=7 becomes
    // "size=big&id=7"; a repeated key is added, not replaced.
    QUrlQuery query(url);
    const QVariantMap parameters = m_parameters ? m_parameters() : QVariantMap();
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it)
        query.addQueryItem(it.key(), it.value().toString());
    url.setQuery(query);

    m_request = std::make_unique<URLRequest>(url.toString(QUrl::FullyEncoded),
                                             static_cast<URLRequestDelegate *>(this));
    m_request->setHttpMethod(QStringLiteral("GET"));
    m_request->setTimeoutInterval(kBannerTimeout);
    m_request->setMaximumResponseBytes(kMaximumReplyBytes);
    ++m_requestCount;
    m_request->send();
}

void BannerClient::requestDidFinishLoad(URLRequest *request)
{
    const int status = request->responseStatusCode();
    const QByteArray body = request->responseData();
    if (status == 204) {
        finishWithFailure(kNoFillReason);
        return;
    }
    // Malformed JSON, or JSON that is not an object, gives an empty object here and so ends as a
    // reply without a picture.
    const QJsonObject reply = QJsonDocument::fromJson(body).object();
    const QString landing = reply.value(QStringLiteral("landing")).toString();
    const QByteArray encoded = reply.value(QStringLiteral("picture")).toString().toLatin1();
    if (encoded.isEmpty()) {
        finishWithFailure(QStringLiteral("the reply holds no picture"));
        return;
    }
    // Decoding a third party's picture is kept off the main thread.
    m_decoding = true;
    const quint64 generation = m_generation;
    m_decoder.run(
        [encoded] {
            return UntrustedPicture::decode(QByteArray::fromBase64(encoded), kMaximumPictureSize);
        },
        m_alive.watch(),
        [this, landing, generation](const QImage &picture) {
            finishDecoding(picture, landing, generation);
        });
}

void BannerClient::finishDecoding(const QImage &picture, const QString &landing, quint64 generation)
{
    // Cleared before the generation check, since a stale result also ends the decoding and
    // isLoading() must say so.
    m_decoding = false;
    if (generation != m_generation)
        return;
    if (picture.isNull()) {
        finishWithFailure(QStringLiteral("the picture is broken or too large"));
        return;
    }
    m_banner = Banner{picture, landing};
    // Booked before the signal, so that a slot calling pause() or cancel() finds the refresh and
    // withdraws it, and no member is touched after the slot returns.
    scheduleNext();
    Q_EMIT bannerLoaded(m_banner);
}

void BannerClient::didFailLoadWithError(URLRequest *, const NetworkError &error)
{
    finishWithFailure(error.localizedDescription);
}

void BannerClient::requestDidCancelLoad(URLRequest *)
{}

void BannerClient::finishWithFailure(const QString &reason)
{
    qInfo().noquote() << "Banner: no banner from" << QUrl(m_endpointUrl).host() << "-" << reason;
    m_banner = Banner{};
    scheduleNext();
    // Reported on a later turn: the owner may drop this banner when it hears of the failure,
    // which must not happen inside the request's own callback.
    const quint64 generation = m_generation;
    QMetaObject::invokeMethod(
        this,
        [this, reason, generation] {
            if (generation == m_generation)
                Q_EMIT bannerFailed(reason);
        },
        Qt::QueuedConnection);
}
