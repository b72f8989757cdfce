#pragma once

#include "platform/ui/PlatformUi.h"

#include <QCoreApplication>

// Closes every dialog and forgets the window's screens, the URL map, the screen registry and the
// keyboard, so that each screen test starts with an empty window. For tests that link the UI.
inline void resetScreens()
{
    for (DialogView *dialog : DialogView::visibleDialogs())
        dialog->dismissWithClickedButtonIndex(-1, false);
    Navigator::resetForTesting();
    ViewControllerRegistry::resetForTesting();
    Application::resetForTesting();
    Keyboard::resetForTesting();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
