/*
 * Turns trees of plain values and registered objects into CBOR bytes and back, in memory or
 * through files. Writing runs through encodeArchive and an Encoder, then writeAtomically for a
 * file; reading runs through decodeArchive and a Decoder. One value that cannot be handled fails
 * the whole archive, which shows as empty bytes when writing and as an invalid variant or null
 * object when reading. Classes must be registered before objects of them are archived or read, and
 * that table is the state that calls share.
 */
#include "KeyedArchive.h"

#include "VariantInteger.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborStreamReader>
#include <QCborValue>
#include <QFile>
#include <QHash>
#include <QSaveFile>

#include <limits>
#include <mutex>
#include <optional>
#include <vector>

namespace {

// These keys, the name and the version form the outer map of an archive. decodeArchive compares
// them exactly, so changing one makes existing files unreadable.
const char *const archiverKey = "archiver";
const char *const versionKey = "version";
const char *const rootKey = "root";
const char *const archiverName = "KolvoKeyedArchive";
constexpr qint64 formatVersion = 1;
// "Object with type name and constructor arguments" in the CBOR tag registry.
constexpr QCborTag objectTag = QCborTag(27);
// Containers and objects nested deeper than this are refused on writing and reading.
constexpr int maxArchiveDepth = 64;

// The class names and their factories; hold the mutex for each access to the table.
struct ClassTable
{
    std::mutex mutex;
    QHash<QString, KeyedArchive::Factory> factories;
};

ClassTable &classTable()
{
    static ClassTable table;
    return table;
}

KeyedArchive::Factory factoryFor(const QString &className)
{
    ClassTable &table = classTable();
    std::lock_guard lock(table.mutex);
    // Returns a copy, so the factory runs after the lock is released and may itself use
    // KeyedArchive without a deadlock. An unknown name gives an empty factory, which tests false.
    return table.factories.value(className);
}

// Converts one tree to CBOR. An empty optional means the tree is refused, while CBOR Null is an
// ordinary result for a missing value.
class Encoder
{
public:
    std::optional<QCborValue> encode(const QVariant &value, int depth)
    {
        // The root is at depth 0, so a value at depth 64 is still written and one at 65 fails the
        // archive.
        if (depth > maxArchiveDepth)
            return std::nullopt;
        // A missing value inside a container is kept as Null and reads back as an invalid variant.
        // Only a missing root is refused, by encodeArchive.
        if (!value.isValid())
            return QCborValue(QCborValue::Null);
        // Tested ahead of the switch because the type id of a custom type is not a compile-time
        // constant and cannot be a case label.
        if (value.metaType() == QMetaType::fromType<ArchivablePtr>())
            return encodeObject(value.value<ArchivablePtr>(), depth);
        switch (value.typeId()) {
        case QMetaType::QString:
            return QCborValue(value.toString());
        case QMetaType::Bool:
            return QCborValue(value.toBool());
        case QMetaType::Double:
        // A float is widened and reads back as a double.
        case QMetaType::Float:
            return QCborValue(value.toDouble());
        case QMetaType::QByteArray:
            return QCborValue(value.toByteArray());
        case QMetaType::QDateTime: {
            const QDateTime date = value.toDateTime();
            if (!date.isValid())
                return std::nullopt;
            // The instant is kept but its time zone is not: 14:00 at UTC+2 reads back as 12:00
            // UTC.
            return QCborValue(date.toUTC());
        }
        case QMetaType::QVariantList:
        // Both kinds are stored as the same CBOR array, so a string list reads back as a
        // QVariantList.
        case QMetaType::QStringList: {
            QCborArray array;
            for (const QVariant &element : value.toList()) {
                std::optional<QCborValue> encoded = encode(element, depth + 1);
                if (!encoded)
                    return std::nullopt;
                array.append(std::move(*encoded));
            }
            return QCborValue(array);
        }
        case QMetaType::QVariantMap: {
            std::optional<QCborMap> map = encodeFields(value.toMap(), depth + 1);
            if (!map)
                return std::nullopt;
            return QCborValue(*map);
        }
        default:
            break;
        }
        // Types without a case above are kept only if they yield a qint64; the others fail the
        // archive.
        const std::optional<qint64> integer = integerValue(value);
        if (!integer)
            return std::nullopt;
        return QCborValue(*integer);
    }

private:
    std::optional<QCborMap> encodeFields(const QVariantMap &fields, int depth)
    {
        QCborMap map;
        for (auto it = fields.constBegin(); it != fields.constEnd(); ++it) {
            std::optional<QCborValue> encoded = encode(it.value(), depth);
            if (!encoded)
                return std::nullopt;
            map.insert(it.key(), std::move(*encoded));
        }
        return map;
    }

