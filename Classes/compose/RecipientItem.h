#pragma once

#include "platform/ui/tables/TableItem.h"
#include "platform/ui/tables/TableSubtitleItem.h"

#include <QString>

#include <memory>

class Recipient;

// The recipients of the "To:" line travel as table items: a subtitle item (name, detail) whose
// userInfo holds the Recipient. Plain values, so that a search thread may build them and hand
// them to the main thread. Any thread.
namespace RecipientItem {

std::shared_ptr<TableSubtitleItem> itemWithRecipient(const QString &text, const QString &subtitle,
                                                     const std::shared_ptr<Recipient> &recipient);
// The recipient an item stands for; null for items of other kinds or without one.
std::shared_ptr<Recipient> recipientOfObject(const TableItemPtr &object);
void setRecipient(TableItem &item, const std::shared_ptr<Recipient> &recipient);

} // namespace RecipientItem
