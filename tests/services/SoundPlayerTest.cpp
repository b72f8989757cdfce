/*
 * Checks how the sound player turns names into files and hands plays to a backend, with a
 * recording backend standing where real audio would be. A test calls the shared player, turns the
 * main event loop with drain() or waitUntil(), and then compares what the backend wrote to a log
 * that fixture and backend share. Plays take effect in a later turn of that loop, so comparing
 * before the turn would find nothing played. The player is a single shared instance, so the
 * fixture resets it before and after each test.
 */
#include "platform/services/SoundPlayer.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/MainThread.h"
#include "tests/support/RecordingSoundBackend.h"
#include "tests/support/TempEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QScopeGuard>

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

class SoundPlayerTest : public TempEnvironment
{
protected:
    void SetUp() override
    {
        TempEnvironment::SetUp();
        // The shared player outlives a test, so it is reset first; the recording backend must then
        // be in place before the first play.
        SoundPlayer::resetForTesting();
        log = std::make_shared<SoundBackendLog>();
        player().setBackend(std::make_unique<RecordingSoundBackend>(log));
    }
    void TearDown() override
    {
        // Plays still queued are delivered while this test's backend is in place, so that they
        // cannot turn up in the next test.
        drain();
        SoundPlayer::resetForTesting();
        TempEnvironment::TearDown();
    }

    static SoundPlayer &player() { return SoundPlayer::sharedInstance(); }
    static void drain()
    {
        // Work delivered in one turn may post more for the next, hence several turns; the fixed
        // number keeps the loop finite.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    static QString soundPath(const QString &file)
    {
        // Paths are compared as text, so a link or ".." inside the resources path has to be
        // resolved first or equal files would look different.
        return QDir(Bundle::resourcesPath()).canonicalPath() + u"/sounds/"_s + file;
    }
    int playCount()
    {
        // Tests poll this while plays are still arriving, so the size is read under the log's own
        // lock.
        std::lock_guard lock(log->mutex);
        return int(log->played.size());
    }

    std::shared_ptr<SoundBackendLog> log;
};

TEST_F(SoundPlayerTest, SoundIsMadeOnceFromItsFileAndPlayedOnTheMainThreadAfterTheCallReturns)
{
    player().playSound(u"kolvo.caf"_s);
    player().playSound(u"bloop.caf"_s);
    player().playSound(u"kolvo.caf"_s);
    // Handed over, not played yet: the caller never waits for a sound.
    EXPECT_TRUE(log->played.isEmpty());

    drain();
    EXPECT_EQ(log->created, (QStringList{soundPath(u"kolvo.wav"_s), soundPath(u"bloop.wav"_s)}));
    // The recording backend numbers sounds from 101 in the order it makes them: kolvo is 101,
    // bloop is 102, and the third play reuses 101.
    EXPECT_EQ(log->played, (QList<int>{101, 102, 101}));
    EXPECT_EQ(log->offMainThreadCalls, 0);
    EXPECT_EQ(log->playedFiles(), (QStringList{u"kolvo.wav"_s, u"bloop.wav"_s, u"kolvo.wav"_s}));
    // The names are kept as they were asked for, with .caf, and come back sorted rather than in
    // loading order.
    EXPECT_EQ(player().loadedSounds(), (QStringList{u"bloop.caf"_s, u"kolvo.caf"_s}));
    EXPECT_TRUE(log->disposed.isEmpty());
}

TEST_F(SoundPlayerTest, PlaysFromWorkerThreadsReachTheBackendOnTheMainThreadOncePerPlay)
{
    constexpr int kThreads = 4;
    constexpr int kPlaysEach = 6;
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([] {
            for (int i = 0; i < kPlaysEach; ++i)
                player().playSound(i % 2 == 0 ? u"glock.caf"_s : u"sonar.caf"_s);
        });
    }
    // Joining blocks the main thread, so the 24 plays (4 threads of 6) pile up until waitUntil()
    // turns the loop. A player that waited for the main thread would hang here.
    for (std::thread &worker : workers)
        worker.join();

