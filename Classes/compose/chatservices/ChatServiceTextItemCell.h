#pragma once

#include "platform/ui/tables/TableTextItemCell.h"

// A supported service's row: a disclosure indicator when choosing it opens the credentials
// form, none when the service signs in its own way (custom authentication); blue selection.
class ChatServiceTextItemCell : public TableTextItemCell
{
    Q_OBJECT

public:
    explicit ChatServiceTextItemCell(QWidget *parent = nullptr);

    void setObject(const TableItemPtr &object) override;
};
