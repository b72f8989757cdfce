/*
 * Keeps a shared Recipient in a table item's userInfo as a typed QVariant and gives it back only
 * when the stored type matches exactly.
 */
#include "RecipientItem.h"

#include "Classes/engine/Recipient.h"

namespace RecipientItem {

std::shared_ptr<TableSubtitleItem> itemWithRecipient(const QString &text, const QString &subtitle,
                                                     const std::shared_ptr<Recipient> &recipient)
{
    auto item = TableSubtitleItem::itemWithText(text, subtitle);
    setRecipient(*item, recipient);
    return item;
}

std::shared_ptr<Recipient> recipientOfObject(const TableItemPtr &object)
{
    if (!object)
        return nullptr;
    const QVariant info = object->userInfo();
    // Compares the exact type, so an item whose userInfo holds something else gives null and no
    // QVariant conversion is tried.
    if (info.metaType() != QMetaType::fromType<std::shared_ptr<Recipient>>())
        return nullptr;
    return info.value<std::shared_ptr<Recipient>>();
}

void setRecipient(TableItem &item, const std::shared_ptr<Recipient> &recipient)
{
    item.setUserInfo(QVariant::fromValue(recipient));
}

} // namespace RecipientItem
