#pragma once

#include "QZProductItem.h"
#include "platform/foundation/Archivable.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

// One content pack the server offers. A product is built on one thread; once the catalogue
// holds it, it is shared as std::shared_ptr<const QZProduct> and never changed again, so any
// thread may read it and a screen's product outlives a refill of the catalogue.
class QZProduct : public Archivable
{
public:
    static const QString kArchiveClassName;

    using ItemList = QList<std::shared_ptr<const QZProductItem>>;

    QZProduct() = default;
    QZProduct(const QString &productId, const QString &category, const QString &thumbnailUrl,
              bool isSubscription, int subscriptionPeriod);
    static std::shared_ptr<QZProduct>
    initWithProductId(const QString &productId, const QString &category,
                      const QString &thumbnailUrl, bool isSubScription, int subscriptionPeriod);

    QString productId() const { return m_productId; }
    void setProductId(const QString &productId) { m_productId = productId; }
    QString category() const { return m_category; }
    void setCategory(const QString &category) { m_category = category; }
    QString thumbnailUrl() const { return m_thumbnailUrl; }
    void setThumbnailUrl(const QString &thumbnailUrl) { m_thumbnailUrl = thumbnailUrl; }
    bool isSubscription() const { return m_isSubscription; }
    void setIsSubscription(bool isSubscription) { m_isSubscription = isSubscription; }
    int subscriptionPeriod() const { return m_subscriptionPeriod; }
    void setSubscriptionPeriod(int period) { m_subscriptionPeriod = period; }

    // The items; empty when the product has no item list (see hasProductItems).
    // The texts the store shows: the title, the description (plain text) and the price as the
    // server words it ("$0.99", "Free"). Empty when the catalogue gave none; the store then shows
    // the product id, no description and no price.
    QString title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }
    QString productDescription() const { return m_productDescription; }
    void setProductDescription(const QString &text) { m_productDescription = text; }
    QString price() const { return m_price; }
    void setPrice(const QString &price) { m_price = price; }
    // The title, or the product id when there is none.
    QString displayTitle() const { return m_title.isEmpty() ? m_productId : m_title; }

    ItemList productItems() const { return m_productItems.value_or(ItemList()); }
    // False for a product read back from an archive without an item list.
    bool hasProductItems() const { return m_productItems.has_value(); }
    // Stores copies of the items: changing the caller's items afterwards changes nothing here.
    void setProductItems(const QList<std::shared_ptr<QZProductItem>> &items);
    void setProductItems(const ItemList &items);

    // A subscription orders by period (as numbers), anything else by product id (plain
    // character order); the other product's kind is not looked at. That is not a consistent
    // order on a mixed list, so sort only lists of subscriptions with it (sortSubscriptions).
    int productCompare(const QZProduct &other) const;
    // Orders a list of subscriptions by period, keeping the given order among equal periods.
    static void sortSubscriptions(QList<std::shared_ptr<const QZProduct>> &subscriptions);

    QString archiveClassName() const override { return kArchiveClassName; }
    void encodeWithCoder(ArchiveCoder &coder) const override;
    static ArchivablePtr fromCoder(const ArchiveCoder &coder);

private:
    QString m_productId;
    QString m_category;
    QString m_thumbnailUrl;
    bool m_isSubscription = false;
    int m_subscriptionPeriod = 0;
    QString m_title;
    QString m_productDescription;
    QString m_price;
    std::optional<ItemList> m_productItems;
};
