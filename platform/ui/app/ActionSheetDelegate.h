#pragma once

#include "DelegateLifetime.h"

class ActionSheet;

// Told about an action sheet's buttons. Every operation is optional.
class ActionSheetDelegate : public DelegateLifetime
{
public:
    virtual void actionSheetClickedButtonAtIndex(ActionSheet *actionSheet, int buttonIndex)
    {
        (void)actionSheet;
        (void)buttonIndex;
    }
    virtual void actionSheetDidDismissWithButtonIndex(ActionSheet *actionSheet, int buttonIndex)
    {
        (void)actionSheet;
        (void)buttonIndex;
    }
};
