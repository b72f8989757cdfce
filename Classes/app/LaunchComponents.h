#pragma once

#include "ScreenClasses.h"

#include <QString>
#include <QVariantMap>

#include <functional>

class ViewController;

// The parts of the launch the application delegate is given: the inbox model, the screens whose
// presence on top changes what it does, the few calls it makes into them and the services that
// start-up creates. The delegate and these parts are both of the application layer, so these are
// calls down, not a way up; ApplicationLaunchComponents makes them real, and the delegate's tests
// pass recording stand-ins. Every member has a default that stands for "nothing there", so the
// launch runs whole without them:
//
// - inbox model: empty; restoring finds no rows, reading the store adds none, saving keeps
//   nothing, and its unfiltered count is 0 (so start-up fetches the whole history);
// - screen classes: none set, so no such screen is ever on top;
// - screen calls (pushed auth token, reliability screen, terms accepted): do nothing, or answer
//   that the terms are accepted;
// - ad manager, location tracking, settings initialisation: nothing is created or queued.
//
// Main thread only.
class LaunchComponents
{
public:
    virtual ~LaunchComponents() = default;

    // Inbox model.
    // Reads the inbox archive and, when `deleteAfterRestore`, removes it.
    virtual void restoreInbox(bool deleteAfterRestore) { (void)deleteAfterRestore; }
    virtual void loadInboxFromDb() {}
    // Threads in the store, whatever the inbox's filter.
    virtual int inboxUnfilteredCount() const { return 0; }
    virtual void saveInbox() {}

    // The welcome, terms, contacts upload, push reliability, thread and compose screens' classes.
    virtual ScreenClasses screenClasses() const { return {}; }

    // Screen calls.
    virtual void welcomeDidGetAuthToken(ViewController *welcome, const QString &authToken,
                                        const QString &publicToken)
    {
        (void)welcome;
        (void)authToken;
        (void)publicToken;
    }
    virtual void pushReliabilityProcessMessage(ViewController *screen, const QVariantMap &payload)
    {
        (void)screen;
        (void)payload;
    }
    // Calls `done` on the main thread once the contacts upload `screen` has done its work (its
    // confirmation was dismissed), as long as the screen lives; by default never.
    virtual void whenContactUploaderDone(ViewController *screen, std::function<void()> done)
    {
        (void)screen;
        (void)done;
    }
    // The terms screen's `accepted` flag.
    virtual bool termsAccepted(ViewController *terms) const
    {
        (void)terms;
        return true;
    }

    // Services created or started by start-up.
    virtual void createAdManager() {}
    virtual void trackLocation(bool shareMyLocation) { (void)shareMyLocation; }
    // Installs link detection into the styled-text parser.
    virtual void installLinkDetection() {}
    virtual void queueSettingsInitializer() {}
};
