#pragma once

#include "SoundBackend.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>

// Plays the short message sounds and vibrates. A sound is made from its file the first time its
// name is played and kept (with its id) for the life of the process; later plays reuse it. The
// file is looked for under "sounds/" of the resources, then among the sounds that content packs
// installed ("products/sounds" of the documents folder). The names are those the server stores
// ("kolvo.caf"); soundFileName maps them to the files we ship and install. A name without a file
// plays nothing and is logged, once. Sounds reach a SoundBackend: by default the Qt Multimedia
// one, which stays silent on machines without audio output.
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
    // Disposes of every sound made and goes back to the default backend (tests; main thread).
    static void resetForTesting();

    // Plays the named sound of the bundle; hands it to the main thread and returns at once. A
    // null or empty name, a name that is not one plain file name, or a name with no sound file
    // plays nothing and is not stored.
    void playSound(const QString &name);
    // The device's system sound by id: kVibrateSystemSoundId vibrates (through the backend, on
    // the main thread, after the call returns); the device has no other system sounds.
    void playSystemSound(int soundId);

    // The file name ("kolvo.wav") of a sound name ("kolvo.caf"), or a null text when the name is
    // not a plain file name. The server's ".caf" names are played from our WAV files of the same
    // base name.
    static QString soundFileName(const QString &name);
    // The resource path ("sounds/kolvo.wav") of a sound name, or a null text as above.
    static QString resourceForSound(const QString &name);
    // Where content packs install their sound files, relative to the products folder of the
    // documents folder, and that folder's full path.
    static const QString kInstalledSoundsFolder;
    static QString installedSoundsPath();
    // The file a sound name plays: among the resources, then the installed sounds; empty when
    // there is none.
    static QString fileForSound(const QString &name) { return pathForSound(name); }

    // Replaces the backend (main thread); sounds made by the old one are disposed of and will
    // be made again by the new one. Null goes back to the default backend. Tests hear what is
    // played through a backend of their own.
    void setBackend(std::unique_ptr<SoundBackend> backend);

    // The names that have a sound made, sorted.
    QStringList loadedSounds() const;

private:
    SoundPlayer() = default;
    // Runs on the main thread.
    void playSoundInternal(const QString &name);
    // Under m_mutex.
    SoundBackend &backend();
    void disposeAll();
    // The file of a sound name, among the resources or the installed sounds; empty when none.
    static QString pathForSound(const QString &name);
    // Logs a name without a file once (under m_mutex).
    void reportMissing(const QString &name);

    mutable std::mutex m_mutex;
    std::unique_ptr<SoundBackend> m_backend;
    QHash<QString, int> m_soundIds;
    // Names already reported missing; only a few distinct names are ever asked for.
    QSet<QString> m_missing;
};
