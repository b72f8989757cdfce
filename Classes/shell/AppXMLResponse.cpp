#include "AppXMLResponse.h"

#include "KolvoAdditions.h"

#include <QStringDecoder>

std::optional<NetworkError> AppXMLResponse::processResponse(URLRequest *request,
                                                            const QByteArray &data)
{
    Q_UNUSED(request);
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
