#pragma once

#include "tests/support/ScreenReset.h"
#include "tests/support/Screenshots.h"
#include "tests/support/TempEnvironment.h"

#include "platform/ui/PlatformUi.h"

#include <ostream>

// Readable texts in failure messages.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

// Every screen test starts with an empty window, map and registry and with animations off.
class UiFixture : public TempEnvironment
{
protected:
    void SetUp() override
    {
        TempEnvironment::SetUp();
        Animation::setDurationsDisabled(true);
        resetScreens();
    }

    void TearDown() override
    {
        resetScreens();
        TempEnvironment::TearDown();
    }

    ApplicationWindow &shownWindow()
    {
        ApplicationWindow &window = Application::sharedInstance().window();
        window.makeKeyAndVisible();
        return window;
    }
};
