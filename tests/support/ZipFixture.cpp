/*
 * Writes the entries into a new archive in the order given and stops at the first that fails. An
 * ordinary entry goes to minizip as plain bytes, which it compresses and measures itself. An entry
 * with a declared size is deflated here and closed raw, since the raw close is what takes a size
 * and checksum from the caller.
 */
#include "ZipFixture.h"

#include <QFile>

#include <zip.h>
#include <zlib.h>

namespace {

// Raw deflate (no zlib header), as stored in a zip entry.
QByteArray rawDeflate(const QByteArray &data)
{
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) !=
        Z_OK)
        return {};
    // deflateBound() gives an upper limit for this input, so one deflate() call with Z_FINISH has
    // room to end the stream; the buffer is then cut to the bytes really written.
    QByteArray out(static_cast<qsizetype>(deflateBound(&stream, data.size())), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int status = deflate(&stream, Z_FINISH);
    out.resize(static_cast<qsizetype>(stream.total_out));
    deflateEnd(&stream);
    return status == Z_STREAM_END ? out : QByteArray();
}

} // namespace

bool writeFixtureZip(const QString &path, const QList<ZipFixtureEntry> &entries)
{
    zipFile archive = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!archive)
        return false;
    bool ok = true;
    for (const ZipFixtureEntry &entry : entries) {
        zip_fileinfo info{};
        // Unix host, so that the mode in the external attributes counts.
        const uLong versionMadeBy = (3u << 8) | 20u;
        // The upper 16 bits hold the Unix mode, so 0100644 shifted becomes 0x81A40000; a folder
        // also sets 0x10, the DOS directory bit.
        switch (entry.kind) {
        case ZipFixtureEntry::Kind::File:
            info.external_fa = 0100644ul << 16;
            break;
        case ZipFixtureEntry::Kind::Directory:
            info.external_fa = (0040755ul << 16) | 0x10;
            break;
        case ZipFixtureEntry::Kind::Symlink:
            info.external_fa = 0120777ul << 16;
            break;
        }
        const bool raw = entry.declaredSize >= 0;
        const QByteArray name = entry.name.toUtf8();
        ok = zipOpenNewFileInZip4_64(archive, name.constData(), &info, nullptr, 0, nullptr, 0,
                                     nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION, raw ? 1 : 0,
                                     -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0, versionMadeBy,
                                     0, 0) == ZIP_OK;
        const QByteArray payload = raw ? rawDeflate(entry.data) : entry.data;
        if (ok && !payload.isEmpty())
            ok = zipWriteInFileInZip(archive, payload.constData(),
                                     static_cast<unsigned>(payload.size())) == ZIP_OK;
        if (ok && raw) {
            // The checksum covers all of the inflated data, so with 1000 bytes and a declared size
            // of 10 only the size is wrong.
            const uLong crc = crc32(0, reinterpret_cast<const Bytef *>(entry.data.constData()),
                                    static_cast<uInt>(entry.data.size()));
            ok = zipCloseFileInZipRaw64(archive, static_cast<ZPOS64_T>(entry.declaredSize), crc) ==
                 ZIP_OK;
        } else if (ok) {
            ok = zipCloseFileInZip(archive) == ZIP_OK;
        }
        if (!ok)
            break;
    }
    // zipClose() stands first so that the archive is closed even after an entry has failed.
    return zipClose(archive, nullptr) == ZIP_OK && ok;
}
