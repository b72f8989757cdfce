/*
 * Builds a table of one long text row and a footer-like second section that has a title but no
 * rows. Both texts come from Settings, with a localized default when the about text is empty.
 */
#include "AboutController.h"

#include "Classes/shell/settings/Settings.h"
#include "SettingsDataSource.h"
#include "platform/foundation/Localizer.h"
#include "platform/ui/tables/TableLongTextItem.h"

using namespace Qt::StringLiterals;

const QString AboutController::kBuildNumber = u"6387"_s;

AboutController::AboutController(QObject *parent)
    : TableViewController(TableView::Style::Grouped, parent)
{
    setTitle(
        Localizer::localizedFormat(u"About Client"_s, {Settings::sharedInstance().clientName()}));
    // The about text can be of any length, so its row can't have a fixed height.
    setVariableHeightRows(true);
}

QString AboutController::aboutText()
{
    const QString text = Settings::sharedInstance().getInitializedSettingForKey(u"AboutText"_s);
    return text.isEmpty() ? Localizer::localizedString(u"default_about_text"_s) : text;
}

QString AboutController::versionText()
{
    const Settings &settings = Settings::sharedInstance();
    return Localizer::format(
        u"%@ v%@"_s, {settings.bundleName(),
                      Localizer::format(u"%@ (%@)"_s, {settings.clientVersion(), kBuildNumber})});
}

bool AboutController::persistView(QVariantMap &state)
{
    Q_UNUSED(state)
    return false;
}

void AboutController::createModel()
{
    auto source = SettingsDataSource::dataSourceWithItems(
        {{TableLongTextItem::itemWithText(aboutText())}, {}}, {QString(), versionText()});
    // The version is the title of a section without rows, so that section has to be kept for the
    // version to show.
    source->setKeepsEmptySections(true);
    setDataSource(source);
}
