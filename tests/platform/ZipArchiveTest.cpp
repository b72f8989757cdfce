/*
 * Packs archives, unpacks them into a folder nested in a temporary directory, and compares the
 * extraction result with what is on disk. Ordinary archives come from the class's own writer,
 * while a fixture writer builds the ones with bad names, links or false sizes. The result
 * separates an archive that could not be opened, entries that were skipped and a run that was
 * aborted. Listing the whole temporary tree lets a test notice files that land beside or above the
 * destination.
 */
#include "platform/foundation/ZipArchive.h"
#include "tests/support/ZipFixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

} // namespace

class ZipArchiveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Without a valid temporary directory the paths below would mean nothing, so the test
        // stops here.
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir().mkpath(destination()));
        ASSERT_TRUE(QDir().mkpath(outside()));
    }

    QString path(const QString &name) const { return m_dir.filePath(name); }
    // The folder entries unpack into, two levels down so that "../.." stays inside m_dir.
    QString destination() const { return path(u"a/b/dest"_s); }
    // A folder beside the destination that nothing may reach.
    QString outside() const { return path(u"a/b/outside"_s); }
    QString zip() const { return path(u"fixture.zip"_s); }

    // Every file and link under the temporary folder, relative to it, except the archive.
    QStringList allFiles() const
    {
        QStringList files;
        // System adds broken links and special files, and Hidden adds dot files, so a stray entry
        // of those kinds is listed too.
        QDirIterator it(m_dir.path(), QDir::Files | QDir::System | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = QDir(m_dir.path()).relativeFilePath(it.next());
            if (file != u"fixture.zip"_s)
                files << file;
        }
        // The iterator gives no fixed order, and the callers compare whole lists.
        files.sort();
        return files;
    }

private:
    QTemporaryDir m_dir;
};

TEST_F(ZipArchiveTest, WriterAndReaderRoundTripNestedEntries)
{
    // The entries cover a subfolder that must be created, a body of 100000 bytes and a file with
    // no content, which still has to appear on disk.
    ASSERT_TRUE(ZipArchive::write(zip(), {{u"smile.png"_s, "smile bytes"},
                                          {u"big/grin.png"_s, QByteArray(100000, 'g')},
                                          {u"empty.txt"_s, QByteArray()}}));
    const ZipArchive::Result result = ZipArchive::extractAll(zip(), destination());
    EXPECT_TRUE(result.complete()) << result.skipped.join(u'\n').toStdString();
    EXPECT_EQ(result.extracted, QStringList({u"smile.png"_s, u"big/grin.png"_s, u"empty.txt"_s}));
    EXPECT_EQ(readFile(destination() + u"/smile.png"_s), "smile bytes");
    EXPECT_EQ(readFile(destination() + u"/big/grin.png"_s), QByteArray(100000, 'g'));
    EXPECT_TRUE(QFileInfo::exists(destination() + u"/empty.txt"_s));
}

TEST_F(ZipArchiveTest, ExtractionOverwritesFilesOfTheSameName)
{
    writeFile(destination() + u"/smile.png"_s, "old");
    ASSERT_TRUE(ZipArchive::write(zip(), {{u"smile.png"_s, "new"}}));
    EXPECT_TRUE(ZipArchive::extractAll(zip(), destination()).complete());
    EXPECT_EQ(readFile(destination() + u"/smile.png"_s), "new");
}

