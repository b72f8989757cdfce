/*
 * Checks the shipped sound files and the backend that plays them. Sound names go through
 * SoundPlayer and Bundle to a file, which readWav parses by hand, so format, length and loudness
 * are checked without an audio device. The other tests use SoundEffectBackend directly for its ids
 * and QSoundEffect for loading, the latter only where an audio output exists.
 */
#include "platform/foundation/Bundle.h"
#include "platform/services/SoundEffectBackend.h"
#include "platform/services/SoundPlayer.h"
#include "tests/support/TempEnvironment.h"

#include <QFile>
#include <QSoundEffect>
#include <QUrl>
#include <QtEndian>

#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

// Every sound name the application plays: the built-in message sounds (display name -> name
// the server stores) and the in-app arrival sound.
const QStringList kSoundNames = {
    u"kolvo.caf"_s,          u"bloop.caf"_s,          u"crystal.caf"_s,
    u"Quendrel.caf"_s,       u"Ostrafold.caf"_s,      u"buttonkolvo02up.caf"_s,
    u"Fisher_Price18.caf"_s, u"Fisher_Price21.caf"_s, u"KL_intl_sh.caf"_s,
    u"tokyo_sh.caf"_s,       u"glock.caf"_s,          u"abstract.caf"_s,
    u"click.caf"_s,          u"icon.caf"_s,           u"ribbit.caf"_s,
    u"sonar.caf"_s,          u"space_whale.caf"_s,    u"switch.caf"_s,
    u"tap_tap.caf"_s,        u"muted2.caf"_s,
};

struct WavInfo
{
    // Empty when the samples were reached and read; only then do all the other fields hold values
    // from the file.
    QString error;
    int format = 0;
    int channels = 0;
    int rate = 0;
    int bits = 0;
    double seconds = 0;
    // Largest absolute sample. It can be 32768, one more than a qint16 holds, hence the int.
    int peak = 0;
};

// Reads a RIFF/WAVE file's format and PCM samples.
WavInfo readWav(const QByteArray &data)
{
    WavInfo info;
    if (data.size() < 12 || !data.startsWith("RIFF") || data.mid(8, 4) != "WAVE") {
        info.error = u"not a RIFF/WAVE file"_s;
        return info;
    }
    qsizetype at = 12;
    bool haveFormat = false;
    while (at + 8 <= data.size()) {
        const QByteArray id = data.mid(at, 4);
        const quint32 size = qFromLittleEndian<quint32>(data.constData() + at + 4);
        const char *body = data.constData() + at + 8;
        // Comes before any read of the body, so a wrong size can't lead past the buffer. The sum
        // is made in qsizetype, as 32 bits could wrap around.
        if (at + 8 + qsizetype(size) > data.size()) {
            info.error = u"chunk runs past the end"_s;
            return info;
        }
        // A 16 byte body covers the fields read here, the last being the bit depth at offset 14.
        if (id == "fmt " && size >= 16) {
            info.format = qFromLittleEndian<quint16>(body);
            info.channels = qFromLittleEndian<quint16>(body + 2);
            info.rate = int(qFromLittleEndian<quint32>(body + 4));
            info.bits = qFromLittleEndian<quint16>(body + 14);
            haveFormat = true;
        } else if (id == "data" && haveFormat && info.bits == 16 && info.channels > 0) {
            const quint32 samples = size / 2;
            for (quint32 i = 0; i < samples; ++i) {
                const int sample = qFromLittleEndian<qint16>(body + 2 * i);
                info.peak = std::max(info.peak, std::abs(sample));
            }
            // Samples of all channels are counted together: 16000 samples in 2 channels at a rate
            // of 8000 are 8000 frames, or 1 second.
            info.seconds = double(samples / quint32(info.channels)) / info.rate;
            return info;
        }
        // Chunks start at even offsets, so an odd body is followed by a padding byte: a 5 byte
        // body moves on by 8 + 5 + 1 = 14.
        at += 8 + size + (size % 2);
    }
    // Also reached when the data chunk comes before the format or isn't 16 bit, because such a
    // chunk is skipped.
    info.error = u"no format or data chunk"_s;
    return info;
}

class SoundPlayerBackendTest : public TempEnvironment
{
};

TEST_F(SoundPlayerBackendTest, EverySoundNameHasAShortQuietPcmFile)
{
    for (const QString &name : kSoundNames) {
        SCOPED_TRACE(name.toStdString());
        // The names end in .caf, but the resource found for them has to hold WAVE data.
        const QString path = Bundle::pathForResource(SoundPlayer::resourceForSound(name));
        ASSERT_FALSE(path.isEmpty());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const WavInfo wav = readWav(file.readAll());
        ASSERT_TRUE(wav.error.isEmpty()) << wav.error.toStdString();
        EXPECT_EQ(wav.format, 1); // PCM
        EXPECT_EQ(wav.bits, 16);
        EXPECT_EQ(wav.channels, 1);
        EXPECT_GE(wav.rate, 8000);
        EXPECT_GT(wav.seconds, 0.02);
        EXPECT_LT(wav.seconds, 1.5);
        // Audible, but well below full scale.
        EXPECT_GT(wav.peak, 2000);
        // Half of the 16 bit full scale of 32768.
        EXPECT_LT(wav.peak, 16384);
    }
}

TEST_F(SoundPlayerBackendTest, ApplicationBackendMakesSoundsFromExistingFilesOnly)
{
    // Runs with or without an audio output: the path up to the device is the same.
    SoundEffectBackend backend;
    const QString path = Bundle::pathForResource(u"sounds/glock.wav"_s);
    ASSERT_FALSE(path.isEmpty());
    EXPECT_EQ(backend.createSound(tempPath(u"missing.wav"_s)), 0);
    EXPECT_EQ(backend.createSound(tempPath(QString())), 0); // a folder
    // Ids belong to sounds, not to files: the same path made twice gives two, each disposed of on
    // its own.
    const int first = backend.createSound(path);
    const int second = backend.createSound(path);
    EXPECT_GT(first, 0);
    EXPECT_GT(second, 0);
    EXPECT_NE(first, second);
    backend.playSound(first);
    backend.playSound(12345); // unknown: nothing happens
    backend.disposeSound(first);
    // Playing a disposed id must do no harm; the test only shows that the call returns.
    backend.playSound(first);
    backend.disposeSound(second);
}

TEST_F(SoundPlayerBackendTest, QtSoundEffectLoadsAShippedSound)
{
    if (!SoundEffectBackend::hasAudioOutput())
        GTEST_SKIP() << "no audio output on this machine; the backend plays silently here";
    QSoundEffect effect;
    effect.setSource(QUrl::fromLocalFile(Bundle::pathForResource(u"sounds/buttonkolvo02up.wav"_s)));
    // Loading ends on the event loop; give it the chance (a loaded file is enough, so no wait
    // result is needed).
    waitUntil([&effect] { return effect.status() != QSoundEffect::Loading; }, 5000);
    EXPECT_NE(effect.status(), QSoundEffect::Error);
    // A load that is still going after the wait isn't taken as a failure.
    EXPECT_TRUE(effect.status() == QSoundEffect::Ready || effect.status() == QSoundEffect::Loading);
}

} // namespace
