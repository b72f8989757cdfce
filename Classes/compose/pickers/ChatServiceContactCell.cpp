#include "ChatServiceContactCell.h"

ChatServiceContactCell::ChatServiceContactCell(QWidget *parent) : CustomPickerTableCell(parent)
{}

void ChatServiceContactCell::setObject(const TableItemPtr &object)
{
    CustomPickerTableCell::setObject(object);
    // A roster row is picked, never ticked.
    showCheckState(false);
    setSelectionStyle(SelectionStyle::Blue);
}
