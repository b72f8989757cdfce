/*
 * Unpacks zip archives into a folder through minizip and writes new ones. Extraction walks the
 * archive's directory once: each entry passes a chain of checks on its name, kind and size, then
 * prepareTarget() makes its folders, its data is inflated into memory, and a whole, verified entry
 * is saved. A refused entry goes through skip() and the walk continues, while a broken directory
 * or a reached archive-wide cap sets `aborted` and ends it. The running total of written bytes
 * links the entries.
 */
#include "ZipArchive.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <unzip.h>
#include <zip.h>

#include <cstring>

namespace {

// Both name limits count UTF-8 bytes, not characters, so an accented letter uses up more than one.
constexpr int kMaxEntryNameBytes = 1024;
constexpr int kMaxComponentBytes = 255;
constexpr int kReadChunk = 64 * 1024;
// Zip "version made by" host of Unix systems, whose external attributes carry the file mode.
constexpr unsigned kUnixHost = 3;
// The type bits of a Unix file mode, in octal: a symbolic link's 0120777 masks to 0120000, which
// differs from kModeRegular.
constexpr unsigned long kModeTypeMask = 0170000;
constexpr unsigned long kModeRegular = 0100000;

// The archive handle, closed on every way out.
class UnzipHandle
{
public:
    explicit UnzipHandle(const QString &path)
        : m_file(unzOpen64(QFile::encodeName(path).constData()))
    {}
    ~UnzipHandle()
    {
        // unzOpen64 answers null when the archive cannot be opened, and then there is nothing to
        // close.
        if (m_file)
            unzClose(m_file);
    }
    UnzipHandle(const UnzipHandle &) = delete;
    UnzipHandle &operator=(const UnzipHandle &) = delete;
    unzFile get() const { return m_file; }

private:
    unzFile m_file;
};

// Also called with the archive's own path for failures that concern the whole archive, so
// `skipped` is then not empty and complete() answers false.
void skip(ZipArchive::Result &result, const QString &name, const QString &reason)
{
    qWarning().noquote() << "ZipArchive: skipped entry" << name << "-" << reason;
    result.skipped << name + QStringLiteral(": ") + reason;
}

// Makes the folders of `relative`'s parent below `root` one by one, refusing to pass through a
// symbolic link or a file; answers the target's absolute path, or a null text.
QString prepareTarget(const QString &root, const QString &relative, QString *reason)
{
    // For "a/b/c.txt" the loop visits root/a and root/a/b and leaves the last part, the file's own
    // name, for the target.
    const QStringList parts = relative.split(u'/');
    QString current = root;
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        current += u'/' + parts.at(i);
        const QFileInfo info(current);
        // Tested before exists(), which follows links: a link to a missing target would look like
        // a folder still to be made.
        if (info.isSymLink()) {
            *reason = QStringLiteral("passes through a symbolic link");
            return {};
        }
        if (!info.exists()) {
            if (!QDir().mkdir(current)) {
                *reason = QStringLiteral("cannot make its folder");
                return {};
            }
        } else if (!info.isDir()) {
            *reason = QStringLiteral("a file stands where its folder goes");
            return {};
        }
    }
    const QString target = current + u'/' + parts.last();
    const QFileInfo targetInfo(target);
    if (targetInfo.isSymLink() || targetInfo.isDir()) {
        *reason = QStringLiteral("its target is a symbolic link or a folder");
        return {};
    }
    // Resolves the finished parent as a second check after the walk above. `root` must itself be
    // canonical for this to match, and the added slash keeps "/data/pack2" from passing as a child
    // of "/data/pack".
    const QString parent = QFileInfo(targetInfo.absolutePath()).canonicalFilePath();
    if (parent != root && !parent.startsWith(root + u'/')) {
        *reason = QStringLiteral("resolves outside the destination");
        return {};
    }
    return target;
}

} // namespace

