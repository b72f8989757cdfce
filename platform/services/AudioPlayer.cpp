/*
 * Plays one sound preview at a time, from a local sound file or an https download. Starting a clip
 * first stops the old one and makes this player the current one; local and downloaded data then
 * meet in startFile, which checks the WAV header and hands the file to the backend. Each ending,
 * whether by stop, failure or the clip's end, passes through clear(), which raises a generation
 * counter so that late backend callbacks are ignored. State is reset before the owner's callbacks
 * run, so they may start another clip.
 */
#include "AudioPlayer.h"

#include "SoundEffectBackend.h"
#include "SoundPlayer.h"

#include "platform/foundation/Localizer.h"
#include "platform/foundation/MainThread.h"
#include "platform/net/NetworkAccess.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSoundEffect>
#include <QTemporaryFile>
#include <QTimer>
#include <QUrl>
#include <QtEndian>

namespace {

constexpr int kAudioTransferTimeoutMs = 30000;

AudioPlayer *&currentAudioPlayer()
{
    static AudioPlayer *player = nullptr;
    return player;
}

AudioPlayer::BackendFactory &audioBackendFactory()
{
    static AudioPlayer::BackendFactory factory;
    return factory;
}

// The caller must have checked that four bytes are there; nothing is checked here.
quint32 littleEndian32(const QByteArray &data, qsizetype at)
{
    return qFromLittleEndian<quint32>(data.constData() + at);
}

quint16 littleEndian16(const QByteArray &data, qsizetype at)
{
    return qFromLittleEndian<quint16>(data.constData() + at);
}

// The default backend: a QSoundEffect on the default output, or, without any output, a timer
// as long as the clip.
class OutputAudioBackend final : public AudioPlayerBackend
{
public:
    bool play(const QString &path, const WavClip &clip, std::function<void()> finished) override
    {
        stop();
        m_finished = std::move(finished);
        if (SoundEffectBackend::hasAudioOutput()) {
            m_effect = std::make_unique<QSoundEffect>();
            // A not-playing signal counts as the end only once playback has been seen to start,
            // which m_started records.
            QObject::connect(m_effect.get(), &QSoundEffect::playingChanged, m_effect.get(), [this] {
                if (m_effect && m_started && !m_effect->isPlaying())
                    end();
                else if (m_effect && m_effect->isPlaying())
                    m_started = true;
            });
            // A clip that fails to load would not reach its end by playing, so the error ends it
            // and the finished callback still runs.
            QObject::connect(m_effect.get(), &QSoundEffect::statusChanged, m_effect.get(), [this] {
                if (m_effect && m_effect->status() == QSoundEffect::Error)
                    end();
            });
            m_effect->setSource(QUrl::fromLocalFile(path));
            m_effect->setVolume(1.0f);
            m_effect->play();
            return true;
        }
        m_silence = std::make_unique<QTimer>();
        m_silence->setSingleShot(true);
        QObject::connect(m_silence.get(), &QTimer::timeout, m_silence.get(), [this] { end(); });
        // A very short clip can round down to 0 ms, so the timer gets at least 1.
        m_silence->start(int(qMax<qint64>(1, clip.durationMs())));
        return true;
    }

    void stop() override
    {
        m_finished = nullptr;
        m_started = false;
        if (m_effect) {
            // Disconnecting comes first because stopping the effect can signal playingChanged,
            // which would lead back into end().
            m_effect->disconnect();
            m_effect->stop();
            // Not inside its own signal: let the event loop delete it.
            m_effect.release()->deleteLater();
        }
        if (m_silence) {
            m_silence->stop();
            m_silence.release()->deleteLater();
        }
    }

    ~OutputAudioBackend() override { stop(); }

private:
    void end()
    {
        // The callback is moved out before stop() clears m_finished, and it runs last, with the
        // backend already idle. It may therefore start a new clip here, or call stop() again
        // without destroying the function being run.
        auto finished = std::move(m_finished);
        stop();
        if (finished)
            finished();
    }

    std::unique_ptr<QSoundEffect> m_effect;
    std::unique_ptr<QTimer> m_silence;
    std::function<void()> m_finished;
    bool m_started = false;
};

} // namespace

