#pragma once

#include "platform/ui/tables/TableItem.h"

#include <QString>
#include <QVariant>

#include <memory>

class ChatService;
class Recipient;

// Small rules the contact pickers share. Main thread only, except the pure text functions.
namespace ContactPicker {

// The address book's tab tag (chat-service tabs carry their service id).
constexpr int kAddressBookTag = 9999;

// The bundle picture of a chat service's tab: "<name>-tabbar-icon.png" of the lower-cased name
// when that is plain [a-z0-9_-], otherwise the default icon, so that a server's service name
// never becomes an arbitrary resource path.
QString tabIconNameForServiceName(const QString &serviceName);
QString defaultTabIconName();

} // namespace ContactPicker
