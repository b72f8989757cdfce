#pragma once

#include "platform/ui/app/DelegateLifetime.h"

class KolvoController;

// Decides on and performs the closing of a full-screen modal screen, and hears when it appears
// and disappears. The screen does not retain its delegate.
class KolvoControllerDelegate : public DelegateLifetime
{
public:
    // Closes the screen (dismisses it from the modal stack and does the follow-up work).
    virtual void dismissKolvoController(KolvoController *controller) = 0;
    // Whether the screen may close now.
    virtual bool shouldDismissKolvoController(KolvoController *controller) = 0;
    virtual void kolvoControllerDidAppear(KolvoController *controller) { (void)controller; }
    virtual void kolvoControllerDidDisappear(KolvoController *controller) { (void)controller; }
};
