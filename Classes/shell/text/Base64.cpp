/*
 * Decodes Base64 by collecting six bits per character and releasing a byte whenever eight are
 * ready; encoding is left to QByteArray.
 */
#include "Base64.h"

#include <QDebug>

namespace {

// The six-bit value of an alphabet character, or -1.
int sextet(char16_t character)
{
    if (character >= u'A' && character <= u'Z')
        return character - u'A';
    if (character >= u'a' && character <= u'z')
        return character - u'a' + 26;
    if (character >= u'0' && character <= u'9')
        return character - u'0' + 52;
    if (character == u'+')
        return 62;
    if (character == u'/')
        return 63;
    return -1;
}

} // namespace

std::optional<QByteArray> Base64::decode(const QString &text)
{
    for (const QChar character : text) {
        if (character.unicode() > 0x7F)
            return std::nullopt;
    }
    if (text.size() % 4 != 0)
        return std::nullopt;

    qsizetype length = text.size();
    // Text made up of "=" alone ends at length 0 and, like empty text, decodes to an empty array
    // rather than to nothing.
    while (length > 0 && text.at(length - 1) == u'=')
        --length;

    // "TWE=" keeps 3 characters, and 3 * 3 / 4 rounds down to 2 bytes.
    const qsizetype outputLength = length * 3 / 4;
    QByteArray output;
    output.reserve(outputLength);
    quint32 bits = 0;
    int bitCount = 0;
    qsizetype foreign = 0;
    for (qsizetype i = 0; i < length && output.size() < outputLength; ++i) {
        int value = sextet(text.at(i).unicode());
        if (value < 0) {
            ++foreign;
            value = 0;
        }
        // Bits already written stay above bitCount and are masked off later. For "TW", 19 and 22
        // make 1238 with 12 bits; shifting right by 4 gives 77, the byte "M".
        bits = (bits << 6) | quint32(value);
        bitCount += 6;
        if (bitCount >= 8) {
            bitCount -= 8;
            output.append(char((bits >> bitCount) & 0xFF));
        }
    }
    if (foreign > 0)
        qWarning() << "Base64: decoded" << foreign
                   << "characters outside the alphabet as zero bits; the data may be damaged";
    return output;
}

QString Base64::encode(const QByteArray &data)
{
    return QString::fromLatin1(data.toBase64());
}
