#pragma once

#include "platform/ui/app/DelegateLifetime.h"

#include <QString>

class AppActionSheetController;

// Told which button closed an action sheet controller's sheet. Not retained by the controller.
class AppActionSheetControllerDelegate : public DelegateLifetime
{
public:
    // `URL` is the button's URL (empty for none); answer true to have it opened.
    virtual bool
    actionSheetControllerDidDismissWithButtonIndex(AppActionSheetController *controller,
                                                   int buttonIndex, const QString &URL)
    {
        (void)controller;
        (void)buttonIndex;
        return !URL.isEmpty();
    }
};
