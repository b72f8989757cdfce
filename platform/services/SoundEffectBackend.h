#pragma once

#include "SoundBackend.h"

#include <QHash>

#include <memory>

class QSoundEffect;

// The application's sound backend: each sound is a QSoundEffect on the default audio output.
// Without any audio output (servers, CI, offscreen runs) sounds are still made and played by
// id, silently, so callers take the same path either way.
//
// Threading: main thread only (the effects live there). Ownership: owns its effects.
class SoundEffectBackend final : public SoundBackend
{
public:
    SoundEffectBackend();
    ~SoundEffectBackend() override;

    int createSound(const QString &path) override;
    void playSound(int soundId) override;
    void disposeSound(int soundId) override;

    // Whether the machine has an audio output right now.
    static bool hasAudioOutput();

private:
    // A silent sound has no effect.
    QHash<int, std::shared_ptr<QSoundEffect>> m_sounds;
    int m_nextId = 1;
};
