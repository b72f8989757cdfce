#pragma once

#include "platform/services/AudioPlayer.h"

#include <QFile>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

// What the preview players played, for tests that listen through a backend of their own.
struct AudioBackendLog
{
    // Bytes of each clip as it started (its file may be a temporary one that goes afterwards).
    QList<QByteArray> started;
    int stops = 0;
    // Ends the clip that plays now, as its last sample would.
    void finish()
    {
        auto ending = std::move(finishCurrent);
        finishCurrent = nullptr;
        playing = false;
        if (ending)
            ending();
    }
    std::function<void()> finishCurrent;
    bool playing = false;
};

// Records every clip and lets the test end it; it plays nothing.
class RecordingAudioBackend final : public AudioPlayerBackend
{
public:
    explicit RecordingAudioBackend(std::shared_ptr<AudioBackendLog> log) : m_log(std::move(log)) {}

    bool play(const QString &path, const WavClip &, std::function<void()> finished) override
    {
        QFile file(path);
        m_log->started.append(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
        m_log->playing = true;
        m_log->finishCurrent = finished;
        return true;
    }
    void stop() override
    {
        if (m_log->playing)
            ++m_log->stops;
        m_log->playing = false;
        m_log->finishCurrent = nullptr;
    }

private:
    std::shared_ptr<AudioBackendLog> m_log;
};

// A PCM WAV file of `milliseconds` of a quiet tone (mono, 16 bits, 8 kHz).
inline QByteArray wavClipBytes(int milliseconds, char fill = 3)
{
    const quint32 dataBytes = quint32(qint64(8000) * 2 * milliseconds / 1000);
    QByteArray bytes;
    auto le32 = [&](quint32 v) {
        for (int i = 0; i < 4; ++i)
            bytes.append(char((v >> (8 * i)) & 0xff));
    };
    auto le16 = [&](quint16 v) {
        bytes.append(char(v & 0xff));
        bytes.append(char(v >> 8));
    };
    bytes.append("RIFF");
    le32(36 + dataBytes);
    bytes.append("WAVEfmt ");
    le32(16);
    le16(1);
    le16(1);
    le32(8000);
    le32(16000);
    le16(2);
    le16(16);
    bytes.append("data");
    le32(dataBytes);
    bytes.append(QByteArray(int(dataBytes), fill));
    return bytes;
}
