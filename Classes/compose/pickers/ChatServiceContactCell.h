#pragma once

#include "CustomPickerTableCell.h"

// The row of a roster buddy: a check-mark cell whose state is a plain value of its own. Setting
// it neither changes the item nor shows a check mark, so roster rows never look ticked. Main
// thread only.
class ChatServiceContactCell : public CustomPickerTableCell
{
    Q_OBJECT

public:
    explicit ChatServiceContactCell(QWidget *parent = nullptr);

    void setObject(const TableItemPtr &object) override;
    void setState(int state) override { m_state = state; }
    int ownState() const { return m_state; }

private:
    int m_state = 0;
};
