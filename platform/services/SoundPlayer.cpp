#include "SoundPlayer.h"

#include "SoundEffectBackend.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/MainThread.h"

#include <QDebug>
#include <QFileInfo>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Where the sound files sit among the resources.
const QString kSoundsFolder = u"sounds/"_s;

} // namespace

SoundPlayer &SoundPlayer::sharedInstance()
{
    static SoundPlayer *instance = new SoundPlayer();
    return *instance;
}

void SoundPlayer::resetForTesting()
{
    SoundPlayer &player = sharedInstance();
    std::lock_guard lock(player.m_mutex);
    player.disposeAll();
    player.m_backend.reset();
    player.m_played.clear();
    player.m_vibrations = 0;
}

QString SoundPlayer::resourceForSound(const QString &name)
{
    // Sound names come from settings the server can change: one plain component only.
    if (name.isEmpty() || name.contains(u'/') || name.contains(u'\\') ||
        name.contains(u".."_s) || name.startsWith(u'.') || name.contains(QChar(0)))
        return QString();
    QString file = name;
    if (QFileInfo(name).suffix().compare(u"caf"_s, Qt::CaseInsensitive) == 0)
        file = name.chopped(3) + u"wav"_s;
    return kSoundsFolder + file;
}

void SoundPlayer::playSound(const QString &name)
{
    if (name.isEmpty())
        return;
    if (resourceForSound(name).isNull()) {
        qWarning() << "SoundPlayer: refused sound name";
        return;
    }
    // The receive runs on the network thread; sounds are made and played on the main thread.
    MainThread::post([this, name] { playSoundInternal(name); });
}

void SoundPlayer::playSoundInternal(const QString &name)
{
    std::lock_guard lock(m_mutex);
    int soundId = m_soundIds.value(name);
    if (soundId == 0) {
        const QString path = Bundle::pathForResource(resourceForSound(name));
        if (path.isEmpty() || !QFileInfo(path).isFile())
            return;
        soundId = backend().createSound(path);
        if (soundId == 0)
            return;
        m_soundIds.insert(name, soundId);
    }
    backend().playSound(soundId);
    m_played.append(name);
}

void SoundPlayer::setBackend(std::unique_ptr<SoundBackend> backend)
{
    std::lock_guard lock(m_mutex);
    disposeAll();
    m_backend = std::move(backend);
}

SoundBackend &SoundPlayer::backend()
{
    if (!m_backend)
        m_backend = std::make_unique<SoundEffectBackend>();
    return *m_backend;
}

void SoundPlayer::disposeAll()
{
    if (m_backend) {
        for (const int soundId : std::as_const(m_soundIds))
            m_backend->disposeSound(soundId);
    }
    m_soundIds.clear();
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

QStringList SoundPlayer::loadedSounds() const
{
    std::lock_guard lock(m_mutex);
    QStringList names = m_soundIds.keys();
    std::sort(names.begin(), names.end());
    return names;
}

int SoundPlayer::vibrationCount() const
{
    std::lock_guard lock(m_mutex);
    return m_vibrations;
}
