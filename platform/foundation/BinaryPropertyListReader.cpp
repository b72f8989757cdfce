/*
 * Decodes a binary property list held in memory into nested QVariants. The trailer at the end
 * gives the position of the offset table, and the table gives the position of each object; reading
 * starts at the top object and follows references from containers to their elements. Decoded
 * objects are kept by index, so one that is referenced many times is parsed once. Positions and
 * counts from the input are checked against the buffer before use, and a failure in any object
 * that is reached ends the whole read with an invalid QVariant. readTrailer() must succeed first,
 * because the other methods rely on the sizes and limits it has checked.
 */
#include "BinaryPropertyListReader.h"

#include <QDateTime>
#include <QString>

#include <cmath>
#include <cstring>

namespace {

// The length of the "bplist00" signature, and so the lowest offset an object can have.
constexpr quint64 headerSize = 8;
constexpr quint64 trailerSize = 32;
// Real property lists are shallow; the limit keeps the recursion far from the stack's end.
constexpr int maxBinaryDepth = 128;
// Dates count seconds from 2001-01-01T00:00:00Z.
constexpr double referenceDateSecsSinceEpoch = 978307200.0;
// Beyond this many milliseconds from 1970 a date no longer fits QDateTime's range.
constexpr double maxDateMSecs = 9.0e18;

// The high four bits of an object's marker byte. A type that is not listed here makes the read
// fail.
enum Type : unsigned {
    Simple = 0x0,
    Integer = 0x1,
    Real = 0x2,
    Date = 0x3,
    Data = 0x4,
    AsciiString = 0x5,
    Utf16String = 0x6,
    Array = 0xA,
    Dictionary = 0xD,
};

} // namespace

// An invalid QVariant is the answer for input that cannot be read, and also for a list whose top
// object is null.
QVariant BinaryPropertyListReader::read(const QByteArray &bytes)
{
    BinaryPropertyListReader reader(bytes);
    if (!reader.readTrailer())
        return QVariant();
    const std::optional<Decoded> top = reader.readObject(reader.m_topObject, 0);
    return top ? top->value : QVariant();
}

BinaryPropertyListReader::BinaryPropertyListReader(const QByteArray &bytes) : m_bytes(bytes)
{}

bool BinaryPropertyListReader::readTrailer()
{
    const quint64 size = quint64(m_bytes.size());
    // Comes before the subtraction below, which would wrap around for a buffer shorter than the
    // trailer. The smallest size accepted is 8 + 1 + 32 = 41 bytes.
    if (size < headerSize + 1 + trailerSize || !m_bytes.startsWith("bplist00"))
        return false;
    const quint64 trailer = size - trailerSize;
    m_offsetSize = quint8(m_bytes[qsizetype(trailer + 6)]);
    m_referenceSize = quint8(m_bytes[qsizetype(trailer + 7)]);
    m_objectCount = readUnsigned(trailer + 8, 8);
    m_topObject = readUnsigned(trailer + 16, 8);
    m_tableOffset = readUnsigned(trailer + 24, 8);
    // Both sizes are used as divisors later, so zero must not pass; more than 8 bytes would not
    // fit the quint64 that readUnsigned() builds.
    if (m_offsetSize < 1 || m_offsetSize > 8 || m_referenceSize < 1 || m_referenceSize > 8)
        return false;
    if (m_objectCount == 0 || m_topObject >= m_objectCount)
        return false;
    // The objects lie between the header and the offset table, the table before the trailer.
    if (m_tableOffset <= headerSize || m_tableOffset > trailer)
        return false;
    // Dividing avoids the overflow that count times size could cause. With 10 bytes between table
    // and trailer and 2-byte offsets, at most 5 objects are accepted. This also bounds the
    // allocation of m_inProgress below.
    if (m_objectCount > (trailer - m_tableOffset) / m_offsetSize)
        return false;
    m_inProgress.assign(m_objectCount, false);
    return true;
}

// Wraps readUncachedObject() with the checks that make recursion end: a valid index, the depth
// limit and the mark on objects still being read. An array that contains itself meets its own mark
// and fails instead of recursing forever.
std::optional<BinaryPropertyListReader::Decoded> BinaryPropertyListReader::readObject(quint64 index,
                                                                                      int depth)
{
    if (index >= m_objectCount || depth > maxBinaryDepth || m_inProgress[index])
        return std::nullopt;
    const auto known = m_decoded.constFind(index);
    if (known != m_decoded.constEnd()) {
        // A kept object may be reused deeper than where it was first read, so its own height
        // counts too. One of height 3 is accepted at depth 125 (125 + 3 = 128) but refused at
        // depth 126.
        if (depth + known->height > maxBinaryDepth)
            return std::nullopt;
        return *known;
    }
    m_inProgress[index] = true;
    std::optional<Decoded> value = readUncachedObject(index, depth);
    // Cleared once the object is done, so that siblings may refer to the same object; only a
    // reference from inside itself is a cycle.
    m_inProgress[index] = false;
    if (value)
        m_decoded.insert(index, *value);
    return value;
}

