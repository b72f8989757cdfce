#pragma once

#include <QString>

// The online-buddies entry that the inbox and the features launcher share: the buddies list
// needs an outside chat service (any but the built-in texting service, id 0) that is enabled and
// ready; without one the user is told to add a service and taken to the chat-services settings.
//
// Main thread only (it opens screens and shows an alert).
namespace OnlineBuddies {

inline const QString kOnlineBuddiesURL = QStringLiteral("tt://compose/onlinebuddies");
inline const QString kChatServicesURL = QStringLiteral("tt://settings/chat_services");

// Whether the registry holds an enabled, ready service other than the built-in one.
bool hasReadyChatService();
// Opens the buddies list, or shows the alert and opens the chat-services settings at once.
void open();

} // namespace OnlineBuddies
