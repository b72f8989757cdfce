/*
 * Lists the two legal pages and lends the navigator the URL pattern that opens them. The
 * constructor adds the pattern and the destructor takes it back, both under the map's lock and
 * with this object as the owner.
 */
#include "LegalSettingsController.h"

#include "SettingsDataSource.h"
#include "platform/foundation/Localizer.h"
#include "platform/ui/navigation/Navigator.h"
#include "platform/ui/navigation/URLMap.h"
#include "platform/ui/tables/TableLinkItem.h"

#include <mutex>

using namespace Qt::StringLiterals;

const QString LegalSettingsController::kWebPattern = u"tt://legal/web/(initWithType:)"_s;

LegalSettingsController::LegalSettingsController(QObject *parent)
    : TableViewController(TableView::Style::Grouped, parent)
{
    setTitle(Localizer::localizedString(u"Legal"_s));
    URLMap &map = Navigator::sharedInstance().urlMap();
    std::lock_guard lock(map.lock());
    map.fromSharedViewController(this, kWebPattern, u"LegalWebController"_s);
}

LegalSettingsController::~LegalSettingsController()
{
    URLMap &map = Navigator::sharedInstance().urlMap();
    std::lock_guard lock(map.lock());
    // Owner and pattern must be the same as in the constructor, or this list's hold would stay in
    // the map.
    map.removeURL(this, kWebPattern);
}

bool LegalSettingsController::persistView(QVariantMap &state)
{
    Q_UNUSED(state)
    return false;
}

void LegalSettingsController::createModel()
{
    // The last part of each link reaches LegalWebController::initWithType as its type, so these
    // numbers must agree with pageForType.
    setDataSource(SettingsDataSource::dataSourceWithItems(
        {{TableLinkItem::itemWithText(Localizer::localizedString(u"Terms of Use"_s),
                                      u"tt://legal/web/0"_s),
          TableLinkItem::itemWithText(Localizer::localizedString(u"Privacy"_s),
                                      u"tt://legal/web/1"_s)}},
        {QString()}));
}
