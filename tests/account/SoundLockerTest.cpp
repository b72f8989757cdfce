/*
 * Checks the list of sounds, which joins the built-in ones with obtained ones recorded in
 * Settings. addPurchasedSound() updates the setting and, for a new file, the running list, while
 * the recorded sounds are read back when a new SoundLocker is made. The tests therefore play a
 * restart by dropping the shared instance and asking for it again. The counts build on the 19
 * built-in sounds.
 */
#include "Classes/account/SoundLocker.h"
#include "Classes/shell/settings/Settings.h"
#include "tests/support/TempEnvironment.h"

using namespace Qt::StringLiterals;

class SoundLockerTest : public TempEnvironment
{
protected:
    void SetUp() override
    {
        TempEnvironment::SetUp();
        Settings::resetSharedInstanceForTesting();
        // Dropped so that the next use reads this test's settings and not a list left by an
        // earlier test.
        SoundLocker::resetSharedInstanceForTesting();
    }
    void TearDown() override
    {
        SoundLocker::resetSharedInstanceForTesting();
        TempEnvironment::TearDown();
    }

    // The next start: the list is read again from the settings.
    static SoundLocker &relaunch()
    {
        // Ends the current instance, so a reference taken before this call, such as locker in the
        // tests, must not be used afterwards.
        SoundLocker::resetSharedInstanceForTesting();
        return SoundLocker::sharedInstance();
    }
};

TEST_F(SoundLockerTest, BuiltInSoundsAreSortedByDisplayName)
{
    const QList<Sound> sounds = SoundLocker::sharedInstance().sortedSoundArray();
    ASSERT_EQ(sounds.size(), 19);
    EXPECT_EQ(sounds.first().soundName, u"Abstract Sound"_s);
    EXPECT_EQ(sounds.last().soundName, u"Tokyo"_s);
    EXPECT_EQ(SoundLocker::sharedInstance().soundNameForFile(u"buttonkolvo02up.caf"_s), u"Space"_s);
    // An unknown file gives a null string, which isNull() tells apart from a merely empty name.
    EXPECT_TRUE(SoundLocker::sharedInstance().soundNameForFile(u"missing.caf"_s).isNull());
}

TEST_F(SoundLockerTest, ObtainedSoundsAreListedAndSurviveARestart)
{
    SoundLocker &locker = SoundLocker::sharedInstance();
    EXPECT_TRUE(locker.addPurchasedSound(u"chime_one.caf"_s, u"Chime One"_s));
    EXPECT_TRUE(locker.addPurchasedSound(u"chime_two.caf"_s, u"Chime Two"_s));
    // The two new files come on top of the 19 built-in ones.
    EXPECT_EQ(locker.count(), 21);
    EXPECT_EQ(
        Settings::sharedInstance().purchasedSounds(),
        QVariantMap({{u"chime_one.caf"_s, u"Chime One"_s}, {u"chime_two.caf"_s, u"Chime Two"_s}}));

    // The settings are dropped as well, so the names found below have to come from storage and not
    // from memory.
    Settings::resetSharedInstanceForTesting();
    SoundLocker &again = relaunch();
    EXPECT_EQ(again.count(), 21);
    EXPECT_EQ(again.soundNameForFile(u"chime_two.caf"_s), u"Chime Two"_s);
}

TEST_F(SoundLockerTest, AListedFileKeepsItsNameUntilTheNextStart)
{
    SoundLocker &locker = SoundLocker::sharedInstance();
    // This file is already built in. The call still returns true and records the name, but the
    // running list keeps 19 entries and the old name.
    EXPECT_TRUE(locker.addPurchasedSound(u"tokyo_sh.caf"_s, u"Tokyo Night"_s));
    EXPECT_EQ(locker.count(), 19);
    EXPECT_EQ(locker.soundNameForFile(u"tokyo_sh.caf"_s), u"Tokyo"_s);
    // The setting records the first name only.
    EXPECT_TRUE(locker.addPurchasedSound(u"tokyo_sh.caf"_s, u"Other"_s));
    EXPECT_EQ(Settings::sharedInstance().purchasedSounds().value(u"tokyo_sh.caf"_s),
              u"Tokyo Night"_s);
    // At the next start the obtained name replaces the built-in one.
    EXPECT_EQ(relaunch().soundNameForFile(u"tokyo_sh.caf"_s), u"Tokyo Night"_s);
}

TEST_F(SoundLockerTest, UnsafeFileNamesAreRefusedAlsoFromTheSetting)
{
    // Covers path separators of both kinds, empty and dot names, a leading dot, an embedded null
    // character and a name of 65 letters.
    const QStringList bad = {u"../x.caf"_s,    u"a/b.caf"_s,     u""_s,         u"."_s,
                             u".."_s,          u".hidden.caf"_s, u"a\\b.caf"_s, u"nul"_s + QChar(0),
                             QString(65, u'a')};
    SoundLocker &locker = SoundLocker::sharedInstance();
    for (const QString &file : bad)
        EXPECT_FALSE(locker.addPurchasedSound(file, u"Name"_s)) << file.toStdString();
    // Here the file name is acceptable and the blank display name alone causes the refusal.
    EXPECT_FALSE(locker.addPurchasedSound(u"fine.caf"_s, u"  "_s));
    // A refusal leaves no trace, neither in the running list nor in the setting.
    EXPECT_EQ(locker.count(), 19);
    EXPECT_TRUE(Settings::sharedInstance().purchasedSounds().isEmpty());

    // A stored value written by something else is not trusted either.
    Settings::sharedInstance().setPurchasedSounds(
        {{u"../../evil.caf"_s, u"Evil"_s}, {u"good.caf"_s, u"Good"_s}});
    SoundLocker &again = relaunch();
    // 19 built-in sounds and good.caf make 20. The bad entry is skipped by itself and does not
    // spoil the rest of the stored map.
    EXPECT_EQ(again.count(), 20);
    EXPECT_TRUE(again.soundNameForFile(u"../../evil.caf"_s).isNull());
}
