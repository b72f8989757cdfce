#include "Classes/account/SoundLocker.h"
#include "Classes/shell/styles/Themer.h"
#include "Classes/store/AddProduct.h"
#include "platform/services/SoundPlayer.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/RecordingSoundBackend.h"
#include "tests/support/TrustedAuthority.h"
#include "tools/localservice/LocalService.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>

// The local service's packs, fetched and installed as the store does.
class AddProductLocalPacksTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        SoundLocker::resetSharedInstanceForTesting();
        Themer::resetSharedInstanceForTesting();
        service.addAccount({u"+15550001111"_s, u"local-token"_s, {}});
        ASSERT_TRUE(service.start(authority.serverIdentity()));
        Settings &settings = Settings::sharedInstance();
        // Read after start() has succeeded, so that the address names the port in use.
        settings.setDefaultServer(QStringLiteral("127.0.0.1:%1").arg(service.port()));
        settings.setDefaultApplicationPath(u"RestWeb"_s);
        settings.setTeravoxPhoneNumber(u"+15550001111"_s);
        settings.setTeravoxAuthToken(u"local-token"_s);
        settings.setEncodedPushNotificationToken(u"push-token"_s);
        // Set besides the setting above, because an empty default parameter keeps the request from
        // being sent.
        ApiRequest::setDefaultParameter(Settings::kPushNotificationTokenKey, u"push-token"_s);
    }
    void TearDown() override
    {
        service.stop();
        Themer::resetSharedInstanceForTesting();
        SoundLocker::resetSharedInstanceForTesting();
        ShellFixture::TearDown();
    }

    static AddProduct::Result fetch(const QString &productId)
    {
        // Calling main() directly, without the queue, means the reply has been handled when
        // lastResult() is read.
        auto operation = AddProduct::addProduct(productId);
        operation->main();
        return operation->lastResult();
    }

    TrustedAuthority authority;
    LocalService service;
};

TEST_F(AddProductLocalPacksTest, ThemePackInstalls)
{
    const AddProduct::Result theme = fetch(u"theme_aurora"_s);
    EXPECT_TRUE(theme.succeeded()) << theme.problems.join(u'\n').toStdString();
    const QString folder = documentsPath() + u"/products/themes/aurora"_s;
    EXPECT_EQ(QDir(folder + u"/emoticons"_s).entryList(QDir::Files).size(), 14);
    EXPECT_TRUE(QFileInfo::exists(folder + u"/aurora-emoticons.zip"_s));
    Settings::sharedInstance().setTheme(u"aurora"_s);
    // Drops the instance made before the purchase, so the next one loads the theme just chosen.
    Themer::resetSharedInstanceForTesting();
    Themer &themer = Themer::sharedInstance();
    EXPECT_EQ(themer.displayName(), u"Aurora"_s);
    EXPECT_FALSE(themer.backgroundImage().isNull());
    EXPECT_FALSE(themer.inboundBubbleImage().isNull());
    EXPECT_TRUE(themer.emoticonUrl().endsWith(u"/emoticons/"_s));
}

TEST_F(AddProductLocalPacksTest, SoundAndAdFreePacksInstall)
{

    const AddProduct::Result sounds = fetch(u"sound_pack_chimes"_s);
    EXPECT_EQ(sounds.installed.size(), 3);
    // A fresh list holds 19 sounds, and the pack adds 3.
    EXPECT_EQ(SoundLocker::sharedInstance().count(), 22);

    EXPECT_TRUE(fetch(u"adfree"_s).succeeded());
    EXPECT_TRUE(Settings::sharedInstance().hideAdsToggle());
}

// A bought sound plays: the pack's files are installed with it, and the player finds them there.
TEST_F(AddProductLocalPacksTest, BoughtSoundsPlayTheirInstalledFiles)
{
    SoundPlayer::resetForTesting();
    // A guard, because a failed ASSERT returns early. Pending events run before the player is
    // reset.
    const auto resetPlayer = qScopeGuard([] {
        QCoreApplication::processEvents();
        SoundPlayer::resetForTesting();
    });
    // Shared, so the test can still read the log after the backend has moved into the player.
    auto heard = std::make_shared<SoundBackendLog>();
    SoundPlayer::sharedInstance().setBackend(std::make_unique<RecordingSoundBackend>(heard));

    const AddProduct::Result pack = fetch(u"sound_pack_chimes"_s);
    EXPECT_TRUE(pack.succeeded()) << pack.problems.join(u'\n').toStdString();
    const QStringList names = {u"chime_bright.caf"_s, u"chime_soft.caf"_s, u"chime_triple.caf"_s};
    EXPECT_EQ(pack.installed, names);

    // Each sound of the list plays its own file from where the installer put it.
    const QString installed =
        QFileInfo(documentsPath() + u"/products/sounds"_s).canonicalFilePath();
    ASSERT_FALSE(installed.isEmpty());
    for (const QString &name : names) {
        ASSERT_FALSE(SoundLocker::sharedInstance().soundNameForFile(name).isNull())
            << name.toStdString();
        SoundPlayer::sharedInstance().playSound(name);
    }
    // Playback is not finished when playSound() returns. The names asked for end in .caf, the
    // files played in .wav.
    ASSERT_TRUE(waitUntil([&] { return heard->playedFiles().size() == 3; }));
    EXPECT_EQ(heard->playedFiles(),
              (QStringList{u"chime_bright.wav"_s, u"chime_soft.wav"_s, u"chime_triple.wav"_s}));
    for (const QString &path : heard->created) {
        EXPECT_EQ(QFileInfo(path).absolutePath(), installed) << path.toStdString();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Looks at the content too: a WAV file begins with RIFF.
        EXPECT_TRUE(file.read(12).startsWith("RIFF")) << path.toStdString();
    }
}
