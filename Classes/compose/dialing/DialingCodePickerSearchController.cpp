/*
 * Reports a tapped search result to its delegate, naming itself as the picker; the rows come from
 * whatever data source it is given, and without a delegate a tap does nothing.
 */
#include "DialingCodePickerSearchController.h"

DialingCodePickerSearchController::DialingCodePickerSearchController(QObject *parent)
    : TableViewController(TableView::Style::Plain, parent)
{
    setVariableHeightRows(true);
}

void DialingCodePickerSearchController::didSelectObject(const TableItemPtr &object,
                                                        const IndexPath &atIndexPath)
{
    Q_UNUSED(atIndexPath)
    if (DialingCodeForCountryPickerDelegate *target = m_delegate.get())
        target->dialingCodeForCountryPickerDidSelectObject(this, object);
}
