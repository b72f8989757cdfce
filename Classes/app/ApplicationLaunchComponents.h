#pragma once

#include "LaunchComponents.h"

// The launch components of the program as built today: link detection, location tracking and
// the settings initialisation, the welcome and terms screens are real; the inbox model, the screens named by class and the ad
// manager keep LaunchComponents' "nothing there" until they exist.
//
// Main thread only.
class ApplicationLaunchComponents : public LaunchComponents
{
public:
    void trackLocation(bool shareMyLocation) override;
    void installLinkDetection() override;
    void queueSettingsInitializer() override;

    QString welcomeScreenClass() const override;
    QString termsScreenClass() const override;
    void welcomeDidGetAuthToken(ViewController *welcome, const QString &authToken,
                                const QString &publicToken) override;
    bool termsAccepted(ViewController *terms) const override;
};
