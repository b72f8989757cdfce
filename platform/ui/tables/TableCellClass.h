#pragma once

#include "TableItem.h"

#include <QString>

#include <functional>
#include <typeinfo>

class TableViewCell;

// A cell class as a value: its reuse identifier, how to make one, and the row height it needs
// for an item at a table width (the class's static rowHeightForObject).
struct TableCellClass
{
    QString identifier;
    std::function<TableViewCell *()> create;
    std::function<int(const TableItemPtr &, int)> rowHeight;

    bool isValid() const { return bool(create); }

    template <class Cell> static TableCellClass of()
    {
        return {QString::fromLatin1(typeid(Cell).name()), [] { return new Cell(); },
                [](const TableItemPtr &object, int width) {
                    return Cell::rowHeightForObject(object, width);
                }};
    }
};
