#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include <QNetworkReply>
class QTemporaryFile;

// The facts of a WAV clip that the player checks before it plays one.
struct WavClip
{
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    qint64 dataBytes = 0;
    qint64 durationMs() const;

    // The clip's facts, or nothing for data that is not an uncompressed PCM WAV file (1 or 2
    // channels, 8 or 16 bits, 8 to 96 kHz) with its sound data present in full.
    static std::optional<WavClip> read(const QByteArray &data);
};

// Plays one clip file to its end and tells when it ended. Main thread only.
class AudioPlayerBackend
{
public:
    virtual ~AudioPlayerBackend() = default;
    // Starts the clip at `path` (already checked: `clip` holds its facts) and returns at once;
    // `finished` runs on the main thread when it has played to its end. False when it cannot
    // start; then `finished` never runs.
    virtual bool play(const QString &path, const WavClip &clip, std::function<void()> finished) = 0;
    // Stops at once; `finished` does not run.
    virtual void stop() = 0;
};

// The player of the store's sound previews. A clip is named by a sound name of the application
// ("chime.caf": the bundle's sounds, then the installed packs', as SoundPlayer finds them) or by
// an https address, downloaded (size-capped, with a time limit, no cookies) into a private
// temporary file. Only WAV clips play; anything else, an address of another scheme, a failed or
// over-large download is refused through onFailed with a message for the person.
//
// One preview at a time: starting one stops any other player's. stop() stops and says nothing;
// a clip that plays to its end calls onFinished. Through the default backend the clip goes to the
// default audio output; without one it "plays" silently for its length, so the same path is
// taken up to the backend either way.
//
// Main thread only. A player destroyed while loading or playing stops and calls nothing.
class AudioPlayer : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 defaultMaximumBytes = 2 * 1024 * 1024;

    explicit AudioPlayer(QObject *parent = nullptr);
    ~AudioPlayer() override;

    // Starts `source` (a sound name or an https address), stopping what this or any other player
    // plays.
    void play(const QString &source);
    void stop();

    bool isLoading() const { return m_reply != nullptr; }
    bool isPlaying() const { return m_playing; }
    // The source asked for last, while it loads or plays; empty otherwise.
    QString source() const { return m_source; }

    void setOnFinished(std::function<void()> finished) { m_onFinished = std::move(finished); }
    void setOnFailed(std::function<void(const QString &message)> failed)
    {
        m_onFailed = std::move(failed);
    }

    qint64 maximumBytes() const { return m_maximumBytes; }
    void setMaximumBytes(qint64 bytes) { m_maximumBytes = bytes; }

    // The backend every new player gets; null goes back to the default one (tests listen
    // through a backend of their own).
    using BackendFactory = std::function<std::unique_ptr<AudioPlayerBackend>()>;
    static void setBackendFactory(BackendFactory factory);
    // The player whose clip loads or plays now, if any.
    static AudioPlayer *currentPlayer();

    // The messages onFailed gives.
    static QString refusedAddressMessage();
    static QString downloadFailedMessage();
    static QString notPlayableMessage();

private:
    void startFile(const QString &path, const QByteArray &data);
    void finishDownload(QNetworkReply *reply);
    void fail(const QString &message);
    void clear();
    void becomeCurrent();

    std::unique_ptr<AudioPlayerBackend> m_backend;
    QPointer<QNetworkReply> m_reply;
    std::unique_ptr<QTemporaryFile> m_download;
    QString m_source;
    bool m_playing = false;
    qint64 m_maximumBytes = defaultMaximumBytes;
    std::function<void()> m_onFinished;
    std::function<void(const QString &)> m_onFailed;
    // Tells a backend's late callback that the clip it belongs to has gone.
    std::shared_ptr<int> m_generation = std::make_shared<int>(0);
};
