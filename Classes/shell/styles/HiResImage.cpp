#include "HiResImage.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"

#include <QFile>
#include <QFileInfo>

namespace {

int majorSystemVersion()
{
    return Device::current().systemVersion().section(QLatin1Char('.'), 0, 0).toInt();
}

QImage imageFromFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QImage();
    return QImage::fromData(file.readAll());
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
            QImage image = imageFromFile(sibling);
            image.setDevicePixelRatio(2.0);
            return image;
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
