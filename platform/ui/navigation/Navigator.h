#pragma once

#include "URLAction.h"
#include "URLMap.h"
#include "platform/ui/app/ScreenSnapshot.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <mutex>

class NavigationController;
class ViewController;

// Opens screens by URL. The URL map names a registered screen class (ViewControllerRegistry)
// or an operation; the navigator makes the screen, reuses a shared one while it exists, pushes
// it on the visible navigation stack (on its parent's stack when the mapping names a parent) or
// presents it modally in its own navigation controller, all in the application window. The
// first screen opened becomes the root of the window's navigation stack.
//
// It also saves the open screens (their URLs and persistView states) to a file and restores
// them at the next launch.
class Navigator : public QObject
{
    Q_OBJECT

public:
    enum class PersistenceMode { None = 0, Top = 1, All = 2 };

    static Navigator &sharedInstance();
    // Forgets the map, the shared screens and the snapshot, and goes back to the defaults.
    static void resetForTesting();

    URLMap &urlMap() { return m_urlMap; }

    // Opens the URL; answers the screen shown (nullptr for operations, refusals and unmapped
    // URLs, which are logged). From another thread the call is queued to the main thread and
    // answers nullptr.
    ViewController *openURL(const QString &url, const URLAction &action = {});
    // The screen the URL maps to, made when needed but not shown; nullptr when none.
    ViewController *viewControllerForURL(const QString &url, const QVariantMap &query = {});

    ViewController *rootViewController() const;
    // The screen the user sees: the top of the topmost modal stack, else of the root stack.
    ViewController *topViewController() const;
    // The root screen's modal screen (a navigation controller), or nullptr.
    ViewController *modalViewController() const;
    // The navigation stack a plain open pushes onto.
    NavigationController *visibleNavigationController() const;

    // What the Escape key does: presses the top screen's back button, or its left bar button
    // when that is a Cancel (which dismisses a modal screen), as a click on it would. Answers
    // whether there was one to press.
    bool goBack();

    // The top screen as a copy that any thread may read.
    ScreenSnapshot topScreenSnapshot() const;
    // Screens call this when a field of their snapshot changes.
    void refreshTopScreenSnapshot();

    PersistenceMode persistenceMode() const { return m_persistenceMode; }
    void setPersistenceMode(PersistenceMode mode) { m_persistenceMode = mode; }
    // The file of saved screens; by default "NavigatorState.dat" in the data folder.
    QString persistencePath() const;
    void setPersistencePath(const QString &path) { m_persistencePath = path; }
    // Saves the open screens that answer persistView with true (mode All: every screen of
    // every stack, modal ones included; mode Top: the top screen only; None: nothing).
    void persistViewControllers();
    // Re-opens the saved screens and gives each its state; answers whether any was restored.
    bool restoreViewControllers();
    // Forgets the saved screens.
    void resetDefaults();

private:
    Navigator();
    ViewController *openMatch(const QString &url, const URLMap::Match &match,
                              const URLAction &action);
    ViewController *sharedViewController(const QString &url) const;
    ViewController *makeViewController(const QString &url, const URLMap::Match &match,
                                       const QVariantMap &query);
    void present(ViewController *controller, const URLMap::Match &match, const URLAction &action);

    URLMap m_urlMap;
    QHash<QString, QPointer<ViewController>> m_shared;
    PersistenceMode m_persistenceMode = PersistenceMode::None;
    QString m_persistencePath;
    mutable std::mutex m_snapshotMutex;
    ScreenSnapshot m_snapshot;
};
