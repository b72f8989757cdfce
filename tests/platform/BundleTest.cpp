/*
 * Checks how Bundle finds resources, Info.plist values and folders, how Localizer looks up and
 * formats texts, and what Device reports about itself. The tests steer these classes through
 * KOLVO_ environment variables and process-wide state, and use the reset functions where an
 * earlier answer would otherwise be kept. What a test changes has to be put back before the next
 * one runs: part of that is done in TearDown(), the rest at the end of the test or by a scope
 * guard.
 */
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Localizer.h"
#include "tests/support/TempEnvironment.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>

#include <sys/stat.h>

#include <utility>

using namespace Qt::StringLiterals;

class BundleTest : public TempEnvironment
{
protected:
    void TearDown() override
    {
        // The variable goes before the reset, so that Bundle's next lookup no longer sees a folder
        // chosen by a test. The empty table takes away texts a test installed.
        qunsetenv("KOLVO_RESOURCES");
        Bundle::resetForTesting();
        Localizer::setTable({});
        TempEnvironment::TearDown();
    }
};

TEST_F(BundleTest, ResourcesResolveOnlyInsideTheResourcesFolder)
{
    // These two must succeed first; with a wrong resources folder the refusals below would all
    // pass without proving anything.
    EXPECT_FALSE(Bundle::pathForResource(u"Info.plist"_s).isEmpty());
    EXPECT_FALSE(Bundle::pathForResource(u"strings/en.json"_s).isEmpty());
    // The names leave the folder directly, leave it by way of an existing subfolder, are absolute,
    // name no existing file, or are null.
    for (const QString &name : {u"../CMakeLists.txt"_s, u"strings/../../main.cpp"_s,
                                u"/etc/passwd"_s, u"missing.png"_s, QString()}) {
        EXPECT_TRUE(Bundle::pathForResource(name).isEmpty()) << name.toStdString();
        // Starts as true so that the check below proves the call wrote to it.
        bool ok = true;
        EXPECT_TRUE(Bundle::contentsOfResource(name, &ok).isEmpty());
        EXPECT_FALSE(ok);
    }
}

TEST_F(BundleTest, InfoValuesAndUrlSchemesComeFromInfoPlist)
{
    EXPECT_EQ(Bundle::objectForInfoDictionaryKey(u"Client name"_s).toString(), u"Kolvo"_s);
    EXPECT_FALSE(Bundle::objectForInfoDictionaryKey(u"CFBundleVersion"_s).toString().isEmpty());
    EXPECT_EQ(Bundle::urlSchemes(), QStringList{u"kolvo"_s});

    // A bundle whose Info.plist is broken has no values, and says so only in the log.
    const QString resources = tempPath(u"broken"_s);
    QDir().mkpath(resources);
    QFile info(resources + u"/Info.plist"_s);
    ASSERT_TRUE(info.open(QIODevice::WriteOnly));
    // The dict element is not closed, so this is not well-formed XML.
    info.write("<plist><dict><key>x</key></plist>");
    // Closing flushes the text to disk before Bundle reads it.
    info.close();
    qputenv("KOLVO_RESOURCES", resources.toUtf8());
    // The checks above have already read the regular Info.plist; the reset makes Bundle look
    // again, now in the broken folder.
    Bundle::resetForTesting();
    EXPECT_TRUE(Bundle::infoDictionary().isEmpty());
    EXPECT_TRUE(Bundle::urlSchemes().isEmpty());
}

TEST_F(BundleTest, FoldersFollowTheEnvironment)
{
    EXPECT_EQ(Bundle::documentsDirectory(), QDir::cleanPath(documentsPath()));
    EXPECT_EQ(Bundle::dataDirectory(), QDir::cleanPath(dataPath()));
    const QString other = tempPath(u"second-instance"_s);
    qputenv("KOLVO_DOCUMENTS_DIR", other.toUtf8());
    // No reset is needed in between: the folder follows the variable on the next call.
    EXPECT_EQ(Bundle::documentsDirectory(), QDir::cleanPath(other));
    EXPECT_TRUE(QDir(other).exists()) << "created on first use";
}