// Splits the marker byte into type and info. For example, 0x53 is type 5 with info 3, an ASCII
// text of three characters, and 0xD2 is a dictionary of two entries.
std::optional<BinaryPropertyListReader::Decoded>
BinaryPropertyListReader::readUncachedObject(quint64 index, int depth)
{
    const std::optional<quint64> offset = objectOffset(index);
    if (!offset)
        return std::nullopt;
    const quint8 marker = quint8(m_bytes[qsizetype(*offset)]);
    const unsigned type = marker >> 4;
    const unsigned info = marker & 0x0F;

    const auto leaf = [](std::optional<QVariant> value) -> std::optional<Decoded> {
        if (!value)
            return std::nullopt;
        return Decoded{std::move(*value)};
    };
    // These types use the info bits as a value or a width, so they are handled before
    // readLength(), which takes the bits as a count.
    switch (type) {
    case Simple:
        if (info == 0x0)
            return Decoded{}; // null: kept as an empty slot inside a container
        if (info == 0x8 || info == 0x9)
            return Decoded{QVariant(info == 0x9)};
        return std::nullopt;
    case Integer:
        return leaf(readInteger(*offset, info));
    case Real:
        return leaf(readReal(*offset, info));
    case Date:
        return leaf(readDate(*offset, info));
    default:
        break;
    }

    const auto length = readLength(*offset, info);
    if (!length)
        return std::nullopt;
    // The start never lies beyond m_tableOffset, whichever form readLength() found, so the
    // subtractions from m_tableOffset below cannot wrap around.
    const auto [count, start] = *length;
    const char *content = m_bytes.constData() + start;
    switch (type) {
    case Data:
        if (!inObjects(start, count))
            return std::nullopt;
        return Decoded{QVariant(QByteArray(content, qsizetype(count)))};
    case AsciiString:
        if (!inObjects(start, count))
            return std::nullopt;
        return Decoded{QVariant(QString::fromLatin1(content, qsizetype(count)))};
    case Utf16String: {
        // The count is limited by division before it is doubled: a count of 2^63 would double to 0
        // and pass inObjects().
        if (count > (m_tableOffset - start) / 2 || !inObjects(start, count * 2))
            return std::nullopt;
        QString text(qsizetype(count), Qt::Uninitialized);
        for (quint64 i = 0; i < count; ++i)
            text[qsizetype(i)] = QChar(char16_t(readUnsigned(start + 2 * i, 2)));
        return Decoded{QVariant(text)};
    }
    case Array:
        return readArray(start, count, depth);
    case Dictionary:
        return readDictionary(start, count, depth);
    default:
        return std::nullopt;
    }
}

// The info bits are the exponent of the width: 0 means 1 byte, 3 means 8 and 4 means 16. A single
// byte 0xFF gives 255, while eight of them give -1.
std::optional<QVariant> BinaryPropertyListReader::readInteger(quint64 offset, unsigned info) const
{
    if (info > 4)
        return std::nullopt;
    const quint64 width = quint64(1) << info;
    if (!inObjects(offset + 1, width))
        return std::nullopt;
    // Widths up to 4 bytes are unsigned; 8 bytes are two's complement. Sixteen-byte integers
    // carry the value in their low 8 bytes.
    const quint64 valueOffset = width == 16 ? offset + 1 + 8 : offset + 1;
    const quint64 raw = readUnsigned(valueOffset, unsigned(std::min<quint64>(width, 8)));
    return QVariant(qint64(raw));
}

std::optional<QVariant> BinaryPropertyListReader::readReal(quint64 offset, unsigned info) const
{
    if (info == 2 && inObjects(offset + 1, 4)) {
        // readUnsigned() has already put the bytes in the machine's order, so copying the bits
        // gives the float directly.
        const quint32 bits = quint32(readUnsigned(offset + 1, 4));
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return QVariant(double(value));
    }
    if (info == 3 && inObjects(offset + 1, 8)) {
        const quint64 bits = readUnsigned(offset + 1, 8);
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return QVariant(value);
    }
    return std::nullopt;
}

std::optional<QVariant> BinaryPropertyListReader::readDate(quint64 offset, unsigned info) const
{
    if (info != 3 || !inObjects(offset + 1, 8))
        return std::nullopt;
    const quint64 bits = readUnsigned(offset + 1, 8);
    double seconds;
    std::memcpy(&seconds, &bits, sizeof seconds);
    const double msecs = (seconds + referenceDateSecsSinceEpoch) * 1000.0;
    // Must come before llround(), whose result is unspecified for values outside its range. NaN
    // needs the isfinite() test, since its comparison with the limit is false.
    if (!std::isfinite(msecs) || std::fabs(msecs) > maxDateMSecs)
        return std::nullopt;
    const QDateTime date = QDateTime::fromMSecsSinceEpoch(qint64(std::llround(msecs)), Qt::UTC);
    if (!date.isValid())
        return std::nullopt;
    return QVariant(date);
}

