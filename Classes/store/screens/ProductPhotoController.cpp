#include "ProductPhotoController.h"

#include "ProductPhotoSource.h"

#include "platform/foundation/Bundle.h"
#include "platform/ui/navigation/Navigator.h"

#include <QImage>

#include <mutex>

using namespace Qt::StringLiterals;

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
    return std::dynamic_pointer_cast<ProductPhotoSource>(photoSource());
}

void ProductPhotoController::viewDidLoad()
{
    PhotoViewController::viewDidLoad();
    setDefaultImage(QImage(Bundle::pathForResource(u"Icon-Small@2x.png"_s)));
    QList<std::shared_ptr<ProductPhoto>> photos;
    if (m_product) {
        for (const auto &item : m_product->productItems())
            photos.append(
                ProductPhoto::initWithURL(item->previewUrl(), QSize(320, 480), item->itemName()));
    }
    setPhotoSource(std::make_shared<ProductPhotoSource>(u"Theme Preview"_s, photos));
}
