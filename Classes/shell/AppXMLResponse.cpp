#include "AppXMLResponse.h"

#include "KolvoAdditions.h"

#include <QStringDecoder>

namespace {

// Whether cleaning could change the body: it holds a character that XML 1.0 does not allow (a
// control character other than tab, line feed and carriage return, or U+FFFE, U+FFFF), or starts
// with a byte-order mark, which decoding drops. A body without any is parsed as it came: valid
// UTF-8 decodes and encodes back to the same bytes, and other bodies are parsed as they came
// anyway.
bool mayChangeWhenCleaned(const QByteArray &data)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(data.constData());
    const qsizetype size = data.size();
    if (size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
        return true;
    for (qsizetype i = 0; i < size; ++i) {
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