    ASSERT_TRUE(waitUntil([this] { return playCount() == kThreads * kPlaysEach; }));
    drain();
    std::lock_guard lock(log->mutex);
    EXPECT_EQ(log->played.size(), kThreads * kPlaysEach);
    EXPECT_EQ(log->offMainThreadCalls, 0);
    // Two names, two sounds, however the plays interleaved.
    EXPECT_EQ(log->created.size(), 2);
    EXPECT_EQ(log->played.count(101) + log->played.count(102), kThreads * kPlaysEach);
    // In each thread i = 0, 2, 4 plays one name and i = 1, 3, 5 the other, which makes 3 x 4 = 12
    // plays per sound, whichever of the two was made first and became 101.
    EXPECT_EQ(log->played.count(101), kThreads * kPlaysEach / 2);
    EXPECT_EQ(player().loadedSounds(), (QStringList{u"glock.caf"_s, u"sonar.caf"_s}));
}

TEST_F(SoundPlayerTest, NamesWithoutASoundFileOrOutsideTheSoundsFolderPlayNothingAndStoreNothing)
{
    // A sound file outside the sounds folder, and a link from inside it to a file outside the
    // resources: neither may be reached through a name.
    const QString resources = tempPath(u"resources"_s);
    ASSERT_TRUE(QDir().mkpath(resources + u"/sounds"_s));
    // The copies are taken before the variable below is set, while soundPath() still leads to the
    // real sounds.
    ASSERT_TRUE(QFile::copy(soundPath(u"kolvo.wav"_s), resources + u"/top.wav"_s));
    ASSERT_TRUE(QFile::copy(soundPath(u"kolvo.wav"_s), tempPath(u"outside.wav"_s)));
    ASSERT_TRUE(QFile::link(tempPath(u"outside.wav"_s), resources + u"/sounds/link.wav"_s));
    ASSERT_TRUE(QDir().mkpath(resources + u"/sounds/folder.wav"_s));
    qputenv("KOLVO_RESOURCES", resources.toUtf8());
    // The variable belongs to the whole process, so it is removed on leaving the test; otherwise
    // later tests would look in this temporary folder.
    const auto restore = qScopeGuard([] { qunsetenv("KOLVO_RESOURCES"); });

    const QStringList names = {
        QString(),
        u""_s,
        u"missing.caf"_s,
        u"../top.wav"_s,
        u"..caf"_s,
        u"../sounds/link.wav"_s,
        u"sounds/link.wav"_s,
        u"/etc/passwd"_s,
        u".hidden.wav"_s,
        u"a\\b.caf"_s,
        u"link.wav"_s,
        u"folder.wav"_s,
        u"kolvo.caf"_s, // a real name, but this resources folder has no such sound
    };
    for (const QString &name : names)
        player().playSound(name);
    drain();

    EXPECT_TRUE(log->created.isEmpty()) << log->created.join(u", "_s).toStdString();
    EXPECT_TRUE(log->played.isEmpty());
    EXPECT_TRUE(player().loadedSounds().isEmpty());
}

TEST_F(SoundPlayerTest, ASoundTheBackendCannotMakeIsNotStoredAndIsTriedAgainLater)
{
    log->failCreate = true;
    player().playSound(u"click.caf"_s);
    drain();
    EXPECT_TRUE(log->played.isEmpty());
    EXPECT_TRUE(player().loadedSounds().isEmpty());

    log->failCreate = false;
    player().playSound(u"click.caf"_s);
    drain();
    // The failed attempt left no entry and used up no number: the retry is the single entry and
    // gets 101.
    EXPECT_EQ(log->created, QStringList{soundPath(u"click.wav"_s)});
    EXPECT_EQ(log->played, QList<int>{101});
}

