#pragma once

#include "Classes/conversations/MessageLinkParser.h"
#include "Classes/shell/styles/GlobalStyleSheet.h"
#include "platform/foundation/Device.h"
#include "platform/ui/PlatformUi.h"
#include "tests/support/ScreenReset.h"

#include <QCoreApplication>

#include <functional>

// Screens as the application shows them on a phone, without animations.
inline void prepareScreens()
{
    Animation::setDurationsDisabled(true);
    Device::current().setFacts(Device::phoneFacts());
    GlobalStyleSheet::install();
    MessageLinkParser::install();
}

// Puts `screen` at the root of the window and renders its first frame, once `ready` (when given)
// holds; false when nothing could be drawn.
inline bool paintFirstFrame(ViewController *screen, const std::function<bool()> &ready = {})
{
    ApplicationWindow &window = Application::sharedInstance().window();
    window.makeKeyAndVisible();
    window.setRootViewController(new NavigationController(screen));
    while (!screen->isViewVisible() || (ready && !ready()))
        QCoreApplication::processEvents();
    return !window.grab().toImage().isNull();
}
