#include "AppXMLResponse.h"

#include "Classes/shell/text/KolvoAdditions.h"

#include <QStringDecoder>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// Whether a character that XML 1.0 does not allow starts in bytes[from, to): a control character
// other than tab, line feed and carriage return, or U+FFFE, U+FFFF (EF BF BE, EF BF BF).
bool hasDisallowedCharacter(const unsigned char *bytes, qsizetype size, qsizetype from,
                            qsizetype to)
{
    for (qsizetype i = from; i < to; ++i) {
        const unsigned char c = bytes[i];
        if (c < 0x20) {
            if (c != '\t' && c != '\n' && c != '\r')
                return true;
        } else if (c == 0xEF && size - i >= 3 && bytes[i + 1] == 0xBF &&
                   (bytes[i + 2] == 0xBE || bytes[i + 2] == 0xBF)) {
            return true;
        }
    }
    return false;
}

// Whether cleaning could change the body: it holds a character that XML 1.0 does not allow, or
// starts with a byte-order mark, which decoding drops. A body without either is parsed as it
// came: valid UTF-8 decodes and encodes back to the same bytes, and other bodies are parsed as
// they came anyway.
bool mayChangeWhenCleaned(const QByteArray &data)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(data.constData());
    const qsizetype size = data.size();
    if (size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
        return true;
    qsizetype i = 0;
#ifdef __SSE2__
    // Sixteen bytes at a time; only a block with a control character (tab, line feed and carriage
    // return aside) or 0xEF is looked at byte by byte.
    const __m128i lastControl = _mm_set1_epi8(0x1F);
    const __m128i tab = _mm_set1_epi8('\t');
    const __m128i lineFeed = _mm_set1_epi8('\n');
    const __m128i carriageReturn = _mm_set1_epi8('\r');
    const __m128i ef = _mm_set1_epi8(char(0xEF));
    for (; i + 16 <= size; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + i));
        const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(block, lastControl), block);
        const __m128i allowed =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, tab), _mm_cmpeq_epi8(block, lineFeed)),
                         _mm_cmpeq_epi8(block, carriageReturn));
        const __m128i suspect =
            _mm_or_si128(_mm_andnot_si128(allowed, control), _mm_cmpeq_epi8(block, ef));
        if (_mm_movemask_epi8(suspect) != 0 && hasDisallowedCharacter(bytes, size, i, i + 16))
            return true;
    }
#endif
    return hasDisallowedCharacter(bytes, size, i, size);
}

} // namespace

std::optional<NetworkError> AppXMLResponse::processResponse(URLRequest *request,
                                                            const QByteArray &data)
{
    Q_UNUSED(request);
    if (!mayChangeWhenCleaned(data)) {
        parse(data);
        return std::nullopt;
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(data);
    if (decoder.hasError())
        parse(data);
    else
        parse(KolvoAdditions::validXMLString(text).toUtf8());
    return std::nullopt;
}

namespace {

QVariant firstOf(const QVariant &value)
{
    if (value.typeId() == QMetaType::QVariantList) {
        const QVariantList list = value.toList();
        return list.isEmpty() ? QVariant() : list.first();
    }
    return value;
}

} // namespace

QString AppXMLResponse::textForKey(const QVariantMap &element, const QString &name)
{
    const QVariant value = firstOf(element.value(name));
    QString text;
    if (value.typeId() == QMetaType::QVariantMap)
        text = textOfElement(value.toMap());
    else if (value.typeId() == QMetaType::QString)
        text = value.toString();
    return text.isEmpty() ? QString() : text;
}

QVariantMap AppXMLResponse::elementForKey(const QVariantMap &element, const QString &name)
{
    const QVariant value = firstOf(element.value(name));
    return value.typeId() == QMetaType::QVariantMap ? value.toMap() : QVariantMap();
}
