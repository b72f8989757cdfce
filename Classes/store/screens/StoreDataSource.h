#pragma once

#include "Classes/store/QZProductMgr.h"
#include "platform/ui/tables/SectionedDataSource.h"

#include <QString>

// The store list's rows, one per product of the catalogue: its title, its category's icon and the
// URL of its product page. Without a category every product is in one block, the subscriptions
// first (longest period first), then the others by title; with a category, the products of that
// category form the first section and all others the second (an empty group has no section).
// Local-number products are never listed. The catalogue is on the device, so a load finishes at
// once.
//
// Main thread.
class StoreDataSource : public SectionedDataSource
{
public:
    static constexpr const char *kProductURLPattern = "tt://store/product/(initWithProductId:)";

    explicit StoreDataSource(const QString &category = QString());

    QString category() const { return m_category; }

    // "bundle://" picture of a category.
    static QString iconForCategory(const QString &category);
    // "tt://store/product/<id>" with the id percent-escaped, so that any id reaches its page.
    static QString productURL(const QString &productId);
    // "tt://store/product/photos/<id>", escaped the same way.
    static QString photosURL(const QString &productId);
    // The rows of the catalogue as the list shows them (sections of products).
    static QList<QList<QZProductMgr::ProductPtr>> listedProducts(const QZProductMgr &catalogue,
                                                                 const QString &category);

    // Model
    bool isLoading() const override { return m_isLoading; }
    bool isLoaded() const override { return m_isLoaded; }
    bool isLoadingMore() const override { return false; }
    bool isOutdated() const override { return false; }
    // Clears the catalogue's "stale" mark and reports the load finished.
    void load(bool more) override;
    void cancel() override;
    void invalidate(bool erase) override { Q_UNUSED(erase) }

    // TableDataSource
    void tableViewDidLoadModel(TableView *tableView) override;
    bool isEmpty() override;
    QString titleForEmpty() override;
    QString titleForLoading(bool reloading) override;

private:
    void loadModel();

    QString m_category;
    bool m_isLoading = false;
    bool m_isLoaded = false;
};
