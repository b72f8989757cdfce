#pragma once

#include "Archivable.h"
#include "ArchiveCoder.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

// Keyed archives: our own CBOR format for storing objects between launches. An archive holds one
// root, normally an Archivable object whose fields are stored under keys (see ArchiveCoder); a
// root may also be a plain value such as a list of objects.
//
// Objects are only ever created from an archive through the table of archivable classes, which
// the code defining those classes fills at start-up with registerClass(). A class name that is not
// in the table is refused, and so is every archive that is corrupt, truncated, nested deeper than a
// fixed limit or shaped in any way we do not write: such an archive reads as missing (nullptr or an
// invalid QVariant), never as a partial tree. Writing refuses unregistered classes, object graphs
// that contain themselves and values of kinds the format cannot carry (an empty result or false).
//
// Layout: a CBOR map {"archiver": "KolvoKeyedArchive", "version": 1, "root": value}. A value is a
// CBOR text, integer, double, bool, byte string, date (tag 0, UTC), null (an empty slot in a list),
// array, map with text keys (a dictionary) or an object: tag 27 around [class name, map of
// fields]. The same object stored twice is written twice and comes back as two objects.
class KeyedArchive
{
public:
    // Builds the object from its decoded fields; nullptr rejects the archive.
    using Factory = std::function<ArchivablePtr(const ArchiveCoder &coder)>;

    // Adds `className` to the table of archivable classes (or replaces its factory).
    static void registerClass(const QString &className, Factory factory);
    static bool isClassRegistered(const QString &className);

    static QByteArray archivedDataWithRootObject(const ArchivablePtr &rootObject);
    static ArchivablePtr unarchiveObjectWithData(const QByteArray &data);
    // Writes atomically: the file is either replaced whole or left as it was.
    static bool archiveRootObject(const ArchivablePtr &rootObject, const QString &toFile);
    static ArchivablePtr unarchiveObjectWithFile(const QString &path);

    // The same for a root that is a value: a list or dictionary of values and objects (objects as
    // QVariant::fromValue(ArchivablePtr)). Reading answers an invalid QVariant on any failure.
    static QByteArray archivedDataWithRootValue(const QVariant &rootValue);
    static QVariant unarchiveValueWithData(const QByteArray &data);
    static bool archiveRootValue(const QVariant &rootValue, const QString &toFile);
    static QVariant unarchiveValueWithFile(const QString &path);
};
