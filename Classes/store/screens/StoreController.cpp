/*
 * Shows the store's product list as a grouped table. The screen itself only carries the category:
 * createModel() passes it to a StoreDataSource, which chooses and orders the rows. While the
 * screen lives, the product page's URL pattern is mapped, so the addresses in those rows can be
 * opened; the destructor removes it.
 */
#include "StoreController.h"

#include "StoreDataSource.h"

#include "Classes/shell/styles/GlobalStyleSheet.h"
#include "Classes/shell/sync/UserDataInitializer.h"
#include "platform/foundation/Localizer.h"
#include "platform/ui/navigation/Navigator.h"

#include <mutex>

using namespace Qt::StringLiterals;

namespace {

QColor storeBackgroundColor()
{
    // The cast gives null when the global style sheet is missing or of another class; the colour
    // then comes from a temporary GlobalStyleSheet.
    if (auto sheet = std::dynamic_pointer_cast<GlobalStyleSheet>(StyleSheet::globalStyleSheet()))
        return sheet->darkBackgroundColor();
    return GlobalStyleSheet().darkBackgroundColor();
}

} // namespace

StoreController::StoreController(const QString &category, QObject *parent)
    : TableViewController(TableView::Style::Grouped, parent), m_category(category)
{
    setVariableHeightRows(true);
    setTitle(Localizer::localizedString(u"Store"_s));
    URLMap &map = Navigator::sharedInstance().urlMap();
    std::lock_guard lock(map.lock());
    map.fromSharedViewController(this, QString::fromLatin1(StoreDataSource::kProductURLPattern),
                                 u"ProductDetailController"_s);
}

StoreController::~StoreController()
{
    URLMap &map = Navigator::sharedInstance().urlMap();
    std::lock_guard lock(map.lock());
    map.removeURL(this, QString::fromLatin1(StoreDataSource::kProductURLPattern));
}

// StoreDataSource tests the category with isNull(), so an empty but non-null string would count as
// a category that matches no ordinary product. Turning it into a null string here selects the full
// listing.
StoreController *StoreController::initWithCategory(const QString &category, const QVariantMap &)
{
    // An empty category lists everything, as the plain store does.
    return new StoreController(category.isEmpty() ? QString() : category);
}

bool StoreController::persistView(QVariantMap &)
{
    return false;
}

void StoreController::createModel()
{
    // The user data may bring the owned packs up to date.
    UserDataInitializer::userDataInitializer()->addToQueue();
    setDataSource(std::make_shared<StoreDataSource>(m_category));
}

void StoreController::loadView()
{
    TableViewController::loadView();
    tableView()->setBackgroundColor(storeBackgroundColor());
}
