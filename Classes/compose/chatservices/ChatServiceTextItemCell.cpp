/*
 * Chooses a row's accessory from the ChatService its item carries, once the base cell has taken
 * the item; an item without a service leaves accessory and selection style as the base call left
 * them.
 */
#include "ChatServiceTextItemCell.h"

#include "ChatServiceDataSource.h"
#include "Classes/engine/ChatService.h"

ChatServiceTextItemCell::ChatServiceTextItemCell(QWidget *parent) : TableTextItemCell(parent)
{}

void ChatServiceTextItemCell::setObject(const TableItemPtr &object)
{
    if (object == this->object())
        return;
    TableTextItemCell::setObject(object);
    if (const auto service = ChatServiceDataSource::chatServiceOfItem(object)) {
        setAccessoryType(service->usesCustomAuthentication() ? AccessoryType::None
                                                             : AccessoryType::DisclosureIndicator);
        setSelectionStyle(SelectionStyle::Blue);
    }
}
