/*
 * Applies the blue selection style after the base class has taken each new object.
 */
#include "CountryCell.h"

CountryCell::CountryCell(QWidget *parent) : CustomPickerTableCell(parent)
{}

void CountryCell::setObject(const TableItemPtr &object)
{
    CustomPickerTableCell::setObject(object);
    setSelectionStyle(SelectionStyle::Blue);
}
