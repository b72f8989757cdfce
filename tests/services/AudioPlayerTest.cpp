#include "platform/services/AudioPlayer.h"
#include "platform/foundation/Bundle.h"
#include "platform/services/SoundPlayer.h"
#include "tests/support/RecordingAudioBackend.h"
#include "tests/support/TempEnvironment.h"
#include "tests/support/TrustedAuthority.h"
#include "tools/fakeservice/FakeService.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

using namespace Qt::StringLiterals;

namespace {

class AudioPlayerTest : public TempEnvironment
{
protected:
    void SetUp() override
    {
        TempEnvironment::SetUp();
        log = std::make_shared<AudioBackendLog>();
        AudioPlayer::setBackendFactory(
            [log = log] { return std::make_unique<RecordingAudioBackend>(log); });
        ASSERT_TRUE(service.startWithCertificate(authority.serverIdentity()));
    }
    void TearDown() override
    {
        service.stop();
        AudioPlayer::setBackendFactory(nullptr);
        TempEnvironment::TearDown();
    }

    void serve(const QString &path, const QByteArray &body, int status = 200)
    {
        FakeService::Reply reply;
        reply.status = status;
        reply.body = body;
        reply.contentType = "audio/wav";
        service.setReply(path, reply);
    }

    std::shared_ptr<AudioBackendLog> log;
    TrustedAuthority authority;
    FakeService service;
};

TEST(WavClipTest, ReadsOnlyWholePcmClips)
{
    const QByteArray good = wavClipBytes(500);
    const auto clip = WavClip::read(good);
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->channels, 1);
    EXPECT_EQ(clip->sampleRate, 8000);
    EXPECT_EQ(clip->durationMs(), 500);

    QByteArray compressed = good;
    compressed[20] = 3; // a float format
    QByteArray threeChannels = good;
    threeChannels[22] = 3;
    struct Case
    {
        const char *what;
        QByteArray bytes;
    };
    const QList<Case> refused = {
        {"empty", QByteArray()},
        {"a picture", QByteArray("\x89PNG\r\n\x1a\n0000000000000000", 24)},
        {"cut short", good.left(good.size() - 10)},
        {"header only", good.left(44)},
        {"not PCM", compressed},
        {"three channels", threeChannels},
        {"no format before the data", QByteArray("RIFF\x10\0\0\0WAVEdata\x04\0\0\0abcd", 24)},
        {"a chunk that claims more than there is", good.left(36) + "LIST\xff\xff\xff\x7f"},
    };
    for (const Case &c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(WavClip::read(c.bytes));
    }
}

TEST_F(AudioPlayerTest, HttpsPreviewIsDownloadedPlayedAndTellsWhenItEnds)
{
    const QByteArray clip = wavClipBytes(300, 7);
    serve(u"/previews/chime.wav"_s, clip);
    AudioPlayer player;
    int finished = 0;
    QStringList failures;
    player.setOnFinished([&] { ++finished; });
    player.setOnFailed([&](const QString &message) { failures << message; });

    player.play(service.urlForPath(u"/previews/chime.wav"_s));
    EXPECT_TRUE(player.isLoading());
    ASSERT_TRUE(waitUntil([&] { return player.isPlaying(); }));
    ASSERT_EQ(log->started.size(), 1);
    EXPECT_EQ(log->started.first(), clip);
    EXPECT_EQ(AudioPlayer::currentPlayer(), &player);

    log->finish();
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(player.isPlaying());
    EXPECT_TRUE(failures.isEmpty());
    EXPECT_EQ(AudioPlayer::currentPlayer(), nullptr);
}

