#pragma once

#include <QList>
#include <QString>

#include <mutex>

// One message sound: a sound file of the application bundle and its display name.
struct Sound
{
    QString soundFile;
    QString soundName;

    // Orders by display name with the locale's string comparison.
    static bool soundCompare(const Sound &a, const Sound &b);
};

// The list of message sounds the user can choose from: the sounds that come with the application
// and those obtained from the store, which are kept in the "purchased_sounds" setting (file name
// -> display name) and come back at the next start. The list only grows.
//
// Sound file names come from the server and are later looked up among the bundle's resources, so
// each must be one plain file name (letters, digits, then ".", "_", " " or "-", at most 64
// characters); other names are refused and logged, also when read back from the setting.
//
// Shared instance made on first use and never freed; every member takes the list's lock, so it
// may be called from any thread (the main thread in practice).
class SoundLocker
{
public:
    static SoundLocker &sharedInstance();
    // Makes the next sharedInstance() read the settings afresh (tests).
    static void resetSharedInstanceForTesting();

    // The sounds that come with the application, in the order they are listed.
    static const QList<Sound> &builtInSounds();
    static bool isValidSoundFile(const QString &file);

    // Every sound, sorted by display name.
    QList<Sound> sortedSoundArray() const;
    // The display name of `file`, or a null text when it is not in the list.
    QString soundNameForFile(const QString &file) const;
    int count() const;
    // Adds the sound when its file is not listed yet (a listed file keeps its name) and records
    // it in "purchased_sounds" when that has no entry for the file. Answers false, adding
    // nothing, for an unsafe file name or an empty display name.
    bool addPurchasedSound(const QString &file, const QString &name);
    // The same for a whole pack at once: either every sound is added (with one write of
    // "purchased_sounds") or, when any file or display name is refused, none is.
    bool addPurchasedSounds(const QList<Sound> &sounds);

private:
    SoundLocker();

    mutable std::mutex m_lock;
    QList<Sound> m_sounds;
};