std::optional<BinaryPropertyListReader::Decoded>
BinaryPropertyListReader::readArray(quint64 start, quint64 count, int depth)
{
    // Checked before reserve(), so a false count cannot ask for more slots than the remaining
    // bytes could hold references.
    if (count > (m_tableOffset - start) / m_referenceSize)
        return std::nullopt;
    QVariantList list;
    list.reserve(qsizetype(count));
    int height = 1;
    for (quint64 i = 0; i < count; ++i) {
        const std::optional<quint64> reference = objectReference(start + i * m_referenceSize);
        if (!reference)
            return std::nullopt;
        std::optional<Decoded> element = readObject(*reference, depth + 1);
        if (!element)
            return std::nullopt;
        // Height counts the container levels from here down: an empty array has 1, and an array
        // holding it has 2. readObject() needs it when it reuses the result.
        height = std::max(height, element->height + 1);
        list.append(std::move(element->value));
    }
    return Decoded{QVariant(list), height};
}

std::optional<BinaryPropertyListReader::Decoded>
BinaryPropertyListReader::readDictionary(quint64 start, quint64 count, int depth)
{
    // The keys' references come first, then the values' references in the same order.
    if (count > (m_tableOffset - start) / m_referenceSize / 2)
        return std::nullopt;
    // With two entries and 1-byte references the layout is key, key, value, value, so the values
    // start at start + 2.
    const quint64 valuesStart = start + count * m_referenceSize;
    QVariantMap map;
    int height = 1;
    for (quint64 i = 0; i < count; ++i) {
        const std::optional<quint64> keyReference = objectReference(start + i * m_referenceSize);
        const std::optional<quint64> valueReference =
            objectReference(valuesStart + i * m_referenceSize);
        if (!keyReference || !valueReference)
            return std::nullopt;
        const std::optional<Decoded> key = readObject(*keyReference, depth + 1);
        // Keys must be texts, so they add no nesting and are left out of the height.
        if (!key || key->value.typeId() != QMetaType::QString)
            return std::nullopt;
        std::optional<Decoded> value = readObject(*valueReference, depth + 1);
        if (!value)
            return std::nullopt;
        height = std::max(height, value->height + 1);
        // A repeated key keeps its last value. The map sorts by key, so the order of the entries
        // in the input is lost.
        map.insert(key->value.toString(), std::move(value->value));
    }
    return Decoded{QVariant(map), height};
}

// Answers the count and the offset where the content starts. Marker 0x53 gives 3 and offset + 1;
// the bytes 0x5F 0x10 0x14 give 20 and offset + 3. The count itself is not checked here: each
// caller compares it with the space left.
std::optional<std::pair<quint64, quint64>> BinaryPropertyListReader::readLength(quint64 offset,
                                                                                unsigned info) const
{
    if (info != 0x0F)
        return std::make_pair(quint64(info), offset + 1);
    // The extended form: an integer object right after the marker holds the count.
    if (!inObjects(offset + 1, 1))
        return std::nullopt;
    const quint8 intMarker = quint8(m_bytes[qsizetype(offset + 1)]);
    if ((intMarker >> 4) != Integer || (intMarker & 0x0F) > 3)
        return std::nullopt;
    const unsigned width = 1u << (intMarker & 0x0F);
    if (!inObjects(offset + 2, width))
        return std::nullopt;
    return std::make_pair(readUnsigned(offset + 2, width), offset + 2 + width);
}

std::optional<quint64> BinaryPropertyListReader::objectOffset(quint64 index) const
{
    // readTrailer() checked that the whole table lies inside the buffer.
    const quint64 offset = readUnsigned(m_tableOffset + index * m_offsetSize, m_offsetSize);
    // Keeps the marker byte inside the object area, so readUncachedObject() can read it without
    // another check.
    if (offset < headerSize || offset >= m_tableOffset)
        return std::nullopt;
    return offset;
}

// Reads an element's index into the offset table, not a byte position; objectOffset() turns the
// index into a position later.
std::optional<quint64> BinaryPropertyListReader::objectReference(quint64 offset) const
{
    if (!inObjects(offset, m_referenceSize))
        return std::nullopt;
    const quint64 reference = readUnsigned(offset, m_referenceSize);
    if (reference >= m_objectCount)
        return std::nullopt;
    return reference;
}

bool BinaryPropertyListReader::inObjects(quint64 offset, quint64 length) const
{
    // Compares the length with the space left, because offset + length could wrap around. With the
    // table at 100, two bytes at 98 fit and three do not. The offset is tested first so that the
    // subtraction stays in range.
    return offset >= headerSize && offset <= m_tableOffset && length <= m_tableOffset - offset;
}

// Reads big-endian bytes: 0x01 0x02 gives 258. It checks no bounds, so the caller must have
// checked the range and keep the width at 8 or less; with more, the leading bytes would be shifted
// out.
quint64 BinaryPropertyListReader::readUnsigned(quint64 offset, unsigned width) const
{
    quint64 value = 0;
    for (unsigned i = 0; i < width; ++i)
        value = (value << 8) | quint8(m_bytes[qsizetype(offset + i)]);
    return value;
}
