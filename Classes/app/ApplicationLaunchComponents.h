#pragma once

#include "LaunchComponents.h"

// The program's own launch components: link detection, location tracking, the settings
// initialisation, the inbox model, the ad manager and the screens of applicationScreenClasses().
//
// Main thread only.
class ApplicationLaunchComponents : public LaunchComponents
{
public:
    // The inbox model (HeaderDataSource).
    void restoreInbox(bool deleteAfterRestore) override;
    void loadInboxFromDb() override;
    int inboxUnfilteredCount() const override;
    void saveInbox() override;

    void createAdManager() override;
    void trackLocation(bool shareMyLocation) override;
    void installLinkDetection() override;
    void queueSettingsInitializer() override;

    // applicationScreenClasses().
    ScreenClasses screenClasses() const override;
    void whenContactUploaderDone(ViewController *screen, std::function<void()> done) override;
    void pushReliabilityProcessMessage(ViewController *screen, const QVariantMap &payload) override;
    void welcomeDidGetAuthToken(ViewController *welcome, const QString &authToken,
                                const QString &publicToken) override;
    bool termsAccepted(ViewController *terms) const override;
};