QString ZipArchive::safeEntryPath(const QString &name)
{
    static const QRegularExpression drivePrefix(QStringLiteral("^[A-Za-z]:"));
    QString path = name;
    // Done before the checks, so that "..\x" splits into ".." and "x" and is refused like "../x".
    path.replace(u'\\', u'/');
    if (path.isEmpty() || path.startsWith(u'/') || path.contains(QChar(0)) ||
        path.contains(drivePrefix) || path.toUtf8().size() > kMaxEntryNameBytes)
        return {};
    const QStringList parts = path.split(u'/');
    for (const QString &part : parts) {
        // An empty part comes from a doubled slash, as in "a//b", or from a trailing one, so
        // folder names such as "a/" are refused here too.
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..") ||
            part.toUtf8().size() > kMaxComponentBytes)
            return {};
    }
    return parts.join(u'/');
}

ZipArchive::Result ZipArchive::extractAll(const QString &zipPath, const QString &destination,
                                          const Limits &limits)
{
    Result result;
    UnzipHandle archive(zipPath);
    if (!archive.get()) {
        qWarning().noquote() << "ZipArchive: cannot open" << zipPath;
        return result;
    }
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(archive.get(), &global) != UNZ_OK) {
        qWarning().noquote() << "ZipArchive: cannot read the directory of" << zipPath;
        return result;
    }
    result.opened = true;
    // The count the archive states is checked before anything is made on disk; the loop below
    // counts again the entries it really meets.
    if (global.number_entry > static_cast<ZPOS64_T>(limits.maxEntries)) {
        skip(result, zipPath, QStringLiteral("more than %1 entries").arg(limits.maxEntries));
        result.aborted = true;
        return result;
    }
    if (!QDir().mkpath(destination)) {
        skip(result, zipPath, QStringLiteral("cannot make the destination"));
        result.aborted = true;
        return result;
    }
    // Taken after mkpath, because the canonical path of a missing folder is empty.
    const QString root = QFileInfo(destination).canonicalFilePath();

    // Counts the bytes of files written; skipped entries add nothing. With a limit of 64 MiB and
    // 60 MiB written, an entry of 5 MiB ends the extraction.
    qint64 total = 0;
    int seen = 0;
    int status = unzGoToFirstFile(archive.get());
    QByteArray buffer(kReadChunk, Qt::Uninitialized);
    while (status == UNZ_OK) {
        if (++seen > limits.maxEntries) {
            skip(result, zipPath, QStringLiteral("more than %1 entries").arg(limits.maxEntries));
            result.aborted = true;
            return result;
        }
        unz_file_info64 info{};
        char rawName[kMaxEntryNameBytes + 1] = {};
        if (unzGetCurrentFileInfo64(archive.get(), &info, rawName, sizeof rawName, nullptr, 0,
                                    nullptr, 0) != UNZ_OK) {
            skip(result, zipPath, QStringLiteral("damaged entry header"));
            result.aborted = true;
            return result;
        }
        const QString name = QString::fromUtf8(rawName);
        const QString relative = safeEntryPath(name);
        // Unix hosts keep the mode in the upper 16 bits of the external attributes. A type of 0
        // says nothing about the kind, so such an entry is accepted as a file.
        const unsigned long mode = (info.external_fa >> 16) & kModeTypeMask;
        // The host is the high byte of the version field: 0x0314 gives 3.
        const bool unixHost = (info.version >> 8) == kUnixHost;
        // Read from the raw name and tested before `relative`, which is null for a name with a
        // trailing slash; otherwise every folder entry would be reported as skipped.
        const bool directory = name.endsWith(u'/') || name.endsWith(u'\\');

        // A name stored as "a.txt", NUL, ".exe" has 10 bytes while strlen finds 5, so the
        // difference reveals the cut.
        if (info.size_filename > kMaxEntryNameBytes || std::strlen(rawName) != info.size_filename)
            skip(result, name, QStringLiteral("name too long or holds NUL"));
        else if (directory)
            ; // Folders are made as the parents of files.
        else if (unixHost && mode != 0 && mode != kModeRegular)
            skip(result, name, QStringLiteral("not a plain file"));
        else if (relative.isNull())
            skip(result, name, QStringLiteral("not a relative path inside the destination"));
        else if (info.uncompressed_size > static_cast<ZPOS64_T>(limits.maxEntrySize))
            skip(result, name, QStringLiteral("larger than %1 bytes").arg(limits.maxEntrySize));
        else if (total + static_cast<qint64>(info.uncompressed_size) > limits.maxTotalSize) {
            // Unlike an entry over its own cap, which is passed over, this stops the walk, even if
            // a later entry would still fit. The entry cap was tested first, so the size added to
            // the total is already bounded.
            skip(result, name,
                 QStringLiteral("archive larger than %1 bytes").arg(limits.maxTotalSize));
            result.aborted = true;
            return result;
        } else {
            QString reason;
            // The folders are made before the data is read, so an entry refused later can leave
            // them behind.
            const QString target = prepareTarget(root, relative, &reason);
            if (target.isNull()) {
                skip(result, name, reason);
            } else if (unzOpenCurrentFile(archive.get()) != UNZ_OK) {
                skip(result, name, QStringLiteral("cannot be opened (encrypted or damaged)"));
            } else {
                const qint64 declared = static_cast<qint64>(info.uncompressed_size);
                QByteArray data;
                // The whole entry is held in memory until verified; maxEntrySize bounds this
                // reservation.
                data.reserve(declared);
                bool readOk = true;
                while (true) {
                    const int n = unzReadCurrentFile(archive.get(), buffer.data(), kReadChunk);
                    if (n < 0) {
                        readOk = false;
                        reason = QStringLiteral("damaged data");
                        break;
                    }
                    if (n == 0)
                        break;
                    data.append(buffer.constData(), n);
                    // Never read past what the entry declared: the caps were checked on that.
                    if (data.size() > declared) {
                        readOk = false;
                        reason = QStringLiteral("inflates past its declared size");
                        break;
                    }
                }
                // Closes the entry on every path that opened it. minizip compares the checksum
                // here, once all the data was read, so nothing may be written before this result
                // is known.
                const int closed = unzCloseCurrentFile(archive.get());
                // Needs its own test, since closing an entry that was not read to its end reports
                // no checksum error.
                if (readOk && data.size() != declared) {
                    readOk = false;
                    reason = QStringLiteral("shorter than its declared size");
                }
                if (readOk && closed != UNZ_OK) {
                    readOk = false;
                    reason = QStringLiteral("checksum mismatch");
                }
                if (!readOk) {
                    skip(result, name, reason);
                } else {
                    // If the open, write or commit fails, an earlier file at the target stays as
                    // it was.
                    QSaveFile file(target);
                    if (file.open(QIODevice::WriteOnly) && file.write(data) == data.size() &&
                        file.commit()) {
                        total += data.size();
                        result.extracted << relative;
                    } else {
                        skip(result, name, QStringLiteral("cannot be written"));
                    }
                }
            }
        }
        status = unzGoToNextFile(archive.get());
    }
    // The end of the list is the normal way out; another status means that the first or next entry
    // could not be reached.
    if (status != UNZ_END_OF_LIST_OF_FILE) {
        skip(result, zipPath, QStringLiteral("damaged directory"));
        result.aborted = true;
    }
    return result;
}

