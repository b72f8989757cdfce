/*
 * Turns a roster into table sections: the entries are filtered and grouped by proximity text, the
 * groups are sorted, and a button row goes under them. compose() works in the other direction,
 * finding the roster pickers among the source's delegates and having them collect their ticks. The
 * kept button item exists just while at least one user is listed, so a rebuild has to clear or
 * renew it.
 */
#include "ZURUZServiceContactsDataSource.h"

#include "ChatServiceContactPicker.h"
#include "CustomPickerTableCell.h"
#include "CustomPickerTableItem.h"

#include "Classes/shell/analytics/InAppTrackingController.h"
#include "Classes/shell/text/KolvoAdditions.h"
#include "platform/foundation/Localizer.h"
#include "platform/ui/tables/ModelDelegate.h"
#include "platform/ui/tables/TableStyledButtonItem.h"

#include <QHash>

#include <algorithm>

std::shared_ptr<ZURUZServiceContactsDataSource>
ZURUZServiceContactsDataSource::chatServiceContactsDataSourceWithChatService(
    const std::shared_ptr<ChatService> &service)
{
    auto dataSource = std::make_shared<ZURUZServiceContactsDataSource>(service);
    dataSource->reloadRows();
    return dataSource;
}

void ZURUZServiceContactsDataSource::buildRows(const QVariantList &roster)
{
    // Cleared first, so the early return for an empty list leaves no button from the previous
    // build behind.
    m_composeItem.reset();
    QHash<QString, QList<TableItemPtr>> byProximity;
    QStringList groups;
    for (const QVariant &entry : roster) {
        const QVariantMap rosterItem = entry.toMap();
        const QString proximity = rosterItem.value(QStringLiteral("proximity")).toString();
        // This text is both the row's label and what the search is matched against: "Ann" with
        // proximity "0.5" becomes "Ann (0.5)", so a search can hit the distance too.
        const QString text =
            proximity.isEmpty() ? displayName(rosterItem)
                                : QStringLiteral("%1 (%2)").arg(displayName(rosterItem), proximity);
        // Filtering comes before the group is registered; otherwise a group with no listed user
        // would leave an empty section.
        if (!isListable(rosterItem) || !matchesSearch(text))
            continue;
        if (!byProximity.contains(proximity))
            groups.append(proximity);
        byProximity[proximity].append(makeItem(rosterItem, text));
    }
    // Users whose distance is unknown come after every known distance.
    std::stable_sort(groups.begin(), groups.end(), [](const QString &a, const QString &b) {
        // Exactly one side is empty here, so a sorts first just when b is the empty one.
        if (a.isEmpty() != b.isEmpty())
            return b.isEmpty();
        return KolvoAdditions::psuedoNumericCompare(a, b) < 0;
    });
    for (const QString &group : std::as_const(groups)) {
        m_sections.append(QString());
        m_items.append(byProximity.value(group));
    }
    // The sections and items lists must stay the same length, so the title gets an empty row list.
    if (groups.isEmpty()) {
        m_sections.append(titleForEmpty());
        m_items.append(QList<TableItemPtr>());
        return;
    }
    m_composeItem =
        TableStyledButtonItem::itemWithText(Localizer::localizedString(QStringLiteral("Compose")));
    m_sections.append(QString());
    m_items.append(QList<TableItemPtr>{m_composeItem});
}

void ZURUZServiceContactsDataSource::compose()
{
    InAppTrackingController::sharedInstance().trackInAppStatsWithAttribute(
        QStringLiteral("Vicina"), QStringLiteral("Clicked"), QStringLiteral("Compose"));
    // Only roster pickers collect ticks; other screens watching the source are skipped.
    for (ModelDelegate *delegate : delegates()) {
        if (auto *picker = dynamic_cast<ChatServiceContactPicker *>(delegate))
            picker->composeMulti();
    }
}

TableCellClass ZURUZServiceContactsDataSource::cellClassForObject(TableView *tableView,
                                                                  const TableItemPtr &object)
{
    if (dynamic_cast<const CustomPickerTableItem *>(object.get()))
        return TableCellClass::of<CustomPickerTableCell>();
    return SectionedDataSource::cellClassForObject(tableView, object);
}

QStringList ZURUZServiceContactsDataSource::sectionIndexTitlesForTableView(TableView *tableView)
{
    Q_UNUSED(tableView)
    return {};
}

QString ZURUZServiceContactsDataSource::titleForEmpty()
{
    // A search without a hit shows no text, since there may be users nearby who just do not match.
    return hasSearchText() ? QString()
                           : Localizer::localizedString(QStringLiteral("no_contacts_nearby"));
}

QString ZURUZServiceContactsDataSource::subtitleForEmpty()
{
    return hasSearchText()
               ? QString()
               : Localizer::localizedString(QStringLiteral("no_contacts_nearby_subtitle"));
}
