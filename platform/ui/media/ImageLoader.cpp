/*
 * Turns image URLs into images: local ones are read at once, remote ones come from the memory
 * cache or a download. A download passes from imageForURL to finishDownload, to a decode on the
 * worker and to finishDecode, which fills the cache and calls the waiters. m_replies and
 * m_decoding mark the stage a URL has reached, so that repeated requests join the running one.
 */
#include "ImageLoader.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/MainThread.h"
#include "platform/net/NetworkAccess.h"
#include "platform/services/UntrustedPicture.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace {

const QString bundleScheme = QStringLiteral("bundle://");
const QString documentsScheme = QStringLiteral("documents://");
constexpr int transferTimeoutMs = 60000;

// Returns the pointer by reference, so sharedInstance can fill it and resetForTesting can look at
// it without creating a loader.
ImageLoader *&instance()
{
    static ImageLoader *loader = nullptr;
    return loader;
}

// A documents path that stays inside the documents folder, or a null text.
QString confinedDocumentsPath(const QString &relative)
{
    if (relative.isEmpty() || relative.contains(QChar(0)))
        return {};
    // The root is made canonical first, because the resolved file is compared with it below.
    const QString root = QDir(Bundle::documentsDirectory()).canonicalPath();
    if (root.isEmpty())
        return {};
    // cleanPath folds ".." by text alone, so "a/../../x" ends up outside the root and is refused.
    // The slash in the prefix keeps a sibling folder whose name merely begins like the root from
    // matching.
    const QString candidate = QDir::cleanPath(root + QLatin1Char('/') + relative);
    if (!candidate.startsWith(root + QLatin1Char('/')))
        return {};
    // The second check follows symbolic links, which the text check cannot see. A missing file
    // resolves to an empty path.
    const QString resolved = QFileInfo(candidate).canonicalFilePath();
    if (resolved.isEmpty() || !resolved.startsWith(root + QLatin1Char('/')))
        return {};
    return resolved;
}

} // namespace

ImageLoader &ImageLoader::sharedInstance()
{
    Q_ASSERT(MainThread::isMainThread());
    if (!instance())
        instance() = new ImageLoader;
    return *instance();
}

void ImageLoader::resetForTesting()
{
    if (!instance())
        return;
    ImageLoader &loader = *instance();
    for (const auto &reply : std::as_const(loader.m_replies)) {
        if (reply) {
            // Disconnected before the abort, since abort emits finished at once and finishDownload
            // would change m_replies during this loop.
            reply->disconnect(&loader);
            reply->abort();
            reply->deleteLater();
        }
    }
    loader.m_replies.clear();
    loader.m_decoding.clear();
    // A decode already on the worker still carries the old number, so finishDecode drops its
    // result.
    ++loader.m_generation;
    loader.m_waiters.clear();
    loader.m_cache.clear();
    loader.m_maximumBytes = defaultMaximumBytes;
    loader.m_allowsHttp = false;
}

ImageLoader::ImageLoader() = default;

bool ImageLoader::isLocalURL(const QString &url)
{
    return url.startsWith(bundleScheme) || url.startsWith(documentsScheme);
}

QImage ImageLoader::loadLocal(const QString &url)
{
    QString path;
    if (url.startsWith(bundleScheme))
        path = Bundle::pathForResource(url.mid(bundleScheme.size()));
    else if (url.startsWith(documentsScheme))
        path = confinedDocumentsPath(url.mid(documentsScheme.size()));
    if (path.isEmpty())
        return {};
    return QImage(path);
}

QImage ImageLoader::cachedImageForURL(const QString &url) const
{
    if (isLocalURL(url))
        return loadLocal(url);
    return m_cache.value(url);
}

QImage ImageLoader::imageForURL(const QString &url, QObject *context,
                                std::function<void(QImage)> done)
{
    if (url.isEmpty())
        return {};
    // Local files are read again on each call and do not enter m_cache.
    if (isLocalURL(url))
        return loadLocal(url);
    const auto cached = m_cache.constFind(url);
    if (cached != m_cache.constEnd())
        return *cached;
    const QUrl parsed(url);
    const QString scheme = parsed.scheme().toLower();
    if (!parsed.isValid() || parsed.host().isEmpty() ||
        !(scheme == QLatin1String("https") || (m_allowsHttp && scheme == QLatin1String("http"))))
        return {};

    // The waiter is stored before the check below, so a second request for a URL in progress only
    // adds its callback and shares the first one's result.
    m_waiters[url].append({context, std::move(done)});
    if (m_replies.value(url) || m_decoding.contains(url))
        return {};
    QNetworkRequest request(parsed);
    request.setTransferTimeout(transferTimeoutMs);
    QNetworkReply *reply = NetworkAccess::managerForCurrentThread()->get(request);
    m_replies.insert(url, reply);
    // Stop as soon as the image is known to be too large, announced or received.
    connect(reply, &QNetworkReply::downloadProgress, this,
            [this, reply](qint64 received, qint64 total) {
                // total is -1 when the server announces no length; the received count then
                // decides.
                if (received > m_maximumBytes || total > m_maximumBytes) {
                    // Set before the abort, because finished is emitted from within it and
                    // finishDownload reads this mark.
                    reply->setProperty("kolvoTooLarge", true);
                    reply->abort();
                }
            });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { finishDownload(reply); });
    return {};
}

void ImageLoader::finishDownload(QNetworkReply *reply)
{
    reply->deleteLater();
    const QString url = m_replies.key(reply);
    if (url.isEmpty())
        return;
    // From here the URL is tracked by m_decoding, if there is anything to decode.
    m_replies.remove(url);
    QByteArray data;
    if (reply->error() == QNetworkReply::NoError && !reply->property("kolvoTooLarge").toBool())
        data = reply->readAll();
    if (data.isEmpty() || data.size() > m_maximumBytes) {
        // A failure takes the same way out as a success, so the waiters are told and removed. Null
        // images are not cached, so a later request tries again.
        finishDecode(url, QImage(), m_generation);
        return;
    }
    // A large picture takes a while to decode: off the main thread, back here when done.
    m_decoding.insert(url);
    const quint64 generation = m_generation;
    m_decoder.run(
        [data] {
            return UntrustedPicture::decode(data, QSize(maximumPixelSize, maximumPixelSize));
        },
        m_alive.watch(),
        [this, url, generation](const QImage &image) { finishDecode(url, image, generation); });
}

void ImageLoader::finishDecode(const QString &url, const QImage &image, quint64 generation)
{
    // Reset (tests) meanwhile: the waiters are gone.
    if (generation != m_generation)
        return;
    m_decoding.remove(url);
    if (!image.isNull())
        m_cache.insert(url, image);
    // The waiters are taken out before any is called: a callback may request the same URL again,
    // which must go into a new list and not the one being walked.
    const QList<Waiter> waiters = m_waiters.take(url);
    for (const Waiter &waiter : waiters) {
        if (waiter.context && waiter.done)
            waiter.done(image);
    }
}
