/*
 * Fills a photo viewer with the preview pictures of one product. The constructor looks the product
 * up and keeps it; viewDidLoad() later makes one photo per product item and hands them over as a
 * ProductPhotoSource. The constructor maps the gallery's URL pattern and the destructor removes
 * it, both under the URL map's lock.
 */
#include "ProductPhotoController.h"

#include "ProductPhotoSource.h"

#include "platform/foundation/Bundle.h"
#include "platform/ui/navigation/Navigator.h"

#include <QImage>
#include <QPainter>

#include <mutex>

using namespace Qt::StringLiterals;

namespace {

// Stands in for a picture that is loading or cannot be shown: the application's icon on grey.
QImage galleryPlaceholder()
{
    QImage placeholder(320, 480, QImage::Format_RGB32);
    placeholder.fill(QColor(58, 58, 58));
    const QImage icon(Bundle::pathForResource(u"Icon-Small@2x.png"_s));
    QPainter painter(&placeholder);
    // The 58 x 58 icon is centred: 160 - 29 = 131 and 240 - 29 = 211 give its top left corner. If
    // the icon cannot be read, the plain grey stays.
    if (!icon.isNull())
        painter.drawImage(QRect(160 - 29, 240 - 29, 58, 58), icon);
    painter.end();
    return placeholder;
}

} // namespace

ProductPhotoController::ProductPhotoController(const QString &productId, QObject *parent)
    : PhotoViewController(nullptr, parent), m_productId(productId),
      m_product(QZProductMgr::sharedInstance().getProduct(productId))
{
    setTitle(u"Theme Preview"_s);
    URLMap &map = Navigator::sharedInstance().urlMap();
    std::lock_guard lock(map.lock());
    map.fromSharedViewController(this, QString::fromLatin1(kPhotosURLPattern),
                                 u"ProductPhotoController"_s);
}

ProductPhotoController::~ProductPhotoController()
{
    URLMap &map = Navigator::sharedInstance().urlMap();
    std::lock_guard lock(map.lock());
    map.removeURL(this, QString::fromLatin1(kPhotosURLPattern));
}

ProductPhotoController *ProductPhotoController::initWithProductId(const QString &productId,
                                                                  const QVariantMap &)
{
    return new ProductPhotoController(productId);
}

std::shared_ptr<ProductPhotoSource> ProductPhotoController::productPhotoSource() const
{
    // Null when no source is set yet or the viewer holds another kind of source.
    return std::dynamic_pointer_cast<ProductPhotoSource>(photoSource());
}

void ProductPhotoController::viewDidLoad()
{
    PhotoViewController::viewDidLoad();
    setDefaultImage(galleryPlaceholder());
    QList<std::shared_ptr<ProductPhoto>> photos;
    // A null product leaves the list empty, so the viewer gets a source without photos, not a null
    // source.
    if (m_product) {
        for (const auto &item : m_product->productItems())
            photos.append(
                ProductPhoto::initWithURL(item->previewUrl(), QSize(320, 480), item->itemName()));
    }
    setPhotoSource(std::make_shared<ProductPhotoSource>(u"Theme Preview"_s, photos));
}
