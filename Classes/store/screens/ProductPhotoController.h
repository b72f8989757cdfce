#pragma once

#include "Classes/store/QZProductMgr.h"
// The viewer keeps its scroll view and caption in QPointers.
#include "platform/ui/controls/PagingScrollView.h"
#include "platform/ui/media/PhotoViewController.h"

#include <QLabel>

#include <QString>

class ProductPhotoSource;

// The theme preview gallery at "tt://store/product/photos/<id>": one 320 x 480 picture per theme
// of the pack, captioned with the theme's name. Pictures come over https only, size-capped and
// decoded off the main thread (ImageLoader); one that cannot be shown leaves the placeholder.
class ProductPhotoController : public PhotoViewController
{
    Q_OBJECT

public:
    static constexpr const char *kPhotosURLPattern =
        "tt://store/product/photos/(initWithProductId:)";

    explicit ProductPhotoController(const QString &productId, QObject *parent = nullptr);
    ~ProductPhotoController() override;

    static ProductPhotoController *initWithProductId(const QString &productId,
                                                     const QVariantMap &query);

    QString productId() const { return m_productId; }
    QZProductMgr::ProductPtr product() const { return m_product; }
    std::shared_ptr<ProductPhotoSource> productPhotoSource() const;

protected:
    void viewDidLoad() override;

private:
    QString m_productId;
    QZProductMgr::ProductPtr m_product;
};
