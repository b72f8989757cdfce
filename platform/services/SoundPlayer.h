#pragma once

#include "SoundBackend.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>

// Plays the bundle's short message sounds and vibrates. A sound is made from its file under
// "sounds/" of the resources the first time its name is played and kept (with its id) for the
// life of the process; later plays reuse it. The names are those the server stores
// ("kolvo.caf"); resourceForSound maps them to the files we ship. Sounds reach a SoundBackend:
// by default the Qt Multimedia one, which stays silent on machines without audio output.
//
// Threading: every member may be called from any thread. playSound returns at once; the sound
// is looked up, made and played on the main thread (a QCoreApplication must exist), under the
// player's lock. Ownership: a shared instance, never freed; it owns its backend.
class SoundPlayer
{
public:
    // The system sound id that makes the device vibrate.
    static constexpr int kVibrateSystemSoundId = 4095;

    static SoundPlayer &sharedInstance();
    // Disposes of every sound made, forgets what was played and goes back to the default
    // backend (tests; main thread).
    static void resetForTesting();

    // Plays the named sound of the bundle; hands it to the main thread and returns at once. A
    // null or empty name, a name that is not one plain file name, or a name with no sound file
    // plays nothing and is not stored.
    void playSound(const QString &name);
    // The device's system sound by id; kVibrateSystemSoundId vibrates.
    void playSystemSound(int soundId);

    // The resource path ("sounds/kolvo.wav") of a sound name ("kolvo.caf"), or a null text
    // when the name is not a plain file name. The server's ".caf" names are played from our
    // WAV files of the same base name.
    static QString resourceForSound(const QString &name);

    // Replaces the backend (main thread); sounds made by the old one are disposed of and will
    // be made again by the new one. Null goes back to the default backend.
    void setBackend(std::unique_ptr<SoundBackend> backend);

    // The names whose sound was played, in order.
    QStringList playedSounds() const;
    // The names that have a sound made, sorted.
    QStringList loadedSounds() const;
    int vibrationCount() const;

private:
    SoundPlayer() = default;
    // Runs on the main thread.
    void playSoundInternal(const QString &name);
    // Under m_mutex.
    SoundBackend &backend();
    void disposeAll();

    mutable std::mutex m_mutex;
    std::unique_ptr<SoundBackend> m_backend;
    QHash<QString, int> m_soundIds;
    QStringList m_played;
    int m_vibrations = 0;
};
