/*
 * Turns the server's list of supported services into table rows. When the model has loaded,
 * tableViewDidLoadModel() calls rebuild(), which filters the model's elements against the service
 * registry and gives each remaining one a fresh ChatService; the Add Service screen calls
 * rebuild() again when it reappears. Cells and the screen read that object back with
 * chatServiceOfItem().
 */
#include "ChatServiceDataSource.h"

#include "ChatServiceTextItemCell.h"
#include "Classes/engine/ChatService.h"
#include "Classes/engine/ChatServiceClasses.h"
#include "Classes/engine/ChatServiceManager.h"
#include "GetSupportedServicesModel.h"
#include "platform/foundation/Localizer.h"
#include "platform/ui/tables/TableTextItem.h"

namespace {

// Counts the ellipsis too: a name of 60 QChars stays whole, one of 61 becomes its first 59 and the
// ellipsis.
constexpr int kLongestShownName = 60;

} // namespace

ChatServiceDataSource::ChatServiceDataSource(std::shared_ptr<GetSupportedServicesModel> model)
    : m_supported(std::move(model))
{
    setModel(m_supported);
}

std::shared_ptr<ChatService> ChatServiceDataSource::chatServiceOfItem(const TableItemPtr &item)
{
    // A null item gives null, and so does a userInfo of another type, which value() turns into an
    // empty pointer.
    return item ? item->userInfo().value<std::shared_ptr<ChatService>>() : nullptr;
}

QString ChatServiceDataSource::displayName(const QString &name)
{
    QString shown;
    for (const QChar c : name)
        shown += (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
                     ? QChar(u' ')
                     : c;
    // Control characters became spaces above; this trims the ends and joins runs of white space,
    // so "A\n\nB" is shown as "A B" and a name of control characters alone comes out empty, which
    // rebuild() then skips.
    shown = shown.simplified();
    if (shown.size() > kLongestShownName)
        shown = shown.left(kLongestShownName - 1) + QChar(0x2026);
    return shown;
}

void ChatServiceDataSource::rebuild()
{
    QList<TableItemPtr> rows;
    const ChatServiceManager &manager = ChatServiceManager::sharedInstance();
    for (const QVariantMap &element : m_supported->serviceElements()) {
        if (!ChatServiceClasses::isAcceptableServiceObject(element))
            continue;
        const QString name = displayName(element.value(QStringLiteral("name")).toString());
        if (name.isEmpty())
            continue;
        const auto listed =
            manager.chatServiceByServiceId(element.value(QStringLiteral("id")).toInt());
        // A disabled service is still in the registry but is offered again.
        if (listed && !listed->isDisabled())
            continue;
        auto item = TableTextItem::itemWithText(name);
        // Made without its action URLs: only the service that is added maps them.
        item->setUserInfo(QVariant::fromValue(std::make_shared<ChatService>(element)));
        rows.append(item);
    }
    setItems(rows);
}

void ChatServiceDataSource::tableViewDidLoadModel(TableView *)
{
    rebuild();
}

TableCellClass ChatServiceDataSource::cellClassForObject(TableView *tableView,
                                                         const TableItemPtr &object)
{
    if (std::dynamic_pointer_cast<TableTextItem>(object))
        return TableCellClass::of<ChatServiceTextItemCell>();
    return ListDataSource::cellClassForObject(tableView, object);
}

QString ChatServiceDataSource::titleForLoading(bool)
{
    return Localizer::localizedString(QStringLiteral("Loading..."));
}

QString ChatServiceDataSource::titleForEmpty()
{
    return Localizer::localizedString(QStringLiteral("No more services to add"));
}

QString ChatServiceDataSource::subtitleForEmpty()
{
    return Localizer::localizedString(QStringLiteral("Every service the server offers is added."));
}

QString ChatServiceDataSource::titleForError(const QString &)
{
    return Localizer::localizedString(QStringLiteral("The services could not be loaded"));
}

QString ChatServiceDataSource::subtitleForError(const QString &error)
{
    return error;
}
