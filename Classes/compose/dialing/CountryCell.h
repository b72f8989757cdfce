#pragma once

#include "Classes/compose/pickers/CustomPickerTableCell.h"

// The row of one country in the dialing-code picker: a check-mark row that is only ever tapped,
// never ticked, with the standard blue selection. Main thread only.
class CountryCell : public CustomPickerTableCell
{
    Q_OBJECT

public:
    explicit CountryCell(QWidget *parent = nullptr);

    void setObject(const TableItemPtr &object) override;
};
