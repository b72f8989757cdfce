/*
 * Assembles binary property lists in memory. Each object method encodes its bytes and passes them
 * to raw(), which stores them and returns an index; array() and dict() take such indexes as
 * references, and build() takes the index of the top object. Children are therefore normally added
 * before their containers, though an index is only a number and may point forward or to nothing.
 * build() writes header, objects, offset table and trailer without changing the builder.
 */
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstring>
#include <utility>

// Big-endian bytes of `value` in `width` bytes, as binary property lists store numbers.
inline QByteArray bigEndian(quint64 value, int width)
{
    // Fills from the last byte backwards, so 0x1234 in four bytes gives 00 00 12 34. Bits that do
    // not fit the width are dropped without notice.
    QByteArray bytes(width, '\0');
    for (int i = width - 1; i >= 0; --i, value >>= 8)
        bytes[i] = char(value & 0xFF);
    return bytes;
}

// Test helper: assembles binary property lists object by object, so that each test states
// exactly which bytes the reader sees, broken ones included (raw() takes any bytes).
class BinaryPlistBuilder
{
public:
    // An offset size of 0 picks the smallest width that reaches every object.
    explicit BinaryPlistBuilder(int offsetSize = 0, int refSize = 1)
        : m_offsetSize(offsetSize), m_refSize(refSize)
    {}

    int raw(const QByteArray &bytes)
    {
        // Objects are only appended, so an index handed out earlier stays valid and is also the
        // object's number in the finished list.
        m_objects.append(bytes);
        return int(m_objects.size() - 1);
    }
    // A marker with its count in the low nibble, or the extended form for counts of 15 and more.
    static QByteArray marker(quint8 type, quint64 count)
    {
        if (count < 15)
            return QByteArray(1, char((type << 4) | count));
        // The exponent of the count's width goes into the second byte. A count of 300 with type
        // 0x5 gives 5F 11 01 2C. Four bytes are the widest form, so counts must stay below 2 to
        // the 32nd.
        const int log2 = count < 0x100 ? 0 : count < 0x10000 ? 1 : 2;
        return QByteArray(1, char((type << 4) | 0x0F)) + char(0x10 | log2) +
               bigEndian(count, 1 << log2);
    }
    int integer(int width, qint64 value)
    {
        // The width has to be 1, 2, 4, 8 or 16; the marker holds its power of two, so 8 is stored
        // as 3.
        const int log2 = width == 1 ? 0 : width == 2 ? 1 : width == 4 ? 2 : width == 8 ? 3 : 4;
        QByteArray bytes(1, char(0x10 | log2));
        // The value has only 64 bits, so the upper eight bytes repeat its sign.
        if (width == 16)
            bytes += QByteArray(8, value < 0 ? '\xFF' : '\0') + bigEndian(quint64(value), 8);
        else
            bytes += bigEndian(quint64(value), width);
        return raw(bytes);
    }
    int real32(float value)
    {
        // Copies the bit pattern instead of converting the number: 1.0f is stored as 22 3F 80 00
        // 00.
        quint32 bits;
        std::memcpy(&bits, &value, 4);
        return raw(QByteArray("\x22") + bigEndian(bits, 4));
    }
    // The marker is a parameter because a date has the same eight-byte body.
    int real64(double value, quint8 marker = 0x23)
    {
        quint64 bits;
        std::memcpy(&bits, &value, 8);
        return raw(QByteArray(1, char(marker)) + bigEndian(bits, 8));
    }
    int date(double secondsSince2001) { return real64(secondsSince2001, 0x33); }
    int boolean(bool value) { return raw(QByteArray(1, value ? '\x09' : '\x08')); }
    int data(const QByteArray &bytes) { return raw(marker(0x4, bytes.size()) + bytes); }
    int ascii(const QByteArray &text) { return raw(marker(0x5, text.size()) + text); }
    int utf16(const QString &text)
    {
        // The count is in UTF-16 units, so a character outside the basic plane counts as two.
        QByteArray bytes = marker(0x6, text.size());
        for (QChar c : text)
            bytes += bigEndian(c.unicode(), 2);
        return raw(bytes);
    }
    int array(const QList<int> &elements)
    {
        QByteArray bytes = marker(0xA, elements.size());
        for (int element : elements)
            bytes += reference(element);
        return raw(bytes);
    }
    int dict(const QList<std::pair<int, int>> &entries)
    {
        // All keys come first, then all values in the same order: entries (1,2) and (3,4) with
        // one-byte references give D2 01 03 02 04.
        QByteArray bytes = marker(0xD, entries.size());
        for (const auto &entry : entries)
            bytes += reference(entry.first);
        for (const auto &entry : entries)
            bytes += reference(entry.second);
        return raw(bytes);
    }

    QByteArray build(int top) const
    {
        // Starts after the eight header bytes and ends as the offset of the table.
        qsizetype objectsEnd = 8;
        for (const QByteArray &object : m_objects)
            objectsEnd += object.size();
        int offsetSize = m_offsetSize;
        if (offsetSize == 0) {
            offsetSize = 1;
            // An end of 300 does not fit one byte, so two are used. The test for 8 comes first to
            // keep the shift below 64 bits.
            while (offsetSize < 8 && objectsEnd >= (qsizetype(1) << (8 * offsetSize)))
                offsetSize *= 2;
        }
        EXPECT_TRUE(offsetSize == 8 || objectsEnd < (qsizetype(1) << (8 * offsetSize)))
            << "offsets do not fit the chosen width";

        QByteArray out("bplist00");
        QByteArray table;
        for (const QByteArray &object : m_objects) {
            table += bigEndian(quint64(out.size()), offsetSize);
            out += object;
        }
        const quint64 tableOffset = quint64(out.size());
        out += table;
        // The trailer is 32 bytes: six zeros, two sizes and three eight-byte numbers.
        out += QByteArray(6, '\0');
        out += char(offsetSize);
        out += char(m_refSize);
        out += bigEndian(quint64(m_objects.size()), 8);
        out += bigEndian(quint64(top), 8);
        out += bigEndian(tableOffset, 8);
        return out;
    }

private:
    QByteArray reference(int index) const
    {
        // Checks the index against the reference width only, not against the number of objects, so
        // dangling references can be built.
        EXPECT_TRUE(m_refSize == 8 || index < (1 << (8 * m_refSize))) << "reference too wide";
        return bigEndian(quint64(index), m_refSize);
    }

    int m_offsetSize;
    int m_refSize;
    QList<QByteArray> m_objects;
};
