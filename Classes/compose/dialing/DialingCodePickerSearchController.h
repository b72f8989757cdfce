#pragma once

#include "DialingCodeForCountryPickerDelegate.h"

#include "Classes/compose/pickers/ContactPickerSupport.h"
#include "platform/ui/tables/TableViewController.h"

// The search results of the dialing-code picker, over the picker's own data source: a tapped
// row goes to the delegate (the picker), which reports it to its owner. Main thread only.
class DialingCodePickerSearchController : public TableViewController
{
    Q_OBJECT

public:
    explicit DialingCodePickerSearchController(QObject *parent = nullptr);

    DialingCodeForCountryPickerDelegate *delegate() const { return m_delegate.get(); }
    void setDelegate(DialingCodeForCountryPickerDelegate *delegate) { m_delegate.set(delegate); }

    void didSelectObject(const TableItemPtr &object, const IndexPath &atIndexPath) override;

private:
    WeakDelegate<DialingCodeForCountryPickerDelegate> m_delegate;
};
