/*
 * Builds one chat service's settings title and button rows from its current values, letting a
 * FacebookChatService supply both itself. Nothing is kept between calls, so a changed service
 * shows only when the rows are asked for again.
 */
#include "ChatServiceSettingsRows.h"

#include "Classes/compose/chatservices/FacebookChatService.h"
#include "Classes/engine/ChatService.h"
#include "platform/foundation/Localizer.h"
#include "platform/ui/tables/TableButtonItem.h"

namespace ChatServiceSettingsRows {

QString sectionTitle(const ChatService &service)
{
    if (const auto *social = dynamic_cast<const FacebookChatService *>(&service))
        return social->settingsSectionTitle();
    // A service called "Chat" with the user name "ann" gives "Chat (ann)"; with an empty user name
    // it gives plain "Chat".
    const QString user = service.userName();
    return user.isEmpty() ? service.name()
                          : Localizer::format(QStringLiteral("%@ (%@)"), {service.name(), user});
}

QList<std::shared_ptr<TableItem>> items(const ChatService &service)
{
    if (const auto *social = dynamic_cast<const FacebookChatService *>(&service))
        return social->settingsItems();
    // The rows carry the id inside their URLs rather than a reference to the service, so they do
    // not depend on its lifetime.
    const int id = service.serviceId();
    QList<std::shared_ptr<TableItem>> rows;
    if (service.isReady())
        rows.append(TableButtonItem::itemWithText(
            Localizer::localizedString(QStringLiteral("Disconnect")),
            ChatService::actionUrl(id, ChatService::kDisconnectAction)));
    else
        rows.append(
            TableButtonItem::itemWithText(Localizer::localizedString(QStringLiteral("Connect")),
                                          ChatService::actionUrl(id, ChatService::kConnectAction)));
    rows.append(
        TableButtonItem::itemWithText(Localizer::localizedString(QStringLiteral("Remove")),
                                      ChatService::actionUrl(id, ChatService::kRemoveAction)));
    return rows;
}

} // namespace ChatServiceSettingsRows
