#pragma once

#include "platform/foundation/BackgroundWorker.h"
#include "platform/foundation/LifetimeToken.h"
#include "platform/net/URLRequest.h"
#include "platform/net/URLRequestDelegate.h"

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <memory>

// One banner of an ad network: fetches a banner (a picture and a landing address) from the
// network's endpoint, then again on its refresh interval, and reports each load and failure.
//
// The request is a GET of the endpoint with the network's parameters (its SDK's ids, targeting
// and position) in the query; the endpoint is https, or plain http to 127.0.0.1 only (see
// isAcceptableEndpointUrl), anything else fails without a connection. The reply is 200 with a
// JSON object {"picture": <base64 PNG, JPEG or GIF>, "landing": <address>}; 204 means the network
// has no banner to give ("no fill"). A picture comes from a third party: the reply is capped at
// kMaximumReplyBytes, the picture's declared size at kMaximumPictureSize before anything is
// decoded, decoding runs off the main thread, and a picture that does not decode is refused.
// The landing address is passed on as sent; whoever opens it decides whether it may be opened.
//
// The refresh cycle runs on the shared Scheduler, so that tests move it without waiting. pause()
// stops the cycle (a load in flight still reports); resume() starts it again with a load at once.
//
// Threading: main thread only. The delegate is told on the main thread, never from inside
// start() or resume().
class BannerClient : public QObject, private URLRequestDelegate
{
    Q_OBJECT

public:
    struct Banner
    {
        QImage picture;
        QString landingUrl;
    };

    static constexpr qint64 kMaximumReplyBytes = 512 * 1024;
    static constexpr QSize kMaximumPictureSize{1280, 400};
    static inline const QString kNoFillReason = QStringLiteral("no fill");

    // `parameters` gives the query of each request when it is sent (the SDK's current values).
    BannerClient(const QString &endpointUrl, std::function<QVariantMap()> parameters,
                 QObject *parent = nullptr);
    ~BannerClient() override;

    QString endpointUrl() const { return m_endpointUrl; }
    // Seconds between loads; 0 loads once.
    double refreshInterval() const { return m_refreshInterval; }
    void setRefreshInterval(double seconds) { m_refreshInterval = seconds; }

    void start();
    void pause();
    void resume();
    bool isStarted() const { return m_started; }
    bool isPaused() const { return m_paused; }
    // Stops the cycle and drops a load in flight without reporting it.
    void cancel();
    bool isLoading() const;

    // The last banner that loaded; a null picture before the first and after a failure.
    Banner banner() const { return m_banner; }
    int requestCount() const { return m_requestCount; }

Q_SIGNALS:
    void bannerLoaded(const BannerClient::Banner &banner);
    void bannerFailed(const QString &reason);

private:
    void load();
    void scheduleNext();
    void finishWithFailure(const QString &reason);
    void finishDecoding(const QImage &picture, const QString &landing, quint64 generation);

    void requestDidFinishLoad(URLRequest *request) override;
    void didFailLoadWithError(URLRequest *request, const NetworkError &error) override;
    void requestDidCancelLoad(URLRequest *request) override;

    const QString m_endpointUrl;
    std::function<QVariantMap()> m_parameters;
    std::unique_ptr<URLRequest> m_request;
    double m_refreshInterval = 0.0;
    bool m_started = false;
    bool m_paused = false;
    bool m_decoding = false;
    // A load belongs to the generation it started in; cancel() moves on, so late results drop.
    quint64 m_generation = 0;
    int m_requestCount = 0;
    Banner m_banner;
    LifetimeToken m_alive;
    // Last, so that it goes first: a picture being decoded is waited for.
    BackgroundWorker m_decoder{QStringLiteral("Banner picture")};
};
