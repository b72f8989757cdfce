#pragma once

#include "platform/foundation/MainThread.h"
#include "platform/services/SoundBackend.h"

#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QStringList>

#include <memory>
#include <mutex>

// What a sound backend was asked to do, kept after the player takes the backend: tests hear what
// SoundPlayer plays through it.
struct SoundBackendLog
{
    std::mutex mutex;
    QStringList created; // paths
    QList<int> played;
    QList<int> disposed;
    int vibrations = 0;
    int offMainThreadCalls = 0;
    bool failCreate = false;

    // The file names of the sounds played, in order ("bloop.wav").
    QStringList playedFiles()
    {
        std::lock_guard lock(mutex);
        QStringList files;
        for (const int id : std::as_const(played))
            files << QFileInfo(created.value(id - 101)).fileName();
        return files;
    }
    int vibrationCount()
    {
        std::lock_guard lock(mutex);
        return vibrations;
    }
};

// A backend that makes sounds 101, 102, ... in the order of their files and records every call.
class RecordingSoundBackend final : public SoundBackend
{
public:
    explicit RecordingSoundBackend(std::shared_ptr<SoundBackendLog> log) : m_log(std::move(log)) {}

    int createSound(const QString &path) override
    {
        std::lock_guard lock(m_log->mutex);
        note();
        if (m_log->failCreate)
            return 0;
        m_log->created.append(path);
        return int(m_log->created.size()) + 100;
    }
    void playSound(int soundId) override
    {
        std::lock_guard lock(m_log->mutex);
        note();
        m_log->played.append(soundId);
    }
    void disposeSound(int soundId) override
    {
        std::lock_guard lock(m_log->mutex);
        note();
        m_log->disposed.append(soundId);
    }
    void vibrate() override
    {
        std::lock_guard lock(m_log->mutex);
        note();
        ++m_log->vibrations;
    }

private:
    void note()
    {
        if (!MainThread::isMainThread())
            ++m_log->offMainThreadCalls;
    }
    std::shared_ptr<SoundBackendLog> m_log;
};