// For 16-bit stereo at 44100 Hz a second takes 44100 * 2 * 2 = 176400 bytes, so 88200 bytes last
// 500 ms. Facts that are still zero give 0 instead of a division by zero.
qint64 WavClip::durationMs() const
{
    const qint64 bytesPerSecond = qint64(sampleRate) * channels * (bitsPerSample / 8);
    return bytesPerSecond > 0 ? dataBytes * 1000 / bytesPerSecond : 0;
}

std::optional<WavClip> WavClip::read(const QByteArray &data)
{
    if (data.size() < 12 || !data.startsWith("RIFF") || data.mid(8, 4) != "WAVE")
        return std::nullopt;
    WavClip clip;
    bool haveFormat = false;
    qsizetype at = 12;
    // Walks the chunks, each an id of 4 bytes, a size of 4 and a body. After the 12-byte header, a
    // 16-byte format chunk has its body at 20 and the next chunk starts at 36. Unknown chunks are
    // skipped, and an odd size of 5 moves on by 6.
    while (at + 8 <= data.size()) {
        const QByteArray id = data.mid(at, 4);
        const quint32 size = littleEndian32(data, at + 4);
        const qsizetype body = at + 8;
        if (id == "fmt ") {
            if (size < 16 || body + 16 > data.size())
                return std::nullopt;
            const quint16 format = littleEndian16(data, body);
            clip.channels = littleEndian16(data, body + 2);
            clip.sampleRate = int(littleEndian32(data, body + 4));
            clip.bitsPerSample = littleEndian16(data, body + 14);
            if (format != 1 || clip.channels < 1 || clip.channels > 2 ||
                (clip.bitsPerSample != 8 && clip.bitsPerSample != 16) || clip.sampleRate < 8000 ||
                clip.sampleRate > 96000)
                return std::nullopt;
            haveFormat = true;
        } else if (id == "data") {
            // The sound data must be there in full, after the format.
            if (!haveFormat || size == 0 || qint64(size) > qint64(data.size()) - body)
                return std::nullopt;
            clip.dataBytes = size;
            return clip;
        }
        // Chunks are padded to an even length.
        at = body + qsizetype(size) + (size & 1);
    }
    return std::nullopt;
}

// The backend is chosen once, here, so a factory set later affects only new players. A factory
// that answers null also leads to the default backend.
AudioPlayer::AudioPlayer(QObject *parent) : QObject(parent)
{
    Q_ASSERT(MainThread::isMainThread());
    if (audioBackendFactory())
        m_backend = audioBackendFactory()();
    if (!m_backend)
        m_backend = std::make_unique<OutputAudioBackend>();
}

// The callbacks are dropped first so that nothing reaches the owner during teardown.
AudioPlayer::~AudioPlayer()
{
    m_onFinished = nullptr;
    m_onFailed = nullptr;
    clear();
    if (currentAudioPlayer() == this)
        currentAudioPlayer() = nullptr;
}

void AudioPlayer::setBackendFactory(BackendFactory factory)
{
    audioBackendFactory() = std::move(factory);
}

AudioPlayer *AudioPlayer::currentPlayer()
{
    return currentAudioPlayer();
}

QString AudioPlayer::refusedAddressMessage()
{
    return Localizer::localizedString(
        QStringLiteral("This preview cannot be played from its address."));
}

QString AudioPlayer::downloadFailedMessage()
{
    return Localizer::localizedString(
        QStringLiteral("The preview could not be loaded. Please try again."));
}

QString AudioPlayer::notPlayableMessage()
{
    return Localizer::localizedString(
        QStringLiteral("This preview is not a sound that can be played."));
}

// The other player's stop() empties the current slot, so this player must be entered after it.
void AudioPlayer::becomeCurrent()
{
    AudioPlayer *other = currentAudioPlayer();
    if (other && other != this)
        other->stop();
    currentAudioPlayer() = this;
}