// Stops at the first entry that fails and removes the partial archive. Names are not checked here:
// one that safeEntryPath() refuses is written, but extractAll() will not unpack it.
bool ZipArchive::write(const QString &zipPath, const QList<Entry> &entries)
{
    zipFile archive = zipOpen64(QFile::encodeName(zipPath).constData(), APPEND_STATUS_CREATE);
    if (!archive)
        return false;
    bool ok = true;
    for (const Entry &entry : entries) {
        zip_fileinfo info{};
        const QByteArray name = entry.name.toUtf8();
        ok = zipOpenNewFileInZip64(archive, name.constData(), &info, nullptr, 0, nullptr, 0,
                                   nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0) == ZIP_OK;
        // An empty entry skips the write and is still stored, with no bytes.
        if (ok && !entry.data.isEmpty())
            ok = zipWriteInFileInZip(archive, entry.data.constData(),
                                     static_cast<unsigned>(entry.data.size())) == ZIP_OK;
        if (ok)
            ok = zipCloseFileInZip(archive) == ZIP_OK;
        if (!ok)
            break;
    }
    // zipClose stands first so that it runs, and releases the handle, even after a failure.
    ok = zipClose(archive, nullptr) == ZIP_OK && ok;
    if (!ok)
        QFile::remove(zipPath);
    return ok;
}