TEST_F(ZipArchiveTest, EntryNamesThatLeaveTheFolderAreRefused)
{
    struct Case
    {
        QString name;
        QString safe; // null: refused
    };
    // A backslash counts as a separator, so "sub\win.png" becomes "sub/win.png" and "a\..\..\b" is
    // caught. Names with "." or ".." or an empty part are refused, not tidied up: "a/../b" would
    // stay inside the folder and is still turned down.
    const QList<Case> cases = {
        {u"plain.png"_s, u"plain.png"_s},
        {u"sub/plain.png"_s, u"sub/plain.png"_s},
        {u"sub\\win.png"_s, u"sub/win.png"_s},
        {u"../../evil"_s, {}},
        {u"/abs"_s, {}},
        {u"a\\..\\..\\b"_s, {}},
        {u"..\\x"_s, {}},
        {u"a/../b"_s, {}},
        {u"a/./b"_s, {}},
        {u"a//b"_s, {}},
        {u"C:/x"_s, {}},
        {u"c:x"_s, {}},
        {u""_s, {}},
        {u".."_s, {}},
        {u"nul"_s + QChar(0) + u"x"_s, {}},
        {QString(300, u'n'), {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ZipArchive::safeEntryPath(c.name), c.safe) << c.name.toStdString();
}

TEST_F(ZipArchiveTest, ZipSlipEntriesWriteNothingOutside)
{
    const QStringList hostile = {u"../../evil"_s,        u"../outside/evil"_s,
                                 u"/abs/evil"_s,         u"a\\..\\..\\..\\evil"_s,
                                 u"..\\outside\\evil"_s, u"ok/../../evil"_s};
    QList<ZipFixtureEntry> entries;
    for (const QString &name : hostile)
        entries.append({name, "pwned"});
    // Placed last to show that refused entries do not stop the ones after them.
    entries.append({u"ok/fine.png"_s, "fine"});
    ASSERT_TRUE(writeFixtureZip(zip(), entries));

    const ZipArchive::Result result = ZipArchive::extractAll(zip(), destination());
    EXPECT_TRUE(result.opened);
    EXPECT_FALSE(result.complete());
    // The listing below cannot see an absolute path such as "/abs/evil", so this count is what
    // shows that each hostile entry was refused.
    EXPECT_EQ(result.skipped.size(), hostile.size());
    EXPECT_EQ(result.extracted, QStringList{u"ok/fine.png"_s});
    EXPECT_EQ(allFiles(), QStringList{u"a/b/dest/ok/fine.png"_s});
}

TEST_F(ZipArchiveTest, LinkAndFolderEntriesAreNotCreated)
{
    // The body of a link entry is its target. Had the link been created, the third entry would
    // have been written through it into the outside folder.
    ASSERT_TRUE(writeFixtureZip(zip(), {{u"link"_s, "../outside", ZipFixtureEntry::Kind::Symlink},
                                        {u"folder/"_s, {}, ZipFixtureEntry::Kind::Directory},
                                        {u"link/through.png"_s, "x"}}));
    const ZipArchive::Result result = ZipArchive::extractAll(zip(), destination());
    EXPECT_FALSE(QFileInfo(destination() + u"/link"_s).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(destination() + u"/folder"_s));
    // The link entry is refused; the file below a (real) "link" folder is ordinary.
    EXPECT_EQ(result.skipped.size(), 1);
    EXPECT_EQ(allFiles(), QStringList{u"a/b/dest/link/through.png"_s});
}

TEST_F(ZipArchiveTest, ExistingLinksInsideTheDestinationAreNotFollowed)
{
    writeFile(outside() + u"/victim.txt"_s, "keep");
    // Here the links are on disk before extraction and the entry names are harmless, so checking
    // names alone would not be enough. One link stands for a parent folder, the other for the file
    // itself.
    ASSERT_TRUE(QFile::link(outside(), destination() + u"/sub"_s));
    ASSERT_TRUE(QFile::link(outside() + u"/victim.txt"_s, destination() + u"/victim.txt"_s));
    ASSERT_TRUE(writeFixtureZip(zip(), {{u"sub/evil.txt"_s, "pwned"}, {u"victim.txt"_s, "pwned"}}));
    const ZipArchive::Result result = ZipArchive::extractAll(zip(), destination());
    EXPECT_EQ(result.skipped.size(), 2);
    EXPECT_EQ(readFile(outside() + u"/victim.txt"_s), "keep");
    EXPECT_FALSE(QFileInfo::exists(outside() + u"/evil.txt"_s));
}

TEST_F(ZipArchiveTest, BombsAndOversizedArchivesAreStopped)
{
    ZipArchive::Limits limits;
    limits.maxEntries = 20;
    limits.maxEntrySize = 1000;
    limits.maxTotalSize = 2500;
    // Four megabytes of zeros deflate to very little, so the size of the archive gives no hint of
    // what comes out.
    const QByteArray zeros(4 * 1024 * 1024, '\0');

    struct Case
    {
        const char *what;
        QList<ZipFixtureEntry> entries;
        bool aborted;
        QStringList written;
    };
    QList<ZipFixtureEntry> many;
    for (int i = 0; i < 21; ++i)
        many.append({u"e%1.txt"_s.arg(i), "x"});
    // The first entry claims 100 bytes, so the limit of 1000 must be applied to the bytes actually
    // inflated. The second case is over by a single byte. Both skip just that entry. In the last
    // case 900 + 900 = 1800 fits within 2500 but a third 900 makes 2700, so the run aborts and
    // even the one-byte "4" is not written.
    const QList<Case> cases = {
        {"declared small, inflates large",
         {{u"bomb.bin"_s, zeros, {}, 100}, {u"ok"_s, "1"}},
         false,
         {u"ok"_s}},
        {"declares more than one entry may hold",
         {{u"big.bin"_s, QByteArray(1001, 'b')}},
         false,
         {}},
        {"more entries than allowed", many, true, {}},
        {"total past the cap stops the archive",
         {{u"1"_s, QByteArray(900, '1')},
          {u"2"_s, QByteArray(900, '2')},
          {u"3"_s, QByteArray(900, '3')},
          {u"4"_s, "4"}},
         true,
         {u"1"_s, u"2"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(zip());
        // Clears the previous case's files. The folder is not made again here, so extraction has
        // to create it.
        QDir(destination()).removeRecursively();
        ASSERT_TRUE(writeFixtureZip(zip(), c.entries));
        const ZipArchive::Result result = ZipArchive::extractAll(zip(), destination(), limits);
        EXPECT_TRUE(result.opened);
        EXPECT_FALSE(result.complete());
        EXPECT_EQ(result.aborted, c.aborted);
        EXPECT_EQ(result.extracted, c.written);
        // Adds up what is really on disk, so a partly written file left behind by a stopped entry
        // counts too.
        qint64 onDisk = 0;
        for (const QString &file : allFiles())
            onDisk += QFileInfo(path(file)).size();
        EXPECT_LE(onDisk, limits.maxTotalSize);
    }
}

TEST_F(ZipArchiveTest, DamagedArchivesAreReportedNotUnpacked)
{
    ASSERT_TRUE(ZipArchive::write(
        zip(), {{u"one.png"_s, QByteArray(5000, 'o')}, {u"two.png"_s, QByteArray(5000, 't')}}));
    const QByteArray whole = readFile(zip());

    struct Case
    {
        const char *what;
        QByteArray bytes;
    };
    // A local header has 30 fixed bytes and "one.png" adds 7, so with no extra field the data
    // starts at offset 37 and the changes from 40 on leave the header alone. XOR with a non-zero
    // value alters each byte it touches.
    QByteArray flipped = whole;
    // Inside the first entry's data, just after its local header and name.
    for (int i = 40; i < 60; ++i)
        flipped[i] = static_cast<char>(flipped[i] ^ 0x5a);
    const QList<Case> cases = {
        {"truncated", whole.left(whole.size() / 2)},
        {"garbage", QByteArray(3000, '\x17')},
        {"empty", QByteArray()},
        {"garbled entry data", flipped},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(destination()).removeRecursively();
        // Opening for writing truncates the file, so a shorter case leaves no tail of the one
        // before it.
        writeFile(zip(), c.bytes);
        const ZipArchive::Result result = ZipArchive::extractAll(zip(), destination());
        EXPECT_FALSE(result.complete());
        EXPECT_FALSE(result.extracted.contains(u"one.png"_s));
        EXPECT_FALSE(QFileInfo::exists(destination() + u"/one.png"_s));
    }
    // For a path with no file, opened itself is false; the damaged archives above are only
    // required to be incomplete.
    EXPECT_FALSE(ZipArchive::extractAll(path(u"missing.zip"_s), destination()).opened);
}
