#pragma once

#include "DelegateLifetime.h"

class AlertView;

// Told about an alert's buttons. Every operation is optional.
class AlertViewDelegate : public DelegateLifetime
{
public:
    // A button was pressed; the alert closes right after.
    virtual void alertViewClickedButtonAtIndex(AlertView *alertView, int buttonIndex)
    {
        (void)alertView;
        (void)buttonIndex;
    }
    // The alert has closed, by a button press or programmatically.
    virtual void alertViewDidDismissWithButtonIndex(AlertView *alertView, int buttonIndex)
    {
        (void)alertView;
        (void)buttonIndex;
    }
};
