/*
 * Decodes a picture from memory in steps of rising cost: format, then declared size, then pixels,
 * each refusal ending in a null image.
 */
#include "UntrustedPicture.h"

#include <QBuffer>
#include <QImageReader>

QImage UntrustedPicture::decode(const QByteArray &bytes, QSize maximumSize)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    const QByteArray format = reader.format().toLower();
    if (format != "png" && format != "jpeg" && format != "jpg" && format != "gif")
        return {};
    const QSize size = reader.size();
    // The cap is inclusive: with 100x100 allowed, 100x100 passes and 101x50 does not.
    if (!size.isValid() || size.isEmpty() || size.width() > maximumSize.width() ||
        size.height() > maximumSize.height())
        return {};
    QImage picture;
    if (!reader.read(&picture) || picture.isNull() || picture.size() != size)
        return {};
    return picture;
}
