#pragma once

#include "platform/ui/app/DelegateLifetime.h"
#include "platform/ui/tables/TableItem.h"

class ViewController;

// What the dialing-code picker tells its owner, which closes it: the picker never dismisses
// itself. `picker` is the screen the row was tapped on (the picker, or its search results when
// the picker itself listens). Pickers do not retain their delegate.
class DialingCodeForCountryPickerDelegate : public DelegateLifetime
{
public:
    // The row tapped; its userInfo is the manual-entry recipient "+<dialing code>".
    virtual void dialingCodeForCountryPickerDidSelectObject(ViewController *picker,
                                                            const TableItemPtr &object) = 0;
    virtual void dialingCodeForCountryPickerDidCancel(ViewController *picker) = 0;
};
