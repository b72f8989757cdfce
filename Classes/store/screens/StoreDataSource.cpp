/*
 * Turns the product catalogue into table rows with a title, an icon and the address of the
 * product's page. listedProducts() decides which products appear and in what order; loadModel()
 * builds the rows from it and isEmpty() asks it again. Loading is synchronous, since the catalogue
 * is already in memory.
 */
#include "StoreDataSource.h"

#include "Classes/shell/settings/Settings.h"
#include "platform/foundation/Localizer.h"
#include "platform/ui/tables/TableImageItem.h"

#include <QUrl>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QString kLocalNumberCategory = u"localnumber"_s;

bool storeTitleOrder(const QZProductMgr::ProductPtr &left, const QZProductMgr::ProductPtr &right)
{
    // Equal titles fall back to the product id, so the order does not depend on how the catalogue
    // happens to be arranged.
    const int byTitle = QString::localeAwareCompare(left->displayTitle(), right->displayTitle());
    return byTitle != 0 ? byTitle < 0 : left->productId() < right->productId();
}

} // namespace

StoreDataSource::StoreDataSource(const QString &category) : m_category(category)
{}

QString StoreDataSource::iconForCategory(const QString &category)
{
    if (category == u"adfree"_s)
        return u"bundle://adfree-icon.png"_s;
    if (category == u"sound"_s)
        return u"bundle://sound-icon.png"_s;
    if (category == u"theme"_s)
        return u"bundle://theme-icon.png"_s;
    return u"bundle://Icon-Small.png"_s;
}

QString StoreDataSource::productURL(const QString &productId)
{
    // Encoding keeps the id within one path segment: "a/b" becomes "a%2Fb" and cannot be read as
    // two.
    return u"tt://store/product/"_s + QString::fromLatin1(QUrl::toPercentEncoding(productId));
}

QString StoreDataSource::photosURL(const QString &productId)
{
    return u"tt://store/product/photos/"_s +
           QString::fromLatin1(QUrl::toPercentEncoding(productId));
}

QList<QList<QZProductMgr::ProductPtr>>
StoreDataSource::listedProducts(const QZProductMgr &catalogue, const QString &category)
{
    const auto snapshot = catalogue.productList();
    QList<QList<QZProductMgr::ProductPtr>> sections;
    // Only a null category means the full listing: a single section with the subscriptions ahead
    // of everything else.
    if (category.isNull()) {
        QZProductMgr::ProductList subscriptions;
        QZProductMgr::ProductList others;
        for (const auto &product : *snapshot) {
            if (product->category() == kLocalNumberCategory)
                continue;
            (product->isSubscription() ? subscriptions : others).append(product);
        }
        QZProduct::sortSubscriptions(subscriptions);
        // Subscriptions appear in the reverse of the order sortSubscriptions() gives them.
        std::reverse(subscriptions.begin(), subscriptions.end());
        std::stable_sort(others.begin(), others.end(), storeTitleOrder);
        const QZProductMgr::ProductList all = subscriptions + others;
        if (!all.isEmpty())
            sections.append(all);
        return sections;
    }
    QZProductMgr::ProductList first;
    QZProductMgr::ProductList rest;
    // With a category, its products form the first section and the others the second. For "theme",
    // themes B and A and a sound C give [A, B] and [C]. Subscriptions get no special place here.
    for (const auto &product : *snapshot) {
        if (product->category() == kLocalNumberCategory)
            continue;
        (product->category() == category ? first : rest).append(product);
    }
    std::stable_sort(first.begin(), first.end(), storeTitleOrder);
    std::stable_sort(rest.begin(), rest.end(), storeTitleOrder);
    // Empty sections are left out, so an empty result means there is nothing to list, which
    // isEmpty() relies on.
    if (!first.isEmpty())
        sections.append(first);
    if (!rest.isEmpty())
        sections.append(rest);
    return sections;
}

void StoreDataSource::load(bool more)
{
    Q_UNUSED(more)
    Settings::sharedInstance().setProductsStale(false);
    // The flags and rows are set before didFinishLoad(), so whoever it notifies finds the source
    // loaded and filled.
    m_isLoading = false;
    m_isLoaded = true;
    loadModel();
    didFinishLoad();
}

void StoreDataSource::cancel()
{
    // load() finishes before it returns, so there is no work to stop, only the cancel to report.
    didCancelLoad();
}

void StoreDataSource::tableViewDidLoadModel(TableView *tableView)
{
    Q_UNUSED(tableView)
    loadModel();
}

void StoreDataSource::loadModel()
{
    // Rows and titles grow together, one title entry per section, so both lists passed to
    // setItems() have the same length.
    QList<QList<TableItemPtr>> items;
    QStringList titles;
    for (const auto &section : listedProducts(QZProductMgr::sharedInstance(), m_category)) {
        QList<TableItemPtr> rows;
        for (const auto &product : section)
            rows.append(TableImageItem::itemWithText(product->displayTitle(),
                                                     iconForCategory(product->category()),
                                                     productURL(product->productId())));
        items.append(rows);
        // The sections have no titles.
        titles.append(QString());
    }
    setItems(items, titles);
}

bool StoreDataSource::isEmpty()
{
    // Reads the catalogue as it is now, not the rows built by the last loadModel().
    return listedProducts(QZProductMgr::sharedInstance(), m_category).isEmpty();
}

QString StoreDataSource::titleForEmpty()
{
    return Localizer::localizedString(u"No Products Available"_s);
}

QString StoreDataSource::titleForLoading(bool reloading)
{
    Q_UNUSED(reloading)
    return Localizer::localizedString(u"Loading Products..."_s);
}
