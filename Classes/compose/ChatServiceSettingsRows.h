#pragma once

#include <QList>
#include <QString>

#include <memory>

class ChatService;
class TableItem;

// The settings screens' section for one chat service: its title ("<name>", or "<name> (<user
// name>)" once connected under a user name) and its buttons (Connect or Disconnect by the
// service's state, then Remove), each opening the service's action URL. Built from the
// service's current values each time the screen asks, so it follows the state that the
// service's settings-changed notification announces. The social-network service has its own
// title and rows (FacebookChatService::settingsSectionTitle). Main thread.
namespace ChatServiceSettingsRows {

QString sectionTitle(const ChatService &service);
QList<std::shared_ptr<TableItem>> items(const ChatService &service);

} // namespace ChatServiceSettingsRows
