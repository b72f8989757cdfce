#pragma once

// The table screen keeps its search display and bars in QPointers.
#include "platform/ui/tables/SearchBar.h"
#include "platform/ui/tables/SearchDisplayController.h"
#include "platform/ui/tables/TableViewController.h"

#include <QString>

// The store at "tt://store" (every product) and "tt://store/<category>" (that category's products
// first, as the sounds and themes screens open it). A row opens the product's page, whose pattern
// the list maps by class name while it lives.
class StoreController : public TableViewController
{
    Q_OBJECT

public:
    static constexpr const char *kStoreURL = "tt://store";
    static constexpr const char *kStoreCategoryPattern = "tt://store/(initWithCategory:)";

    explicit StoreController(const QString &category = QString(), QObject *parent = nullptr);
    ~StoreController() override;

    static StoreController *initWithCategory(const QString &category, const QVariantMap &query);

    QString category() const { return m_category; }

    bool persistView(QVariantMap &state) override;

protected:
    void createModel() override;
    void loadView() override;

private:
    QString m_category;
};
