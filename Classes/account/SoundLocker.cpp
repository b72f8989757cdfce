/*
 * Keeps the list of message sounds in memory: the constructor copies the built-in table and lays
 * the stored purchases over it, lookups and sorted copies are served from that list, and additions
 * go to both the list and the setting. One mutex guards making and replacing the shared instance,
 * another guards the list. Settings are read or written while one of them is held, and neither is
 * recursive, so settings code must not call back into the locker on the same thread.
 */
#include "SoundLocker.h"

#include "Classes/shell/settings/Settings.h"

#include <QCollator>
#include <QDebug>
#include <QRegularExpression>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

std::mutex g_instanceLock;

// Never freed (a function-local pointer outlives every user at exit); the reset hook replaces it.
std::unique_ptr<SoundLocker> &sharedLocker()
{
    static auto *locker = new std::unique_ptr<SoundLocker>();
    return *locker;
}

// Exact, case-sensitive match on the file name; gives the first hit's index, or -1.
qsizetype indexOfFile(const QList<Sound> &sounds, const QString &file)
{
    for (qsizetype i = 0; i < sounds.size(); ++i) {
        if (sounds.at(i).soundFile == file)
            return i;
    }
    return -1;
}

} // namespace

bool Sound::soundCompare(const Sound &a, const Sound &b)
{
    // Built at the first comparison and then reused, so sorting does not set up a collator for
    // each pair.
    static const QCollator collator;
    return collator.compare(a.soundName, b.soundName) < 0;
}

SoundLocker &SoundLocker::sharedInstance()
{
    std::lock_guard guard(g_instanceLock);
    std::unique_ptr<SoundLocker> &locker = sharedLocker();
    // Tested under the lock, so two threads arriving together get the same object. Plain new is
    // used because the constructor is private and std::make_unique could not reach it.
    if (!locker)
        locker.reset(new SoundLocker());
    return *locker;
}

void SoundLocker::resetSharedInstanceForTesting()
{
    std::lock_guard guard(g_instanceLock);
    // The old object is destroyed here, so references taken from sharedInstance() earlier must not
    // be used afterwards.
    sharedLocker().reset();
}

const QList<Sound> &SoundLocker::builtInSounds()
{
    static const QList<Sound> sounds = {
        {u"kolvo.caf"_s, u"Cowbell"_s},
        {u"bloop.caf"_s, u"Bloop"_s},
        {u"crystal.caf"_s, u"Crystal"_s},
        {u"Quendrel.caf"_s, u"Elevator"_s},
        {u"Ostrafold.caf"_s, u"Forest"_s},
        {u"buttonkolvo02up.caf"_s, u"Space"_s},
        {u"Fisher_Price18.caf"_s, u"Fine High"_s},
        {u"Fisher_Price21.caf"_s, u"Fine Low"_s},
        {u"KL_intl_sh.caf"_s, u"Malaysia"_s},
        {u"tokyo_sh.caf"_s, u"Tokyo"_s},
        {u"glock.caf"_s, u"Front Desk"_s},
        {u"abstract.caf"_s, u"Abstract Sound"_s},
        {u"click.caf"_s, u"Click"_s},
        {u"icon.caf"_s, u"Icon"_s},
        {u"ribbit.caf"_s, u"Ribbit"_s},
        {u"sonar.caf"_s, u"Sonar"_s},
        {u"space_whale.caf"_s, u"Space Whale"_s},
        {u"switch.caf"_s, u"Switch"_s},
        {u"tap_tap.caf"_s, u"Tap Tap"_s},
    };
    return sounds;
}

bool SoundLocker::isValidSoundFile(const QString &file)
{
    // One letter or digit, then up to 63 more characters. A slash is not in the set, and a leading
    // dot fails too, so "a/b.caf" and ".caf" are both refused.
    static const QRegularExpression allowed(u"^[A-Za-z0-9][A-Za-z0-9._ -]{0,63}$"_s);
    return allowed.match(file).hasMatch();
}

SoundLocker::SoundLocker() : m_sounds(builtInSounds())
{
    const QVariantMap purchased = Settings::sharedInstance().purchasedSounds();
    // No list lock is needed here: the object is not visible to other threads until
    // sharedInstance() returns it.
    for (auto it = purchased.cbegin(); it != purchased.cend(); ++it) {
        const QString name = it.value().toString();
        if (!isValidSoundFile(it.key()) || name.isEmpty()) {
            qWarning() << "SoundLocker: ignored stored sound" << it.key();
            continue;
        }
        // An obtained sound replaces the built-in name of the same file.
        const qsizetype index = indexOfFile(m_sounds, it.key());
        // A renamed sound keeps its place in the list; an unknown file goes to the end.
        if (index >= 0)
            m_sounds[index].soundName = name;
        else
            m_sounds.append({it.key(), name});
    }
}

QList<Sound> SoundLocker::sortedSoundArray() const
{
    QList<Sound> sounds;
    {
        std::lock_guard guard(m_lock);
        sounds = m_sounds;
    }
    // Sorting works on the copy, after the lock is released, so other callers do not wait for it.
    // Being stable, it leaves sounds with equal names in list order.
    std::stable_sort(sounds.begin(), sounds.end(), &Sound::soundCompare);
    return sounds;
}

QString SoundLocker::soundNameForFile(const QString &file) const
{
    std::lock_guard guard(m_lock);
    const qsizetype index = indexOfFile(m_sounds, file);
    return index >= 0 ? m_sounds.at(index).soundName : QString();
}

int SoundLocker::count() const
{
    std::lock_guard guard(m_lock);
    return static_cast<int>(m_sounds.size());
}

bool SoundLocker::addPurchasedSound(const QString &file, const QString &name)
{
    return addPurchasedSounds({{file, name}});
}

bool SoundLocker::addPurchasedSounds(const QList<Sound> &sounds)
{
    // The whole pack is checked before anything changes, which is what makes it all or nothing. An
    // empty pack passes and writes nothing.
    for (const Sound &sound : sounds) {
        if (!isValidSoundFile(sound.soundFile) || sound.soundName.trimmed().isEmpty()) {
            qWarning() << "SoundLocker: refused obtained sound" << sound.soundFile;
            return false;
        }
    }
    // Held from reading the setting to writing it back, so two additions at once cannot overwrite
    // each other's entries.
    std::lock_guard guard(m_lock);
    Settings &settings = Settings::sharedInstance();
    QVariantMap purchased = settings.purchasedSounds();
    bool recorded = false;
    for (const Sound &sound : sounds) {
        if (indexOfFile(m_sounds, sound.soundFile) < 0)
            m_sounds.append(sound);
        // Checked apart from the list, because a built-in file is listed without being recorded.
        // Adding "click.caf" as "Tick" leaves "Click" in the list now but records "Tick", which
        // the constructor applies at the next start.
        if (!purchased.contains(sound.soundFile)) {
            purchased.insert(sound.soundFile, sound.soundName);
            recorded = true;
        }
    }
    if (recorded)
        settings.setPurchasedSounds(purchased);
    return true;
}
