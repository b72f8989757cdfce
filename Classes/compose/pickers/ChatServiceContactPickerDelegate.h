#pragma once

#include "platform/ui/app/DelegateLifetime.h"
#include "platform/ui/tables/TableItem.h"

#include <QList>

class ChatServiceContactPicker;
class ViewController;

// What a roster tab tells its owner (the tabbed contact picker). Pickers do not retain it.
class ChatServiceContactPickerDelegate : public DelegateLifetime
{
public:
    // One row picked, on the roster tab or on its search results (`picker` is the screen).
    virtual void chatServiceContactPickerDidSelectObject(ViewController *picker,
                                                         const TableItemPtr &object) = 0;
    // The ticked rows when Compose was pressed, in section and row order (maybe none).
    virtual void
    chatServiceMultiContactPickerDidSelectMultiObjects(ChatServiceContactPicker *picker,
                                                       const QList<TableItemPtr> &objects) = 0;
    virtual void chatServiceContactPickerDidCancel(ChatServiceContactPicker *picker) = 0;
};
