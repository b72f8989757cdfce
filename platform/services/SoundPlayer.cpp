/*
 * Turns a sound name into a backend sound, made on first use and then played by its id. playSound
 * checks the name on the caller's thread and posts the work to the main thread, where
 * playSoundInternal looks up the id or finds the file, has the backend make the sound and stores
 * the new id. The mutex guards the ids, the backend and the set of missing names; the private
 * helpers that use them expect it to be held already, because a std::mutex must not be locked
 * twice by one thread.
 */
#include "SoundPlayer.h"

#include "SoundEffectBackend.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/MainThread.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Where the sound files sit among the resources.
const QString kSoundsFolder = u"sounds/"_s;
// More missing names than this are not remembered (nor reported) one by one.
constexpr qsizetype kMaxReportedMissingSounds = 64;

} // namespace

const QString SoundPlayer::kInstalledSoundsFolder = u"sounds"_s;

QString SoundPlayer::installedSoundsPath()
{
    return QDir(Bundle::documentsDirectory()).filePath(u"products/"_s + kInstalledSoundsFolder);
}

SoundPlayer &SoundPlayer::sharedInstance()
{
    // Allocated once and not deleted, so the `this` captured by lambdas posted to the main thread
    // stays valid until the process ends.
    static SoundPlayer *instance = new SoundPlayer();
    return *instance;
}

void SoundPlayer::resetForTesting()
{
    SoundPlayer &player = sharedInstance();
    std::lock_guard lock(player.m_mutex);
    player.disposeAll();
    player.m_backend.reset();
    player.m_missing.clear();
}

QString SoundPlayer::soundFileName(const QString &name)
{
    // Sound names come from settings the server can change: one plain component only.
    if (name.isEmpty() || name.contains(u'/') || name.contains(u'\\') || name.contains(u".."_s) ||
        name.startsWith(u'.') || name.contains(QChar(0)))
        return QString();
    // chopped(3) removes the suffix but keeps the dot: "Kolvo.CAF" becomes "Kolvo." and then
    // "Kolvo.wav". A name without a dot has no suffix and stays as it is.
    if (QFileInfo(name).suffix().compare(u"caf"_s, Qt::CaseInsensitive) == 0)
        return name.chopped(3) + u"wav"_s;
    return name;
}

QString SoundPlayer::resourceForSound(const QString &name)
{
    const QString file = soundFileName(name);
    // A refused name must stay null here; with the prefix added it would look like a valid path.
    return file.isNull() ? QString() : kSoundsFolder + file;
}

QString SoundPlayer::pathForSound(const QString &name)
{
    const QString resource = Bundle::pathForResource(resourceForSound(name));
    if (!resource.isEmpty() && QFileInfo(resource).isFile())
        return resource;
    // An installed sound: a file of that name right in the installed sounds' folder (a link
    // leading anywhere else is not followed).
    const QString folder = QFileInfo(installedSoundsPath()).canonicalFilePath();
    // The canonical path is empty when the folder does not exist. Going on would make QDir search
    // the working directory.
    if (folder.isEmpty())
        return {};
    const QFileInfo installed(QDir(folder).filePath(soundFileName(name)));
    const QString path = installed.canonicalFilePath();
    // Both sides are canonical, so a linked documents folder still matches, while a link inside
    // the sounds folder that points elsewhere has another parent and is refused.
    if (!installed.isFile() || QFileInfo(path).absolutePath() != folder)
        return {};
    return path;
}

void SoundPlayer::reportMissing(const QString &name)
{
    if (m_missing.contains(name))
        return;
    if (m_missing.size() >= kMaxReportedMissingSounds)
        return;
    m_missing.insert(name);
    qWarning().noquote() << "SoundPlayer: no sound file for" << name;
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
    // value() gives 0 for a name not yet stored, which is also the backend's "no sound" id, so one
    // test covers it.
    int soundId = m_soundIds.value(name);
    if (soundId == 0) {
        const QString path = pathForSound(name);
        if (path.isEmpty()) {
            reportMissing(name);
            return;
        }
        soundId = backend().createSound(path);
        // A failure is not stored, so the next play of this name tries the file again.
        if (soundId == 0)
            return;
        m_soundIds.insert(name, soundId);
    }
    backend().playSound(soundId);
}

void SoundPlayer::setBackend(std::unique_ptr<SoundBackend> backend)
{
    std::lock_guard lock(m_mutex);
    // Ids mean something only to the backend that made them: they are disposed of before it is
    // replaced, and a kept id could name a different sound in the new one.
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
    if (soundId != kVibrateSystemSoundId)
        return;
    MainThread::post([this] {
        std::lock_guard lock(m_mutex);
        backend().vibrate();
    });
}

QStringList SoundPlayer::loadedSounds() const
{
    std::lock_guard lock(m_mutex);
    QStringList names = m_soundIds.keys();
    // QHash returns its keys in no fixed order.
    std::sort(names.begin(), names.end());
    return names;
}