TEST_F(SoundPlayerTest, ReplacingTheBackendDisposesOfTheOldSoundsAndMakesThemAnew)
{
    player().playSound(u"icon.caf"_s);
    player().playSound(u"ribbit.caf"_s);
    drain();
    ASSERT_EQ(log->created.size(), 2);

    auto second = std::make_shared<SoundBackendLog>();
    player().setBackend(std::make_unique<RecordingSoundBackend>(second));
    // The order of disposal does not matter, so the numbers are sorted. There is no drain() before
    // this: the old sounds are gone by the time setBackend() returns.
    std::sort(log->disposed.begin(), log->disposed.end());
    EXPECT_EQ(log->disposed, (QList<int>{101, 102}));
    EXPECT_TRUE(player().loadedSounds().isEmpty());

    player().playSound(u"icon.caf"_s);
    drain();
    EXPECT_EQ(second->created, QStringList{soundPath(u"icon.wav"_s)});
    // The second backend counts from 101 again with its own log, while the first log stays at its
    // two plays.
    EXPECT_EQ(second->played, QList<int>{101});
    EXPECT_EQ(log->played.size(), 2);
}

TEST_F(SoundPlayerTest, ServerSoundNamesMapToTheShippedFiles)
{
    // An empty resource means that the name is refused. The ending .caf becomes .wav in either
    // case, "caf" has no dot and so stays as it is, and "a..b.caf" is refused for its double dot
    // although it names no folder.
    const struct
    {
        QString name;
        QString resource;
    } cases[] = {
        {u"kolvo.caf"_s, u"sounds/kolvo.wav"_s},
        {u"Quendrel.caf"_s, u"sounds/Quendrel.wav"_s},
        {u"tone.CAF"_s, u"sounds/tone.wav"_s},
        {u"tone.wav"_s, u"sounds/tone.wav"_s},
        {u"caf"_s, u"sounds/caf"_s},
        {u""_s, QString()},
        {u"../kolvo.caf"_s, QString()},
        {u"a..b.caf"_s, QString()},
        {u"x/kolvo.caf"_s, QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SoundPlayer::resourceForSound(c.name), c.resource) << c.name.toStdString();
}

TEST_F(SoundPlayerTest, VibrationReachesTheBackendOnTheMainThreadAndOtherSystemSoundsDoNot)
{
    std::thread worker([] { player().playSystemSound(SoundPlayer::kVibrateSystemSoundId); });
    worker.join();
    player().playSystemSound(1007);
    player().playSystemSound(SoundPlayer::kVibrateSystemSoundId);
    // Even the call made on the main thread is put off to a later turn, so nothing has arrived
    // yet.
    EXPECT_EQ(log->vibrationCount(), 0);
    drain();
    // One vibration from the worker and one from the main thread; 1007 is dropped.
    EXPECT_EQ(log->vibrationCount(), 2);
    EXPECT_EQ(log->offMainThreadCalls, 0);
    EXPECT_TRUE(log->played.isEmpty());
    EXPECT_TRUE(log->created.isEmpty());
}

// A name without a file says so in the log, once however often it is played; the player keeps
// nothing else of what it played.
TEST_F(SoundPlayerTest, ASoundWithoutAFileIsLoggedOncePerName)
{
    QStringList warnings;
    // A message handler is a plain function pointer, so the lambda can capture nothing and reaches
    // the local list through this static pointer. It is cleared at the end because the list dies
    // with the test.
    static QStringList *sink = nullptr;
    sink = &warnings;
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext &, const QString &message) {
            if (type == QtWarningMsg && sink)
                *sink << message;
        });
    for (int i = 0; i < 3; ++i) {
        player().playSound(u"chime_gone.caf"_s);
        player().playSound(u"kolvo.caf"_s);
        player().playSound(u"never_there.caf"_s);
    }
    // The queued plays run before the old handler returns, so warnings given during delivery are
    // caught too. Six plays of missing files must leave two warnings.
    drain();
    qInstallMessageHandler(previous);
    sink = nullptr;
    EXPECT_EQ(warnings, (QStringList{u"SoundPlayer: no sound file for chime_gone.caf"_s,
                                     u"SoundPlayer: no sound file for never_there.caf"_s}));
    EXPECT_EQ(log->playedFiles(), QStringList(3, u"kolvo.wav"_s));
}

} // namespace
