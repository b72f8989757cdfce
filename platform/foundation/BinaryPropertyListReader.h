#pragma once

#include <QByteArray>
#include <QHash>
#include <QVariant>

#include <optional>
#include <vector>

// Reads binary property lists ("bplist00"): a header, the objects, a table of object offsets and
// a 32-byte trailer that locates the table and the top object. Every offset, size and reference
// taken from the data is checked against the buffer before use, so any byte sequence reads either
// as a value tree or as an invalid QVariant. Containers that contain themselves and nesting deeper
// than a fixed limit are refused. An object referenced many times is decoded once and shared, so
// a small file cannot expand into an exponentially large amount of work; the depth limit holds for
// the resulting tree as well, wherever a shared object ends up.
class BinaryPropertyListReader
{
public:
    static QVariant read(const QByteArray &bytes);

private:
    explicit BinaryPropertyListReader(const QByteArray &bytes);

    bool readTrailer();
    // A decoded object and the number of container levels it spans (0 for a leaf).
    struct Decoded
    {
        QVariant value;
        int height = 0;
    };

    std::optional<Decoded> readObject(quint64 index, int depth);
    std::optional<Decoded> readUncachedObject(quint64 index, int depth);
    std::optional<QVariant> readInteger(quint64 offset, unsigned info) const;
    std::optional<QVariant> readReal(quint64 offset, unsigned info) const;
    std::optional<QVariant> readDate(quint64 offset, unsigned info) const;
    std::optional<Decoded> readArray(quint64 start, quint64 count, int depth);
    std::optional<Decoded> readDictionary(quint64 start, quint64 count, int depth);

    // Count and first content byte of an object whose marker sits at `offset`.
    std::optional<std::pair<quint64, quint64>> readLength(quint64 offset, unsigned info) const;
    std::optional<quint64> objectOffset(quint64 index) const;
    std::optional<quint64> objectReference(quint64 offset) const;
    // Whether `length` bytes from `offset` lie inside the object area.
    bool inObjects(quint64 offset, quint64 length) const;
    quint64 readUnsigned(quint64 offset, unsigned width) const;

    const QByteArray m_bytes;
    unsigned m_offsetSize = 0;
    unsigned m_referenceSize = 0;
    quint64 m_objectCount = 0;
    quint64 m_topObject = 0;
    quint64 m_tableOffset = 0;
    std::vector<bool> m_inProgress;
    QHash<quint64, Decoded> m_decoded;
};
