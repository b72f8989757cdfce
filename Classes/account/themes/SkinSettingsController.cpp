/*
 * Builds a table of two titled sections and keeps its check marks in step with the stored skin.
 * Each row carries its skin key and value as user info, and that pair serves both directions:
 * comparing it with the stored skin picks the row's picture, and choosing the row writes it back.
 * The constructor makes the rows once; a choice goes through Settings and then through the same
 * check pass, so the screen holds no selection of its own.
 */
#include "SkinSettingsController.h"

#include "Classes/account/sounds/SoundsSettingsController.h"
#include "Classes/shell/settings/Settings.h"
#include "platform/foundation/Localizer.h"
#include "platform/ui/tables/SectionedDataSource.h"
#include "platform/ui/tables/TableImageItem.h"

using namespace Qt::StringLiterals;

namespace {

// A row of the skin screen: its text's key and the (skin key, value) pair it stands for.
struct SkinChoice
{
    QString text;
    QString key;
    QString value;
};

// The order key, then value matters: the check pass and the selection handler read the pair by
// position. The row starts with the empty mark until updateChecks compares it.
std::shared_ptr<TableImageItem> skinRow(const SkinChoice &choice)
{
    auto row = TableImageItem::itemWithText(Localizer::localizedString(choice.text),
                                            SoundsSettingsController::kNoCheckmarkImage);
    row->setUserInfo(QVariantList{choice.key, choice.value});
    return row;
}

} // namespace

SkinSettingsController::SkinSettingsController() : TableViewController(TableView::Style::Grouped)
{
    setTitle(Localizer::localizedString(u"Skin"_s));
    const QList<TableItemPtr> backgrounds{
        skinRow({u"White"_s, u"background"_s, u"whiteBackground.png"_s}),
        skinRow({u"Blue Swirl"_s, u"background"_s, u"gradientBackground.png"_s}),
    };
    const QList<TableItemPtr> headerColors{
        skinRow({u"White"_s, u"header_color"_s, u"White"_s}),
        skinRow({u"Green"_s, u"header_color"_s, u"Green"_s}),
        skinRow({u"Blue"_s, u"header_color"_s, u"Blue"_s}),
    };
    m_sections = SectionedDataSource::dataSourceWithItems(
        {backgrounds, headerColors}, {Localizer::localizedString(u"Background"_s),
                                      Localizer::localizedString(u"Header Color"_s)});
    setDataSource(m_sections);
    // Has to follow the assignment of m_sections, which updateChecks dereferences without a test.
    updateChecks();
}

void SkinSettingsController::updateChecks()
{
    const QVariantMap skin = Settings::sharedInstance().skin();
    for (const QList<TableItemPtr> &section : m_sections->items()) {
        for (const TableItemPtr &item : section) {
            auto *row = dynamic_cast<TableImageItem *>(item.get());
            const QVariantList pair = item->userInfo().toList();
            if (!row || pair.size() != 2)
                continue;
            // With "background" stored as "whiteBackground.png", the White row is checked and Blue
            // Swirl is not. A value that matches no row leaves that section without a check.
            const bool chosen =
                skin.value(pair.at(0).toString()).toString() == pair.at(1).toString();
            row->setImageURL(chosen ? SoundsSettingsController::kCheckmarkImage
                                    : SoundsSettingsController::kNoCheckmarkImage);
        }
    }
    refresh();
}

void SkinSettingsController::didSelectObject(const TableItemPtr &object,
                                             const IndexPath &atIndexPath)
{
    const QVariantList pair = object->userInfo().toList();
    if (pair.size() == 2) {
        QVariantMap skin = Settings::sharedInstance().skin();
        // Replaces the value under this key and keeps the others, so a new background leaves
        // "header_color" as it was.
        skin.insert(pair.at(0).toString(), pair.at(1));
        Settings::sharedInstance().setSkin(skin);
        updateChecks();
    }
    TableViewController::didSelectObject(object, atIndexPath);
}

bool SkinSettingsController::persistView(QVariantMap &)
{
    return false;
}