TEST_F(AudioPlayerTest, BadPreviewsAreRefusedWithAMessageAndPlayNothing)
{
    serve(u"/previews/missing.wav"_s, "gone", 404);
    serve(u"/previews/picture.wav"_s, QByteArray(2000, 'x'));
    serve(u"/previews/huge.wav"_s, wavClipBytes(200000));
    struct Case
    {
        const char *what;
        QString source;
        QString message;
    };
    const QList<Case> cases = {
        {"plain http", u"http://127.0.0.1:%1/previews/chime.wav"_s.arg(service.port()),
         AudioPlayer::refusedAddressMessage()},
        {"a file address", u"file:///etc/passwd"_s, AudioPlayer::refusedAddressMessage()},
        {"not found", service.urlForPath(u"/previews/missing.wav"_s),
         AudioPlayer::downloadFailedMessage()},
        {"not a sound", service.urlForPath(u"/previews/picture.wav"_s),
         AudioPlayer::notPlayableMessage()},
        {"over the size cap", service.urlForPath(u"/previews/huge.wav"_s),
         AudioPlayer::notPlayableMessage()},
        {"a name with a path", u"../../etc/passwd"_s, AudioPlayer::notPlayableMessage()},
        {"a sound the application lacks", u"no-such-sound.caf"_s,
         AudioPlayer::notPlayableMessage()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        AudioPlayer player;
        QStringList failures;
        player.setOnFailed([&](const QString &message) { failures << message; });
        player.play(c.source);
        ASSERT_TRUE(waitUntil([&] { return !failures.isEmpty(); }));
        EXPECT_EQ(failures, QStringList{c.message});
        EXPECT_FALSE(player.isPlaying());
        EXPECT_FALSE(player.isLoading());
    }
    EXPECT_TRUE(log->started.isEmpty());
}

TEST_F(AudioPlayerTest, OnePreviewAtATimeAndStopSaysNothing)
{
    serve(u"/previews/a.wav"_s, wavClipBytes(300, 1));
    serve(u"/previews/b.wav"_s, wavClipBytes(300, 2));
    AudioPlayer first;
    AudioPlayer second;
    int firstFinished = 0;
    first.setOnFinished([&] { ++firstFinished; });
    first.play(service.urlForPath(u"/previews/a.wav"_s));
    ASSERT_TRUE(waitUntil([&] { return first.isPlaying(); }));

    second.play(service.urlForPath(u"/previews/b.wav"_s));
    EXPECT_FALSE(first.isPlaying());
    EXPECT_EQ(AudioPlayer::currentPlayer(), &second);
    ASSERT_TRUE(waitUntil([&] { return second.isPlaying(); }));
    EXPECT_EQ(log->stops, 1);
    EXPECT_EQ(log->started.size(), 2);

    second.stop();
    EXPECT_FALSE(second.isPlaying());
    EXPECT_EQ(firstFinished, 0);
    EXPECT_EQ(AudioPlayer::currentPlayer(), nullptr);
}

TEST_F(AudioPlayerTest, PlayerGoneWhileDownloadingHearsNothing)
{
    FakeService::Reply slow;
    slow.body = wavClipBytes(100);
    slow.delayMs = 300;
    service.setReply(u"/previews/slow.wav"_s, slow);
    int calls = 0;
    {
        AudioPlayer player;
        player.setOnFinished([&] { ++calls; });
        player.setOnFailed([&](const QString &) { ++calls; });
        player.play(service.urlForPath(u"/previews/slow.wav"_s));
        EXPECT_TRUE(player.isLoading());
    }
    EXPECT_EQ(AudioPlayer::currentPlayer(), nullptr);
    waitUntil([] { return false; }, 600);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(log->started.isEmpty());
}

// The default backend: without an audio output (as here) the clip "plays" silently for its
// length and then ends, so callers take the same path.
TEST_F(AudioPlayerTest, DefaultBackendEndsAClipAfterItsLength)
{
    AudioPlayer::setBackendFactory(nullptr);
    QDir().mkpath(documentsPath() + u"/products/sounds"_s);
    QFile file(SoundPlayer::installedSoundsPath() + u"/tick.wav"_s);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(wavClipBytes(250));
    file.close();

    AudioPlayer player;
    bool finished = false;
    player.setOnFinished([&] { finished = true; });
    QElapsedTimer clock;
    clock.start();
    player.play(u"tick.caf"_s);
    EXPECT_TRUE(player.isPlaying());
    ASSERT_TRUE(waitUntil([&] { return finished; }, 5000));
    EXPECT_GE(clock.elapsed(), 200);
    EXPECT_FALSE(player.isPlaying());
}

} // namespace
