/*
 * Turns the server's product list into an immutable map, answers look-ups from it and saves it to
 * the user defaults. A reply is parsed into a fresh map, which is swapped in whole and, for the
 * shared catalogue, archived; at the next launch the first call for the shared instance reads it
 * back. Look-ups copy the snapshot pointer and read without a lock. Where locks nest, the order is
 * write lock, class lock, snapshot lock, so code holding the class lock must not start a change
 * that needs the write lock.
 */
#include "QZProductMgr.h"

#include "Classes/shell/network/AppXMLResponse.h"
#include "platform/foundation/ArchiveCoder.h"
#include "platform/foundation/KeyedArchive.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/VariantTree.h"

#include <QDebug>

#include <climits>
#include <utility>

const QString QZProductMgr::kArchiveClassName = QStringLiteral("QZProductMgr");
const QString QZProductMgr::kUserDefaultsKey = QStringLiteral("qzProductMgr");

namespace {

const QString kProductListKey = QStringLiteral("productList");

// The class lock: creating, restoring and saving the shared catalogue. Recursive because saving
// reaches the shared instance, and creating it restores. Never freed, like the instance.
std::recursive_mutex &classMutex()
{
    static auto *mutex = new std::recursive_mutex;
    return *mutex;
}

QZProductMgr *&instanceSlot()
{
    static QZProductMgr *instance = nullptr;
    return instance;
}

// The server's booleans as texts: "true", "YES", "1" and the like are true.
bool textBoolValue(const QString &text)
{
    // Only the first letter or the digits count: "Yes" and "true" pass on their letter, "on"
    // fails, and "0010" is true because the loop skips two zeros and meets the 1. A sign is
    // stepped over, so "-1" is true and "-0" false.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    const QChar first = trimmed.front().toLower();
    if (first == QLatin1Char('t') || first == QLatin1Char('y'))
        return true;
    int index = 0;
    if (trimmed.at(0) == QLatin1Char('+') || trimmed.at(0) == QLatin1Char('-'))
        ++index;
    for (; index < trimmed.size() && trimmed.at(index).isDigit(); ++index) {
        if (trimmed.at(index) != QLatin1Char('0'))
            return true;
    }
    return false;
}

// The leading whole number of a text (after white space and a sign), 0 when there is none;
// numbers beyond int's range are clamped.
int textIntValue(const QString &text)
{
    const QString trimmed = text.trimmed();
    int index = 0;
    bool negative = false;
    if (index < trimmed.size() &&
        (trimmed.at(index) == QLatin1Char('+') || trimmed.at(index) == QLatin1Char('-'))) {
        negative = trimmed.at(index) == QLatin1Char('-');
        ++index;
    }
    // A 64-bit total with an early stop keeps long digit strings from overflowing: "99999999999"
    // stops at 9999999999 and is clamped to 2147483647. The limit is one above INT_MAX because the
    // negative range reaches one further: "-2147483648" becomes exactly INT_MIN. Reading ends at
    // the first non-digit, so "12 months" gives 12.
    qint64 value = 0;
    for (; index < trimmed.size() && trimmed.at(index).isDigit(); ++index) {
        value = value * 10 + trimmed.at(index).digitValue();
        if (value > qint64(INT_MAX) + 1)
            break;
    }
    if (negative)
        value = -value;
    return int(std::clamp<qint64>(value, INT_MIN, INT_MAX));
}

QList<std::shared_ptr<QZProductItem>> mediaItems(const QVariantMap &product,
                                                 const QString &listName, const QString &itemName)
{
    QList<std::shared_ptr<QZProductItem>> items;
    const QVariantMap list = AppXMLResponse::elementForKey(product, listName);
    for (const QVariant &value : safeArrayForKey(list, itemName)) {
        if (value.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap element = value.toMap();
        items.append(QZProductItem::initWithName(
            AppXMLResponse::textForKey(element, QStringLiteral("name")),
            AppXMLResponse::textForKey(element, QStringLiteral("mediaPreviewUrl"))));
    }
    return items;
}

// Only these three exact category texts carry items. Any other, "adfree" included, gets an empty
// list, and the product is still kept.
QList<std::shared_ptr<QZProductItem>> itemsOfProduct(const QVariantMap &product,
                                                     const QString &category)
{
    if (category == QLatin1String("theme"))
        return mediaItems(product, QStringLiteral("themes"), QStringLiteral("theme"));
    if (category == QLatin1String("sound"))
        return mediaItems(product, QStringLiteral("sounds"), QStringLiteral("sound"));
    if (category == QLatin1String("localnumber")) {
        const QString country = AppXMLResponse::textForKey(product, QStringLiteral("country"));
        auto item = LocNumberProductItem::initWithName(country, QString());
        item->setCountryCode(country);
        return {item};
    }
    return {};
}

} // namespace

QZProductMgr &QZProductMgr::sharedInstance()
{
    std::lock_guard lock(classMutex());
    if (!instanceSlot()) {
        const auto restored = restoreProducts();
        instanceSlot() = restored ? new QZProductMgr(*restored->productList()) : new QZProductMgr();
    }
    return *instanceSlot();
}

void QZProductMgr::resetSharedInstanceForTesting()
{
    // Declared before the lock, so it is destroyed after it: the old catalogue is freed with the
    // class lock already released. References from earlier sharedInstance() calls dangle from then
    // on.
    std::unique_ptr<QZProductMgr> old;
    std::lock_guard lock(classMutex());
    old.reset(std::exchange(instanceSlot(), nullptr));
}

void QZProductMgr::registerArchiveClasses()
{
    KeyedArchive::registerClass(kArchiveClassName, &QZProductMgr::fromCoder);
    KeyedArchive::registerClass(QZProduct::kArchiveClassName, &QZProduct::fromCoder);
    KeyedArchive::registerClass(QZProductItem::kArchiveClassName, &QZProductItem::fromCoder);
    KeyedArchive::registerClass(LocNumberProductItem::kArchiveClassName,
                                &LocNumberProductItem::fromCoder);
}

std::shared_ptr<QZProductMgr> QZProductMgr::restoreProducts()
{
    static std::once_flag registered;
    // The class table must be filled before anything is unarchived. This flag is separate from the
    // constructor's, so registration can run twice in one process.
    std::call_once(registered, [] { registerArchiveClasses(); });
    std::lock_guard lock(classMutex());
    const QByteArray data = UserDefaults::standardUserDefaults().dataForKey(kUserDefaultsKey);
    if (data.isEmpty())
        return nullptr;
    auto restored =
        std::dynamic_pointer_cast<QZProductMgr>(KeyedArchive::unarchiveObjectWithData(data));
    if (!restored)
        qWarning() << "The stored product catalogue cannot be read; starting with none";
    return restored;
}

void QZProductMgr::persistProducts()
{
    std::lock_guard lock(classMutex());
    // The snapshot is taken inside the class lock, so the last save always writes the newest
    // catalogue even when two threads save at once.
    QZProductMgr &catalogue = sharedInstance();
    // The shared instance is held by a raw pointer, so a temporary catalogue over the same
    // products is made to give the archiver a shared pointer.
    const QByteArray data = KeyedArchive::archivedDataWithRootObject(
        std::make_shared<QZProductMgr>(*catalogue.productList()));
    if (data.isEmpty()) {
        qWarning() << "The product catalogue could not be archived";
        return;
    }
    UserDefaults::standardUserDefaults().setObject(kUserDefaultsKey, data);
}

QZProductMgr::QZProductMgr() : QZProductMgr(ProductMap())
{}

// The snapshot pointer is set here and replaced only through swapIn with a new map, so it is never
// null and the methods below dereference it unchecked.
QZProductMgr::QZProductMgr(ProductMap products)
    : m_products(std::make_shared<const ProductMap>(std::move(products)))
{
    static std::once_flag registered;
    std::call_once(registered, [] { registerArchiveClasses(); });
}

void QZProductMgr::swapIn(std::shared_ptr<const ProductMap> products)
{
    std::lock_guard lock(m_snapshotMutex);
    m_products = std::move(products);
}

void QZProductMgr::addProduct(const QString &productId, const QString &category,
                              const QString &thumbnailUrl, bool isSubscription,
                              int subscriptionPeriod,
                              const QList<std::shared_ptr<QZProductItem>> &productItems)
{
    auto product = QZProduct::initWithProductId(productId, category, thumbnailUrl, isSubscription,
                                                subscriptionPeriod);
    product->setProductItems(productItems);
    // Copying the map must happen under the write lock: two threads copying the same snapshot
    // would each swap in a map without the other's product. The change stays in memory until
    // persistProducts runs.
    std::lock_guard lock(m_writeMutex);
    auto products = std::make_shared<ProductMap>(*productList());
    products->insert(productId, std::move(product));
    swapIn(std::move(products));
}

void QZProductMgr::removeAllProducts()
{
    std::lock_guard lock(m_writeMutex);
    swapIn(std::make_shared<const ProductMap>());
    // The write lock is still held, so no product can be added between emptying the catalogue and
    // removing its stored value.
    std::lock_guard classLock(classMutex());
    UserDefaults::standardUserDefaults().removeObjectForKey(kUserDefaultsKey);
}

void QZProductMgr::removeProduct(const QString &productId)
{
    std::lock_guard lock(m_writeMutex);
    auto products = std::make_shared<ProductMap>(*productList());
    // An unknown id leaves the current snapshot in place. The stored archive still holds a removed
    // product until the next save.
    if (products->remove(productId) > 0)
        swapIn(std::move(products));
}

QZProductMgr::ProductMap QZProductMgr::productsFromElement(const QVariantMap &productsElement)
{
    ProductMap products;
    for (const QVariant &value : safeArrayForKey(productsElement, QStringLiteral("product"))) {
        if (value.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap element = value.toMap();
        const QString productId = AppXMLResponse::textForKey(element, QStringLiteral("id"));
        // Without an id the product could neither be found nor bought.
        if (productId.isEmpty())
            continue;
        const QString category = AppXMLResponse::textForKey(element, QStringLiteral("category"));
        auto product = QZProduct::initWithProductId(
            productId, category,
            AppXMLResponse::textForKey(element, QStringLiteral("thumbnailUrl")),
            textBoolValue(AppXMLResponse::textForKey(element, QStringLiteral("isSubscription"))),
            textIntValue(
                AppXMLResponse::textForKey(element, QStringLiteral("subscriptionPeriod"))));
        product->setProductItems(itemsOfProduct(element, category));
        // Titles, descriptions and prices are trimmed, so one made of blanks only counts as
        // missing and displayTitle falls back to the id. The id itself is not trimmed.
        product->setTitle(AppXMLResponse::textForKey(element, QStringLiteral("title")).trimmed());
        product->setProductDescription(
            AppXMLResponse::textForKey(element, QStringLiteral("description")).trimmed());
        product->setPrice(AppXMLResponse::textForKey(element, QStringLiteral("price")).trimmed());
        products.insert(productId, std::move(product));
    }
    return products;
}

bool QZProductMgr::fillFromSettingsReply(const QVariantMap &replyRoot)
{
    // A missing element differs from one without usable products: the first keeps the catalogue,
    // the second replaces it with an empty one.
    if (!replyRoot.contains(QStringLiteral("products")))
        return false;
    const QVariantMap element =
        AppXMLResponse::elementForKey(replyRoot, QStringLiteral("products"));
    // Parsed before any lock is taken; the inner block then releases the write lock before the
    // save, so archiving does not hold up addProduct or removeProduct.
    auto products = std::make_shared<const ProductMap>(productsFromElement(element));
    {
        std::lock_guard lock(m_writeMutex);
        swapIn(std::move(products));
    }
    // Only the shared catalogue is the stored one.
    std::lock_guard classLock(classMutex());
    // Compared with the slot rather than with sharedInstance(), which would create and restore the
    // shared catalogue just for this test. The class lock is recursive, so persistProducts can
    // take it again.
    if (this == instanceSlot())
        persistProducts();
    return true;
}

QZProductMgr::ProductPtr QZProductMgr::getProduct(const QString &productId) const
{
    return productList()->value(productId);
}

QStringList QZProductMgr::productIds() const
{
    return productList()->keys();
}

QZProductMgr::ProductList QZProductMgr::productsWithCategory(const QString &category) const
{
    ProductList found;
    // Kept in a local: looping over *productList() directly could let the temporary pointer go,
    // and the map with it, if a refill came in between.
    const auto snapshot = productList();
    for (const auto &product : *snapshot) {
        if (product->category() == category)
            found.append(product);
    }
    return found;
}

QZProductMgr::ProductList QZProductMgr::subscriptionProducts() const
{
    ProductList found;
    const auto snapshot = productList();
    for (const auto &product : *snapshot) {
        if (product->isSubscription())
            found.append(product);
    }
    return found;
}

std::shared_ptr<const QZProductMgr::ProductMap> QZProductMgr::productList() const
{
    std::lock_guard lock(m_snapshotMutex);
    return m_products;
}

void QZProductMgr::encodeWithCoder(ArchiveCoder &coder) const
{
    QVariantMap products;
    const auto snapshot = productList();
    // The map is archived to bytes of its own and stored as one field. The const is cast away only
    // to fit ArchivablePtr; encodeWithCoder is itself const.
    for (const auto &[productId, product] : snapshot->asKeyValueRange())
        products.insert(productId, QVariant::fromValue(
                                       ArchivablePtr(std::const_pointer_cast<QZProduct>(product))));
    coder.encodeData(KeyedArchive::archivedDataWithRootValue(products), kProductListKey);
}

ArchivablePtr QZProductMgr::fromCoder(const ArchiveCoder &coder)
{
    // A product list that cannot be read gives an empty catalogue; entries that are not
    // products are dropped rather than trusted.
    ProductMap products;
    const QVariant root =
        KeyedArchive::unarchiveValueWithData(coder.decodeDataForKey(kProductListKey));
    if (root.typeId() == QMetaType::QVariantMap) {
        const QVariantMap archived = root.toMap();
        // The archived key, not the product's own id, becomes the catalogue key. The two agree for
        // maps built by addProduct and productsFromElement, which insert under the product's id.
        for (const auto &[productId, value] : archived.asKeyValueRange()) {
            auto product = std::dynamic_pointer_cast<QZProduct>(value.value<ArchivablePtr>());
            if (product)
                products.insert(productId, std::move(product));
        }
    }
    return std::make_shared<QZProductMgr>(std::move(products));
}
