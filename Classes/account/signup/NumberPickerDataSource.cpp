/*
 * Feeds a one-column wheel from country names copied at construction, so later changes to the
 * caller's list do not reach it. Row numbers follow the order of that list.
 */
#include "NumberPickerDataSource.h"

#include "NumberPickerView.h"

NumberPickerDataSource::NumberPickerDataSource(const QList<Country> &countries)
{
    for (const Country &country : countries)
        m_titles.append(country.countryName());
}

int NumberPickerDataSource::numberOfComponentsInPickerView(PickerView *)
{
    return 1;
}

int NumberPickerDataSource::pickerViewNumberOfRowsInComponent(PickerView *, int)
{
    return int(m_titles.size());
}

QString NumberPickerDataSource::pickerViewTitleForRow(PickerView *, int row, int)
{
    // QList::value gives an empty string for a row out of range, where at() would assert.
    return m_titles.value(row);
}

QWidget *NumberPickerDataSource::pickerViewViewForRow(PickerView *, int row, int)
{
    // Each call makes a new view without a parent and keeps no pointer to it, so its lifetime is
    // up to the caller.
    return new NumberPickerView(m_titles.value(row));
}

int NumberPickerDataSource::pickerViewWidthForComponent(PickerView *, int)
{
    return NumberPickerView::viewWidth();
}

int NumberPickerDataSource::pickerViewRowHeightForComponent(PickerView *, int)
{
    // Width and row height come from the same class as the row views, so the wheel's slots follow
    // their size.
    return NumberPickerView::viewHeight();
}
