#include "SoundEffectBackend.h"

#include <QAudioDevice>
#include <QFileInfo>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

namespace {

// The message sounds are short notices; keep them well below full scale.
constexpr float kVolume = 0.6f;

} // namespace

SoundEffectBackend::SoundEffectBackend() = default;

SoundEffectBackend::~SoundEffectBackend() = default;

bool SoundEffectBackend::hasAudioOutput()
{
    return !QMediaDevices::audioOutputs().isEmpty();
}

int SoundEffectBackend::createSound(const QString &path)
{
    const QFileInfo file(path);
    if (!file.isFile() || !file.isReadable())
        return 0;
    std::shared_ptr<QSoundEffect> effect;
    if (hasAudioOutput()) {
        effect = std::make_shared<QSoundEffect>();
        effect->setSource(QUrl::fromLocalFile(file.absoluteFilePath()));
        effect->setVolume(kVolume);
    }
    const int id = m_nextId++;
    m_sounds.insert(id, std::move(effect));
    return id;
}

void SoundEffectBackend::playSound(int soundId)
{
    const auto it = m_sounds.constFind(soundId);
    if (it == m_sounds.constEnd() || !*it)
        return;
    // A sound asked for while it still loads plays once loading ends (QSoundEffect's rule).
    (*it)->play();
}

void SoundEffectBackend::disposeSound(int soundId)
{
    m_sounds.remove(soundId);
}
