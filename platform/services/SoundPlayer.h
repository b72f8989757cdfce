#pragma once

#include <QString>
#include <QStringList>

#include <mutex>

// Plays the bundle's short sounds and vibrates. This build has no audio device backend, so a
// sound is checked and recorded but makes no noise; the vibration is recorded as well. Tests
// read what was played.
//
// Threading: every member may be called from any thread.
class SoundPlayer
{
public:
    // The system sound id that makes the device vibrate.
    static constexpr int kVibrateSystemSoundId = 4095;

    static SoundPlayer &sharedInstance();
    // Forgets what was played (tests).
    static void resetForTesting();

    // Plays the named sound of the bundle; a null or empty name plays nothing. A name that is
    // not one plain file name is refused and logged.
    void playSound(const QString &name);
    // The device's system sound by id; kVibrateSystemSoundId vibrates.
    void playSystemSound(int soundId);

    QStringList playedSounds() const;
    int vibrationCount() const;

private:
    SoundPlayer() = default;
    mutable std::mutex m_mutex;
    QStringList m_played;
    int m_vibrations = 0;
};
