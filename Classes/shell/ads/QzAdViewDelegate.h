#pragma once

#include "platform/ui/app/DelegateLifetime.h"

class ViewController;

// The screen that carries a banner slot (the inbox, a thread, the features launcher). The banner
// views tell it what their banner does; the ad manager also counts a screen of this kind on top
// as a slot in view.
class QzAdViewDelegate : public DelegateLifetime
{
public:
    // The network delivered a banner.
    virtual void adDidLoad() {}
    // The network failed to deliver one.
    virtual void adFailedToLoad() {}
    // The banner's landing page opens.
    virtual void adActionStart() {}
    // That page closed.
    virtual void adActionFinished() {}
    // The network hands over its landing-page screen to show (modally).
    virtual void displayController(ViewController *controller) { (void)controller; }
    // The network asks to close that screen.
    virtual void dismissController(ViewController *controller) { (void)controller; }
    // The screen a landing page is presented from (the host itself).
    virtual ViewController *adPresentingViewController() { return nullptr; }
};
