/*
 * Holds a store product's data, orders products, and turns them into keyed archives and back.
 * Items given to a product are copied on the way in, while items read from an archive are kept as
 * decoded. Encoding and decoding share one set of keys, and the item list travels as a separate
 * archive nested inside the product's own. A product with no item list stays distinct from one
 * whose list is empty, both in memory and when stored.
 */
#include "QZProduct.h"

#include "platform/foundation/ArchiveCoder.h"
#include "platform/foundation/KeyedArchive.h"

#include <algorithm>
#include <climits>

const QString QZProduct::kArchiveClassName = QStringLiteral("QZProduct");

namespace {

// These strings are the stored format: encodeWithCoder writes under them and fromCoder reads them
// back, so changing one cuts off the values already saved under the old text.
const QString kProductIdKey = QStringLiteral("productId");
const QString kCategoryKey = QStringLiteral("category");
const QString kThumbnailUrlKey = QStringLiteral("thumbnailUrl");
const QString kIsSubscriptionKey = QStringLiteral("isSubscription");
const QString kSubscriptionPeriodKey = QStringLiteral("subscriptionPeriod");
const QString kProductItemsKey = QStringLiteral("productItems");
const QString kTitleKey = QStringLiteral("title");
const QString kDescriptionKey = QStringLiteral("productDescription");
const QString kPriceKey = QStringLiteral("price");

} // namespace

QZProduct::QZProduct(const QString &productId, const QString &category, const QString &thumbnailUrl,
                     bool isSubscription, int subscriptionPeriod)
    : m_productId(productId), m_category(category), m_thumbnailUrl(thumbnailUrl),
      m_isSubscription(isSubscription), m_subscriptionPeriod(subscriptionPeriod)
{}

std::shared_ptr<QZProduct> QZProduct::initWithProductId(const QString &productId,
                                                        const QString &category,
                                                        const QString &thumbnailUrl,
                                                        bool isSubScription, int subscriptionPeriod)
{
    return std::make_shared<QZProduct>(productId, category, thumbnailUrl, isSubScription,
                                       subscriptionPeriod);
}

void QZProduct::setProductItems(const QList<std::shared_ptr<QZProductItem>> &items)
{
    setProductItems(ItemList(items.cbegin(), items.cend()));
}

void QZProduct::setProductItems(const ItemList &items)
{
    // Null entries are dropped, so a list of three with one null is stored as two copies. Even an
    // empty input sets the list, which then counts as present when the product is encoded.
    ItemList copies;
    copies.reserve(items.size());
    for (const auto &item : items) {
        if (item)
            copies.append(item->copy());
    }
    m_productItems = std::move(copies);
}

int QZProduct::productCompare(const QZProduct &other) const
{
    // Only this product's flag picks the rule, so comparing a subscription with a non-subscription
    // can give unrelated answers when the sides are swapped. Subtracting the two tests gives -1, 0
    // or 1 without the overflow a difference of periods could cause: 12 against 1 gives 1 - 0 = 1.
    if (m_isSubscription)
        return (m_subscriptionPeriod > other.m_subscriptionPeriod) -
               (m_subscriptionPeriod < other.m_subscriptionPeriod);
    return QString::compare(m_productId, other.m_productId, Qt::CaseSensitive);
}

void QZProduct::sortSubscriptions(QList<std::shared_ptr<const QZProduct>> &subscriptions)
{
    // Products with equal periods keep their relative order. Entries must not be null, since the
    // comparison dereferences both sides.
    std::stable_sort(subscriptions.begin(), subscriptions.end(),
                     [](const auto &left, const auto &right) {
                         return left->subscriptionPeriod() < right->subscriptionPeriod();
                     });
}

void QZProduct::encodeWithCoder(ArchiveCoder &coder) const
{
    coder.encodeString(m_productId, kProductIdKey);
    coder.encodeString(m_category, kCategoryKey);
    coder.encodeString(m_thumbnailUrl, kThumbnailUrlKey);
    coder.encodeBool(m_isSubscription, kIsSubscriptionKey);
    coder.encodeInt64(m_subscriptionPeriod, kSubscriptionPeriodKey);
    // The store's texts only when there are any, so a catalogue without them is stored as before.
    if (!m_title.isEmpty())
        coder.encodeString(m_title, kTitleKey);
    if (!m_productDescription.isEmpty())
        coder.encodeString(m_productDescription, kDescriptionKey);
    if (!m_price.isEmpty())
        coder.encodeString(m_price, kPriceKey);
    // An unset list writes no key at all, while an empty one writes an archive of zero items;
    // fromCoder tells them apart by the key's presence.
    if (m_productItems) {
        QVariantList items;
        for (const auto &item : *m_productItems)
            // Only read while encoding.
            items.append(
                QVariant::fromValue(ArchivablePtr(std::const_pointer_cast<QZProductItem>(item))));
        coder.encodeData(KeyedArchive::archivedDataWithRootValue(items), kProductItemsKey);
    }
}

ArchivablePtr QZProduct::fromCoder(const ArchiveCoder &coder)
{
    const qint64 period = coder.decodeInt64ForKey(kSubscriptionPeriodKey);
    // The period is stored as 64 bits but held as an int, so it is clamped before narrowing:
    // 3000000000 becomes INT_MAX, 2147483647, instead of wrapping to a negative number.
    auto product = std::make_shared<QZProduct>(
        coder.decodeStringForKey(kProductIdKey), coder.decodeStringForKey(kCategoryKey),
        coder.decodeStringForKey(kThumbnailUrlKey), coder.decodeBoolForKey(kIsSubscriptionKey),
        int(std::clamp<qint64>(period, INT_MIN, INT_MAX)));
    product->m_title = coder.decodeStringForKey(kTitleKey);
    product->m_productDescription = coder.decodeStringForKey(kDescriptionKey);
    product->m_price = coder.decodeStringForKey(kPriceKey);
    if (coder.containsValueForKey(kProductItemsKey)) {
        // Items that cannot be read leave an empty list; anything in it that is not an item is
        // dropped rather than trusted.
        ItemList items;
        const QVariant root =
            KeyedArchive::unarchiveValueWithData(coder.decodeDataForKey(kProductItemsKey));
        if (root.typeId() == QMetaType::QVariantList) {
            for (const QVariant &value : root.toList()) {
                auto item = std::dynamic_pointer_cast<QZProductItem>(value.value<ArchivablePtr>());
                if (item)
                    items.append(std::move(item));
            }
        }
        product->m_productItems = std::move(items);
    }
    return product;
}
