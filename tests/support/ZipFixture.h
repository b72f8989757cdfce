#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Builds zip archives for tests with minizip's writer, including the hostile shapes a reader
// must refuse: any entry name as given, symbolic-link and folder entries, and entries whose
// declared size is smaller than what their data inflates to.
struct ZipFixtureEntry
{
    enum class Kind { File, Directory, Symlink };

    QString name;
    QByteArray data;
    Kind kind = Kind::File;
    // When not negative, the data is stored pre-deflated and the entry declares this size (and
    // the checksum of the whole data) instead of the real one.
    qint64 declaredSize = -1;
};

// Answers false when the archive could not be written.
bool writeFixtureZip(const QString &path, const QList<ZipFixtureEntry> &entries);