TEST_F(BundleTest, LocalizedTextsFallBackToTheKeyAndFormatInOrder)
{
    EXPECT_EQ(Localizer::localizedString(u"oops"_s), u"Oops"_s);
    EXPECT_EQ(Localizer::localizedString(u"no_such_key"_s), u"no_such_key"_s);

    // Placeholders take the arguments from left to right, whatever their length prefix, and %%
    // takes none. The value 9007199254740993 is 2 to the 53rd plus one, which a double cannot
    // hold, so a detour through floating point would show.
    const struct
    {
        QString pattern;
        QVariantList arguments;
        QString expected;
    } cases[] = {
        {u"%@ has %d new"_s, {u"Ann"_s, 3}, u"Ann has 3 new"_s},
        {u"%qi/%lld/%ld/%i/%u"_s,
         {Q_INT64_C(9007199254740993), 1, 2, 3, 4},
         u"9007199254740993/1/2/3/4"_s},
        {u"100%% of %@"_s, {u"%d"_s}, u"100% of %d"_s}, // arguments are not formatted again
        {u"%@ and %@"_s, {u"one"_s}, u"one and "_s},    // a missing argument is empty
        {u"trailing %"_s, {}, u"trailing %"_s},
        {u"%f stays"_s, {1.5}, u"%f stays"_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Localizer::format(c.pattern, c.arguments), c.expected) << c.pattern.toStdString();

    Localizer::setTable({{u"greeting"_s, u"Welcome to %@"_s}});
    EXPECT_EQ(Localizer::localizedFormat(u"greeting"_s, {u"Kolvo"_s}), u"Welcome to Kolvo"_s);
}

TEST_F(BundleTest, DeviceDefaultsToAPortraitPhoneAndKeepsItsIdentity)
{
    Device &device = Device::current();
    // Device::current() is shared by the whole process, so its facts are put back further down.
    // The checks in between use EXPECT, which does not return early and so cannot skip that step.
    const Device::Facts saved = device.facts();
    device.setFacts(Device::phoneFacts());
    EXPECT_EQ(device.model(), u"iPhone"_s);
    EXPECT_EQ(device.systemVersion(), u"4.3"_s);
    EXPECT_EQ(device.screenSize(), QSize(320, 480));
    EXPECT_EQ(device.scale(), 2.0);
    // Landscape swaps width and height. Portrait is set again before the next facts so that 768 by
    // 1024 is measured upright.
    device.setOrientation(Device::Orientation::LandscapeLeft);
    EXPECT_EQ(device.screenSize(), QSize(480, 320));
    device.setOrientation(Device::Orientation::Portrait);
    device.setFacts(Device::padFacts());
    EXPECT_EQ(device.screenSize(), QSize(768, 1024));
    device.setFacts(saved);

    const QString id = device.uniqueIdentifier();
    // Forty lower-case hexadecimal digits; the second call must repeat them.
    EXPECT_TRUE(QRegularExpression(u"^[0-9a-f]{40}$"_s).match(id).hasMatch()) << id.toStdString();
    EXPECT_EQ(device.uniqueIdentifier(), id);
}

// The data and documents folders and the device's identity are the user's alone, whatever the
// umask: folders 0700, files 0600, and those of an older version are tightened.
TEST_F(BundleTest, DataFoldersAndTheDeviceIdentityAreTheUsersAlone)
{
    // With this mask, new folders would normally get 0755 and files 0644, so the stricter modes
    // checked below have to come from the code under test.
    const mode_t savedMask = ::umask(022);
    const QByteArray savedData = qgetenv("KOLVO_DATA_DIR");
    const QByteArray savedDocuments = qgetenv("KOLVO_DOCUMENTS_DIR");
    // A guard, because a failed ASSERT leaves the test early and the changed mask would otherwise
    // stay in force for later tests.
    const auto restore = qScopeGuard([&] {
        ::umask(savedMask);
        qputenv("KOLVO_DATA_DIR", savedData);
        qputenv("KOLVO_DOCUMENTS_DIR", savedDocuments);
        Device::current().resetIdentifierForTesting();
    });
    // Keeps only the permission bits, without the file type. A path that cannot be read gives -1,
    // which equals none of the expected modes.
    const auto modeOf = [](const QString &path) {
        struct stat info
        {
        };
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777)
                                                                       : -1;
    };

    // A first start: nothing exists yet.
    const QString data = tempPath(u"fresh/data"_s);
    qputenv("KOLVO_DATA_DIR", QFile::encodeName(data));
    // Without its own variable, the documents folder is Documents below the data folder.
    qunsetenv("KOLVO_DOCUMENTS_DIR");
    EXPECT_EQ(Bundle::dataDirectory(), data);
    EXPECT_EQ(modeOf(data), 0700);
    EXPECT_EQ(Bundle::documentsDirectory(), data + u"/Documents"_s);
    EXPECT_EQ(modeOf(data + u"/Documents"_s), 0700);
    // Drops the remembered identity so that the next call works with the new data folder.
    Device::current().resetIdentifierForTesting();
    const QString id = Device::current().uniqueIdentifier();
    EXPECT_EQ(modeOf(data + u"/device-id"_s), 0600);

    // What an older version left: folders and the identity open to others.
    const QString older = tempPath(u"older"_s);
    ASSERT_TRUE(QDir().mkpath(older + u"/Documents"_s));
    QFile idFile(older + u"/device-id"_s);
    ASSERT_TRUE(idFile.open(QIODevice::WriteOnly));
    // Forty letters a fit the identity pattern, so this file has to be kept and not replaced.
    idFile.write(QByteArray(40, 'a'));
    idFile.close();
    // The modes are set with chmod because the mask would trim them on creation: 0775 would become
    // 0755.
    for (const auto &[path, mode] :
         {std::pair{older, 0755}, std::pair{older + u"/Documents"_s, 0775},
          std::pair{older + u"/device-id"_s, 0644}})
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
    qputenv("KOLVO_DATA_DIR", QFile::encodeName(older));
    // This one call has to tighten both the data folder and the documents folder in it.
    const QString documents = Bundle::documentsDirectory();
    EXPECT_EQ(modeOf(older), 0700);
    EXPECT_EQ(modeOf(documents), 0700);
    Device::current().resetIdentifierForTesting();
    EXPECT_EQ(Device::current().uniqueIdentifier(), QString(40, u'a'));
    EXPECT_EQ(modeOf(older + u"/device-id"_s), 0600);
    // Shows that the two starts had different identities, so the reset really led to a second
    // lookup.
    EXPECT_NE(id, QString(40, u'a'));
}