void AudioPlayer::clear()
{
    // Makes callbacks of the clip that is going stale before anything below can trigger them.
    ++*m_generation;
    if (m_reply) {
        QNetworkReply *reply = m_reply;
        // abort() can emit finished at once, so the reply is forgotten and disconnected
        // beforehand; otherwise finishDownload would report a failure for a deliberate stop.
        m_reply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    if (m_playing)
        m_backend->stop();
    m_playing = false;
    m_source.clear();
    // Destroying the temporary file object also removes the file, so this follows the backend's
    // stop.
    m_download.reset();
}

void AudioPlayer::stop()
{
    clear();
    if (currentAudioPlayer() == this)
        currentAudioPlayer() = nullptr;
}

void AudioPlayer::fail(const QString &message)
{
    // Logged before stop(), which clears m_source.
    qWarning().noquote() << "AudioPlayer: cannot play" << m_source << "-" << message;
    stop();
    if (m_onFailed)
        m_onFailed(message);
}

void AudioPlayer::play(const QString &source)
{
    stop();
    becomeCurrent();
    m_source = source;
    const QUrl url(source);
    const QString scheme = url.scheme().toLower();
    if (scheme.isEmpty()) {
        // A sound of the application, by its plain name.
        const QString path = SoundPlayer::fileForSound(source);
        QFile file(path);
        // A missing file has size 0 and passes the size test, but then fails to open.
        if (path.isEmpty() || file.size() > m_maximumBytes || !file.open(QIODevice::ReadOnly)) {
            fail(notPlayableMessage());
            return;
        }
        startFile(path, file.readAll());
        return;
    }
    if (scheme != QLatin1String("https") || !url.isValid() || url.host().isEmpty()) {
        fail(refusedAddressMessage());
        return;
    }
    QNetworkRequest request(url);
    request.setTransferTimeout(kAudioTransferTimeoutMs);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = NetworkAccess::managerForCurrentThread()->get(request);
    m_reply = reply;
    // The announced total may be unknown (-1), so the bytes received are checked too. The property
    // tells finishDownload that the abort was for size, since the reply's error alone would look
    // like a failed download.
    connect(reply, &QNetworkReply::downloadProgress, this,
            [this, reply](qint64 received, qint64 total) {
                if (received > m_maximumBytes || total > m_maximumBytes) {
                    reply->setProperty("kolvoTooLarge", true);
                    reply->abort();
                }
            });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { finishDownload(reply); });
}

void AudioPlayer::finishDownload(QNetworkReply *reply)
{
    reply->deleteLater();
    // A reply that is no longer the awaited one belongs to an earlier clip and must not touch the
    // present state.
    if (reply != m_reply)
        return;
    m_reply = nullptr;
    if (reply->property("kolvoTooLarge").toBool()) {
        fail(notPlayableMessage());
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        fail(downloadFailedMessage());
        return;
    }
    const QByteArray data = reply->readAll();
    // The size is checked again on the complete data, and the header is checked before anything is
    // written to disk.
    if (data.size() > m_maximumBytes || !WavClip::read(data)) {
        fail(notPlayableMessage());
        return;
    }
    m_download = std::make_unique<QTemporaryFile>(QDir::tempPath() +
                                                  QStringLiteral("/kolvo-preview-XXXXXX.wav"));
    if (!m_download->open() || m_download->write(data) != data.size() || !m_download->flush()) {
        m_download.reset();
        fail(downloadFailedMessage());
        return;
    }
    // Closing leaves the file in place for the backend to open by name; m_download keeps it until
    // clear().
    m_download->close();
    startFile(m_download->fileName(), data);
}

void AudioPlayer::startFile(const QString &path, const QByteArray &data)
{
    const std::optional<WavClip> clip = WavClip::read(data);
    if (!clip) {
        fail(notPlayableMessage());
        return;
    }
    // The callback holds the counter weakly and touches this player only if the counter still
    // exists and is unchanged. A clip started at generation 4 is ignored once stop() has made it
    // 5, and a destroyed player leaves nothing to lock.
    const std::weak_ptr<int> generation = m_generation;
    const int current = *m_generation;
    const bool started = m_backend->play(path, *clip, [this, generation, current] {
        const auto alive = generation.lock();
        if (!alive || *alive != current)
            return;
        clear();
        if (currentAudioPlayer() == this)
            currentAudioPlayer() = nullptr;
        if (m_onFinished)
            m_onFinished();
    });
    if (!started) {
        fail(notPlayableMessage());
        return;
    }
    // Set only after the backend accepted the clip, since clear() stops the backend only when this
    // is true.
    m_playing = true;
}
