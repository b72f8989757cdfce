/*
 * Stores a picture in an archive as JPEG data and reads it back; a null image or a failed save
 * writes no entry, and absent or undecodable data gives a null image.
 */
#include "ImageCoding.h"

#include "platform/foundation/ArchiveCoder.h"

#include <QBuffer>

const QString ImageCoding::kImageKey = QStringLiteral("UIImage");

void ImageCoding::encodeWithCoder(const QImage &image, ArchiveCoder &coder)
{
    if (image.isNull())
        return;
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    if (image.save(&buffer, "JPEG", 100))
        coder.encodeData(data, kImageKey);
}

QImage ImageCoding::initWithCoder(const ArchiveCoder &coder)
{
    const QByteArray data = coder.decodeDataForKey(kImageKey);
    if (data.isEmpty())
        return QImage();
    return QImage::fromData(data);
}
