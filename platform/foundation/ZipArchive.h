#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Reading and writing zip archives (minizip). Archives come from outside (downloaded packs), so
// extraction never writes outside its destination folder:
//  - an entry name ("\\" read as "/") must be a relative path whose components are plain names
//    (no "", ".", "..", no NUL, no drive prefix); anything else is skipped;
//  - directory entries and entries that are not plain files (symbolic links) are skipped; folders
//    are made only as parents of files;
//  - the parent folder must resolve, on canonical paths, inside the destination, and an existing
//    target that is a symbolic link is never written through;
//  - caps on the number of entries, the size of one entry and the total size; an entry is read
//    no further than its declared size, so an entry that inflates past it is refused;
//  - an entry is written (atomically) only when it was read whole and its checksum matched.
// Every skipped entry is logged and listed in the result.
//
// Stateless; callable from any thread. Callers serialise access to the destination folder.
class ZipArchive
{
public:
    struct Limits
    {
        int maxEntries = 2000;
        qint64 maxEntrySize = 16 * 1024 * 1024;
        qint64 maxTotalSize = 64 * 1024 * 1024;
    };

    struct Result
    {
        // The archive could be opened and its directory read.
        bool opened = false;
        // The extraction stopped before the last entry (a cap was reached or the archive is
        // damaged).
        bool aborted = false;
        // Relative paths of the files written.
        QStringList extracted;
        // "<entry name>: <reason>" for each entry left out.
        QStringList skipped;

        // Every entry that is a file was written.
        bool complete() const { return opened && !aborted && skipped.isEmpty(); }
    };

    struct Entry
    {
        QString name;
        QByteArray data;
    };

    // Unpacks every file entry of `zipPath` into `destination` (made when missing), overwriting
    // files of the same name.
    static Result extractAll(const QString &zipPath, const QString &destination,
                             const Limits &limits);
    static Result extractAll(const QString &zipPath, const QString &destination)
    {
        return extractAll(zipPath, destination, Limits());
    }

    // Writes a new archive of deflated file entries, names as given; answers false when it cannot.
    static bool write(const QString &zipPath, const QList<Entry> &entries);

    // The entry name as a clean relative path ("\\" as "/"), or a null text when it is not one.
    static QString safeEntryPath(const QString &name);
};
