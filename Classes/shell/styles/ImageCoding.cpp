#include "ImageCoding.h"

#include "platform/foundation/ArchiveCoder.h"
#include "platform/foundation/KeyedArchive.h"

#include <QBuffer>

const QString ImageCoding::kImageKey = QStringLiteral("UIImage");

namespace {

// A function rather than a constant: classes register while the program's statics are still
// being made, maybe before a constant of this file exists.
QString archiveClass()
{
    return QStringLiteral("UIImage");
}

} // namespace

std::shared_ptr<ImageCoding> ImageCoding::archivable(const QImage &image)
{
    if (image.isNull())
        return nullptr;
    return std::make_shared<ImageCoding>(image);
}

QImage ImageCoding::imageOf(const ArchivablePtr &object)
{
    const auto coded = std::dynamic_pointer_cast<ImageCoding>(object);
    return coded ? coded->image() : QImage();
}

void ImageCoding::registerArchiveClass()
{
    // Undecodable picture data reads as no picture rather than refusing the whole archive, so
    // that one broken picture does not lose the rows around it.
    KeyedArchive::registerClass(archiveClass(), [](const ArchiveCoder &coder) -> ArchivablePtr {
        return std::make_shared<ImageCoding>(initWithCoder(coder));
    });
}

QString ImageCoding::archiveClassName() const
{
    return archiveClass();
}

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
