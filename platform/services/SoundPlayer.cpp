#include "SoundPlayer.h"

#include <QDebug>

SoundPlayer &SoundPlayer::sharedInstance()
{
    static SoundPlayer *instance = new SoundPlayer();
    return *instance;
}

void SoundPlayer::resetForTesting()
{
    SoundPlayer &player = sharedInstance();
    std::lock_guard lock(player.m_mutex);
    player.m_played.clear();
    player.m_vibrations = 0;
}

void SoundPlayer::playSound(const QString &name)
{
    if (name.isEmpty())
        return;
    // Sound names come from settings the server can change: one plain component only.
    if (name.contains(u'/') || name.contains(u'\\') || name.startsWith(u'.') ||
        name.contains(QChar(0))) {
        qWarning() << "SoundPlayer: refused sound name";
        return;
    }
    std::lock_guard lock(m_mutex);
    m_played.append(name);
}

void SoundPlayer::playSystemSound(int soundId)
{
    std::lock_guard lock(m_mutex);
    if (soundId == kVibrateSystemSoundId)
        ++m_vibrations;
}

QStringList SoundPlayer::playedSounds() const
{
    std::lock_guard lock(m_mutex);
    return m_played;
}

int SoundPlayer::vibrationCount() const
{
    std::lock_guard lock(m_mutex);
    return m_vibrations;
}
