#pragma once

#include "platform/ui/tables/TableImageItem.h"

// A row that can be ticked: an image item with an integer check state (0 not ticked, any other
// value ticked; screens use 0 and 1). Writing the state touches no cell: a cell shows it the next
// time it is given the item or its own setState is called. Main thread only.
class CustomPickerTableItem : public TableImageItem
{
public:
    static std::shared_ptr<CustomPickerTableItem> itemWithText(const QString &text, int state)
    {
        auto item = std::make_shared<CustomPickerTableItem>();
        item->setText(text);
        item->setState(state);
        return item;
    }

    int state() const { return m_state; }
    void setState(int state) { m_state = state; }
    bool isTicked() const { return m_state != 0; }

private:
    int m_state = 0;
};
