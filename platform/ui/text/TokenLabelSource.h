#pragma once

#include "platform/ui/tables/TableItem.h"

#include <QString>

class TableView;

// A data source that names its objects for token labels implements this beside its table data
// source operations; a null answer lets the token field fall back to the object's own text.
class TokenLabelSource
{
public:
    virtual ~TokenLabelSource() = default;
    virtual QString labelForObject(TableView *tableView, const TableItemPtr &object) = 0;
};
