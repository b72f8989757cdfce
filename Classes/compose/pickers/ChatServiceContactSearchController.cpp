/*
 * Passes a tapped search result on to the delegate, naming this controller as the picker; without
 * a delegate a tap has no effect. Rows may differ in height.
 */
#include "ChatServiceContactSearchController.h"

ChatServiceContactSearchController::ChatServiceContactSearchController(QObject *parent)
    : TableViewController(TableView::Style::Plain, parent)
{
    setVariableHeightRows(true);
}

void ChatServiceContactSearchController::didSelectObject(const TableItemPtr &object,
                                                         const IndexPath &atIndexPath)
{
    Q_UNUSED(atIndexPath)
    if (ChatServiceContactPickerDelegate *target = m_delegate.get())
        target->chatServiceContactPickerDidSelectObject(this, object);
}