    std::optional<QCborValue> encodeObject(const ArchivablePtr &object, int depth)
    {
        // A null pointer is stored like a missing value, so its type is not restored on reading.
        if (!object)
            return QCborValue(QCborValue::Null);
        const QString className = object->archiveClassName();
        // Refused on writing already, since the decoder could not rebuild the object without a
        // factory.
        if (!KeyedArchive::isClassRegistered(className)) {
            qWarning() << "KeyedArchive: refusing to archive unregistered class" << className;
            return std::nullopt;
        }
        // An object that (indirectly) holds itself would never finish.
        if (std::find(m_path.begin(), m_path.end(), object.get()) != m_path.end())
            return std::nullopt;
        // The path lists the objects now being encoded, from the root down. Each is removed after
        // its fields, so an object that appears twice side by side is not taken for a cycle: it is
        // written twice and reads back as two objects.
        m_path.push_back(object.get());
        ArchiveCoder coder;
        object->encodeWithCoder(coder);
        // An object takes one level like a container: at depth 3, its fields are encoded at depth
        // 4.
        std::optional<QCborMap> fields = encodeFields(coder.fields(), depth + 1);
        m_path.pop_back();
        if (!fields)
            return std::nullopt;
        // The tag wraps an array of exactly two elements, the class name and the field map, which
        // is the shape decodeObject demands.
        return QCborValue(objectTag, QCborArray{className, *fields});
    }

    std::vector<const Archivable *> m_path;
};

// The reverse of Encoder, with the same depth counting. An empty optional is a failure, while an
// optional holding an invalid variant is a Null that was read correctly.
class Decoder
{
public:
    std::optional<QVariant> decode(const QCborValue &value, int depth)
    {
        if (depth > maxArchiveDepth)
            return std::nullopt;
        switch (value.type()) {
        case QCborValue::Integer:
            // Integers come back as qint64, whatever integer type was written.
            return QVariant(value.toInteger());
        case QCborValue::Double:
            return QVariant(value.toDouble());
        case QCborValue::False:
        case QCborValue::True:
            return QVariant(value.isTrue());
        case QCborValue::Null:
            return QVariant();
        case QCborValue::String: {
            // Keep an empty text distinct from a missing one.
            const QString text = value.toString();
            return QVariant(text.isNull() ? QStringLiteral("") : text);
        }
        case QCborValue::ByteArray: {
            const QByteArray data = value.toByteArray();
            return QVariant(data.isNull() ? QByteArray("") : data);
        }
        case QCborValue::DateTime: {
            const QDateTime date = value.toDateTime();
            if (!date.isValid())
                return std::nullopt;
            return QVariant(date.toUTC());
        }
        case QCborValue::Array: {
            QVariantList list;
            for (const QCborValue &element : value.toArray()) {
                // One bad element fails the whole list, so a caller never gets a shortened one.
                std::optional<QVariant> decoded = decode(element, depth + 1);
                if (!decoded)
                    return std::nullopt;
                list.append(std::move(*decoded));
            }
            return QVariant(list);
        }
        case QCborValue::Map: {
            std::optional<QVariantMap> map = decodeFields(value.toMap(), depth + 1);
            if (!map)
                return std::nullopt;
            return QVariant(*map);
        }
        case QCborValue::Tag:
            // The object tag is the only tag accepted here; another one fails the archive.
            if (value.tag() == objectTag)
                return decodeObject(value.taggedValue(), depth);
            return std::nullopt;
        default:
            // Undefined, simple values and tags we never write (URLs, UUIDs, ...).
            return std::nullopt;
        }
    }

private:
    std::optional<QVariantMap> decodeFields(const QCborMap &map, int depth)
    {
        QVariantMap fields;
        for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
            // CBOR allows keys of other types, but a QVariantMap holds only text keys, so such a
            // map is refused.
            if (!it.key().isString())
                return std::nullopt;
            std::optional<QVariant> decoded = decode(it.value(), depth);
            if (!decoded)
                return std::nullopt;
            fields.insert(it.key().toString(), std::move(*decoded));
        }
        return fields;
    }

    std::optional<QVariant> decodeObject(const QCborValue &body, int depth)
    {
        const QCborArray parts = body.toArray();
        // toArray() gives an empty array for a value of another type. The checks then guarantee
        // that both parts exist and have the right type before they are used.
        if (!body.isArray() || parts.size() != 2 || !parts.at(0).isString() || !parts.at(1).isMap())
            return std::nullopt;
        const QString className = parts.at(0).toString();
        // Looked up before the fields are decoded, so an unknown class is refused without building
        // what it contains.
        const KeyedArchive::Factory factory = factoryFor(className);
        if (!factory) {
            qWarning() << "KeyedArchive: refusing unknown class" << className;
            return std::nullopt;
        }
        const std::optional<QVariantMap> fields = decodeFields(parts.at(1).toMap(), depth + 1);
        if (!fields)
            return std::nullopt;
        // The fields are complete at this point, so nested objects have been created before the
        // one that holds them. A factory may return null to reject its fields, which fails the
        // archive.
        ArchivablePtr object = factory(ArchiveCoder(*fields));
        if (!object)
            return std::nullopt;
        return QVariant::fromValue(object);
    }
};

