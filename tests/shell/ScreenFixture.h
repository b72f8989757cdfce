#pragma once

#include "ThemeFixture.h"
#include "tests/support/ScreenReset.h"
#include "tests/support/Screenshots.h"

#include "platform/ui/PlatformUi.h"

// Screens over the temporary bundle: an empty window, URL map and screen registry, animations
// off, and the bundle's skin picture ("gradientBackground.png", 7 x 7) beside another one
// ("other.png", 5 x 5).
class ScreenFixture : public ThemeFixture
{
protected:
    void SetUp() override
    {
        ThemeFixture::SetUp();
        Animation::setDurationsDisabled(true);
        resetScreens();
        writePicture(bundlePath() + u"/gradientBackground.png"_s, QSize(7, 7), Qt::red);
        writePicture(bundlePath() + u"/other.png"_s, QSize(5, 5), Qt::blue);
    }

    void TearDown() override
    {
        resetScreens();
        ThemeFixture::TearDown();
    }

    static ApplicationWindow &shownWindow()
    {
        ApplicationWindow &window = Application::sharedInstance().window();
        window.makeKeyAndVisible();
        return window;
    }
};
