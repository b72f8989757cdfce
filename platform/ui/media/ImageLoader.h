#pragma once

#include "platform/foundation/BackgroundWorker.h"
#include "platform/foundation/LifetimeToken.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>

class QNetworkReply;

// Images for cells by URL: "bundle://name" from the resources, "documents://name" from the
// documents folder (both at once) and "https://..." downloaded asynchronously, capped in size
// (bytes, and pixels: at most maximumPixelSize a side), decoded on a worker (UntrustedPicture) and
// kept in memory. Anything else, a missing file or undecodable data gives a null image, so the
// caller shows its default image. Main thread only.
class ImageLoader : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 defaultMaximumBytes = 2 * 1024 * 1024;
    static constexpr int maximumPixelSize = 4096;

    static ImageLoader &sharedInstance();
    // Cancels downloads, empties the cache and restores the defaults (tests).
    static void resetForTesting();

    // The image when it is at hand (local or cached); otherwise a null image, and for an https
    // URL a download starts whose result (null on failure) reaches `done` on the main thread,
    // unless `context` was destroyed first.
    QImage imageForURL(const QString &url, QObject *context, std::function<void(QImage)> done);
    // A local image by URL, or a null image (https answers only from the cache).
    QImage cachedImageForURL(const QString &url) const;
    static bool isLocalURL(const QString &url);

    qint64 maximumBytes() const { return m_maximumBytes; }
    void setMaximumBytes(qint64 bytes) { m_maximumBytes = bytes; }
    // Lets plain http through as well, for a local test service.
    void setAllowsHttpForTesting(bool allows) { m_allowsHttp = allows; }

private:
    struct Waiter
    {
        QPointer<QObject> context;
        std::function<void(QImage)> done;
    };

    ImageLoader();
    static QImage loadLocal(const QString &url);
    void finishDownload(QNetworkReply *reply);
    void finishDecode(const QString &url, const QImage &image, quint64 generation);

    QHash<QString, QImage> m_cache;
    QHash<QString, QList<Waiter>> m_waiters;
    QHash<QString, QPointer<QNetworkReply>> m_replies;
    // URLs whose bytes are being decoded.
    QSet<QString> m_decoding;
    quint64 m_generation = 0;
    qint64 m_maximumBytes = defaultMaximumBytes;
    bool m_allowsHttp = false;
    LifetimeToken m_alive;
    // Last, so that it goes first: a picture being decoded is waited for.
    BackgroundWorker m_decoder{QStringLiteral("Picture decoder")};
};