QByteArray encodeArchive(const QVariant &root)
{
    // Empty bytes mean failure throughout, so a missing root is not written as an archive of Null.
    if (!root.isValid())
        return QByteArray();
    Encoder encoder;
    const std::optional<QCborValue> encoded = encoder.encode(root, 0);
    if (!encoded)
        return QByteArray();
    QCborMap archive;
    archive.insert(QLatin1String(archiverKey), QLatin1String(archiverName));
    archive.insert(QLatin1String(versionKey), formatVersion);
    archive.insert(QLatin1String(rootKey), *encoded);
    return archive.toCborValue().toCbor();
}

QVariant decodeArchive(const QByteArray &data)
{
    QCborStreamReader reader(data);
    // Reads a single CBOR item and leaves the reader just behind it, which lets the offset test
    // below find extra bytes.
    const QCborValue top = QCborValue::fromCbor(reader);
    // Bytes after the archive mean it is not one of ours.
    if (reader.lastError() != QCborError::NoError || reader.currentOffset() != data.size() ||
        !top.isMap())
        return QVariant();
    const QCborMap archive = top.toMap();
    const QCborValue root = archive.value(QLatin1String(rootKey));
    // A missing key gives an undefined value, which tells an absent root from a Null one. The
    // isInteger() test is needed because toInteger() also converts doubles, so a version of 1.0
    // would otherwise match.
    if (archive.value(QLatin1String(archiverKey)).toString() != QLatin1String(archiverName) ||
        !archive.value(QLatin1String(versionKey)).isInteger() ||
        archive.value(QLatin1String(versionKey)).toInteger() != formatVersion || root.isUndefined())
        return QVariant();
    Decoder decoder;
    const std::optional<QVariant> value = decoder.decode(root, 0);
    return value ? *value : QVariant();
}

bool writeAtomically(const QByteArray &bytes, const QString &path)
{
    // Encoding has failed when there are no bytes. Returning before the file is opened leaves an
    // earlier archive at this path untouched.
    if (bytes.isEmpty())
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qWarning() << "KeyedArchive: cannot write" << path << file.errorString();
        return false;
    }
    // Archives hold the user's messages and contacts: readable by the user only, set on the new
    // file before anything is written into it (an older file's wider permissions are not kept).
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        qWarning() << "KeyedArchive: cannot restrict" << path << file.errorString();
        file.cancelWriting();
        return false;
    }
    // After a short write the temporary file is dropped, and the earlier archive stays in place.
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    // Only here does the new file replace the old one, so a reader sees either the earlier archive
    // or the complete new one.
    return file.commit();
}

QByteArray readWhole(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened gives empty bytes, which decodeArchive turns into an invalid
    // variant.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

void KeyedArchive::registerClass(const QString &className, Factory factory)
{
    Q_ASSERT(!className.isEmpty() && factory);
    ClassTable &table = classTable();
    std::lock_guard lock(table.mutex);
    // Registering a name again replaces its factory.
    table.factories.insert(className, std::move(factory));
}

bool KeyedArchive::isClassRegistered(const QString &className)
{
    ClassTable &table = classTable();
    std::lock_guard lock(table.mutex);
    return table.factories.contains(className);
}

QByteArray KeyedArchive::archivedDataWithRootObject(const ArchivablePtr &rootObject)
{
    return rootObject ? encodeArchive(QVariant::fromValue(rootObject)) : QByteArray();
}

ArchivablePtr KeyedArchive::unarchiveObjectWithData(const QByteArray &data)
{
    const QVariant root = decodeArchive(data);
    // An archive whose root is a plain value, such as a list, gives null here;
    // unarchiveValueWithData reads it.
    if (root.metaType() != QMetaType::fromType<ArchivablePtr>())
        return nullptr;
    return root.value<ArchivablePtr>();
}

bool KeyedArchive::archiveRootObject(const ArchivablePtr &rootObject, const QString &toFile)
{
    // A null or refused root arrives as empty bytes, so the result is false and no file is
    // changed.
    return writeAtomically(archivedDataWithRootObject(rootObject), toFile);
}

ArchivablePtr KeyedArchive::unarchiveObjectWithFile(const QString &path)
{
    return unarchiveObjectWithData(readWhole(path));
}

QByteArray KeyedArchive::archivedDataWithRootValue(const QVariant &rootValue)
{
    return encodeArchive(rootValue);
}

QVariant KeyedArchive::unarchiveValueWithData(const QByteArray &data)
{
    // Also accepts an archive with an object as its root; the variant then holds an ArchivablePtr.
    return decodeArchive(data);
}

bool KeyedArchive::archiveRootValue(const QVariant &rootValue, const QString &toFile)
{
    return writeAtomically(archivedDataWithRootValue(rootValue), toFile);
}

QVariant KeyedArchive::unarchiveValueWithFile(const QString &path)
{
    return decodeArchive(readWhole(path));
}
