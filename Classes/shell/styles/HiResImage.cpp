#include "HiResImage.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"

#include <QCache>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <mutex>

namespace {

int majorSystemVersion()
{
    return Device::current().systemVersion().section(QLatin1Char('.'), 0, 0).toInt();
}

// Decoded pictures by file, each kept while its file's size and modification time stay the same:
// screens ask for the same theme pictures every time they open. Bounded by the pictures' bytes.
struct DecodedPicture
{
    QDateTime modified;
    qint64 size = 0;
    QImage image;
};

std::mutex &decodedMutex()
{
    static auto *mutex = new std::mutex;
    return *mutex;
}

QCache<QString, DecodedPicture> &decodedPictures()
{
    // In KiB: 32 MiB of pictures.
    static auto *cache = new QCache<QString, DecodedPicture>(32 * 1024);
    return *cache;
}

// The picture of `path`, marked with `pixelRatio` (set before it is kept, so that callers never
// copy a shared picture to mark it).
QImage imageFromFile(const QString &path, qreal pixelRatio = 1.0)
{
    const QFileInfo info(path);
    const QString key = info.absoluteFilePath() + u'|' + QString::number(pixelRatio);
    const QDateTime modified = info.lastModified();
    const qint64 size = info.size();
    {
        std::lock_guard lock(decodedMutex());
        if (const DecodedPicture *known = decodedPictures().object(key);
            known && known->modified == modified && known->size == size)
            return known->image;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QImage();
    QImage image = QImage::fromData(file.readAll());
    if (!image.isNull()) {
        image.setDevicePixelRatio(pixelRatio);
        const qsizetype cost = std::max<qsizetype>(1, image.sizeInBytes() / 1024);
        std::lock_guard lock(decodedMutex());
        decodedPictures().insert(key, new DecodedPicture{modified, size, image}, cost);
    }
    return image;
}

} // namespace

QString HiResImage::hiResSiblingPath(const QString &path)
{
    const QFileInfo info(path);
    const QString name = QStringLiteral("%1@2x.%2").arg(info.completeBaseName(), info.suffix());
    return info.path() + QLatin1Char('/') + name;
}

QImage HiResImage::imageWithContentsOfResolutionIndependentFile(const QString &path,
                                                                const QString &confinedTo)
{
    if (path.isEmpty())
        return QImage();
    if (majorSystemVersion() > 3 && Device::current().scale() == 2.0) {
        const QString sibling = hiResSiblingPath(path);
        const QString resolved = QFileInfo(sibling).canonicalFilePath();
        const bool inside = confinedTo.isEmpty() ||
                            resolved.startsWith(QFileInfo(confinedTo).canonicalFilePath() + u'/');
        if (QFileInfo::exists(sibling) && inside) {
            return imageFromFile(sibling, 2.0);
        }
    }
    return imageFromFile(path);
}

QImage HiResImage::imageNamed(const QString &name)
{
    if (name.isEmpty())
        return QImage();
    const QString path = Bundle::pathForResource(name);
    if (path.isEmpty())
        return QImage();
    return imageWithContentsOfResolutionIndependentFile(path);
}
