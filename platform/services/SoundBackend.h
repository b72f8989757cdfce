#pragma once

#include <QString>

// The system-sound service under SoundPlayer: a sound made once from a file, played by its id,
// disposed when no longer wanted, and the vibration. Ids are above 0; 0 means "no sound".
//
// Threading: the player calls a backend on the main thread only. Ownership: the player owns
// its backend.
class SoundBackend
{
public:
    virtual ~SoundBackend() = default;

    // A sound for the file at `path`, or 0 when none can be made from it.
    virtual int createSound(const QString &path) = 0;
    // Starts the sound and returns at once; an unknown id does nothing.
    virtual void playSound(int soundId) = 0;
    virtual void disposeSound(int soundId) = 0;
    // Makes the device vibrate; a desktop has nothing to vibrate.
    virtual void vibrate() {}
};
