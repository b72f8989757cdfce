#pragma once

#include "QZProduct.h"
#include "QZProductItem.h"
#include "platform/foundation/Archivable.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <mutex>

// The product catalogue: every content pack the server offers, by product id, kept between
// launches as a keyed archive in the user defaults under "qzProductMgr".
//
// Threads: used from the main thread and the network queue's thread (the settings
// initialisation refills it there). Every reader takes the current immutable snapshot of the
// catalogue and works on it without a lock; a change builds a new snapshot and swaps it in
// whole, so a reader sees the catalogue either before or after a refill, never half of one.
// Products are handed out as shared const pointers and stay valid after a refill.
class QZProductMgr : public Archivable
{
public:
    static const QString kArchiveClassName;
    static const QString kUserDefaultsKey;

    using ProductPtr = std::shared_ptr<const QZProduct>;
    using ProductMap = QMap<QString, ProductPtr>;
    using ProductList = QList<ProductPtr>;

    // Restored from the user defaults on first use, an empty catalogue when nothing can be
    // restored; never freed.
    static QZProductMgr &sharedInstance();
    // Frees the shared catalogue; the next sharedInstance() restores afresh (tests).
    static void resetSharedInstanceForTesting();
    // The catalogue stored under "qzProductMgr"; nullptr when there is none or it cannot be read.
    static std::shared_ptr<QZProductMgr> restoreProducts();
    // Stores the shared catalogue's current snapshot under "qzProductMgr".
    static void persistProducts();
    // Adds the archived classes of the catalogue to the keyed archive's class table.
    static void registerArchiveClasses();

    QZProductMgr();
    explicit QZProductMgr(ProductMap products);

    // Stores a new product with copies of the items, replacing one with the same id.
    void addProduct(const QString &productId, const QString &category, const QString &thumbnailUrl,
                    bool isSubscription, int subscriptionPeriod,
                    const QList<std::shared_ptr<QZProductItem>> &productItems);
    // Empties the catalogue and removes its stored value at once.
    void removeAllProducts();
    void removeProduct(const QString &productId);

    // Replaces the whole catalogue with the products of a settings-initialisation reply root
    // (its "products" element) in one swap, then stores it. A reply without "products" changes
    // nothing and answers false. A product id seen twice keeps the later element.
    bool fillFromSettingsReply(const QVariantMap &replyRoot);

    // nullptr when there is no such product.
    ProductPtr getProduct(const QString &productId) const;
    // In the catalogue's order (by product id).
    QStringList productIds() const;
    // The products whose category equals `category` exactly, in the catalogue's order.
    ProductList productsWithCategory(const QString &category) const;
    // The products marked as subscriptions, in the catalogue's order; sort them with
    // QZProduct::sortSubscriptions.
    ProductList subscriptionProducts() const;
    // The whole catalogue as one consistent snapshot.
    std::shared_ptr<const ProductMap> productList() const;

    QString archiveClassName() const override { return kArchiveClassName; }
    void encodeWithCoder(ArchiveCoder &coder) const override;
    static ArchivablePtr fromCoder(const ArchiveCoder &coder);

    // The products of a reply's "products" element, keyed by id (the later of two wins).
    static ProductMap productsFromElement(const QVariantMap &productsElement);

private:
    void swapIn(std::shared_ptr<const ProductMap> products);

    // Serialises changes, so that two writers never build on the same old snapshot.
    std::mutex m_writeMutex;
    // Guards only the snapshot pointer: held for a copy of it, never while reading the map.
    mutable std::mutex m_snapshotMutex;
    std::shared_ptr<const ProductMap> m_products;
};
