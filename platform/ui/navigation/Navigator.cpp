/*
 * Opens screens by URL, finds the screen on top, and saves and restores the open screens.
 * openURL() looks the URL up in the map, refuses some outside requests and passes the match to
 * openMatch(), which runs an operation or gets a shared or new screen and hands it to present() to
 * pick its stack or modal level. Screens are handled on the main thread: openURL() and
 * refreshTopScreenSnapshot() post themselves there, and other threads read the copy behind the
 * mutex. URLs must be mapped before restoreViewControllers(), which reopens saved screens through
 * openURL().
 */
#include "Navigator.h"

#include "BarButtonItem.h"
#include "NavigationBar.h"
#include "NavigationController.h"
#include "NavigationItem.h"
#include "NavigatorURL.h"
#include "TabBarController.h"
#include "Toolbar.h"
#include "ViewController.h"
#include "ViewControllerRegistry.h"
#include "platform/ui/app/Application.h"
#include "platform/ui/app/ApplicationWindow.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Localizer.h"
#include "platform/foundation/MainThread.h"

#include <QDataStream>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace {

const QString urlKey = QStringLiteral("url");
const QString stateKey = QStringLiteral("state");
// Stands first in the saved file. A file with another number is ignored, so this has to change
// whenever the layout of the entries does.
constexpr quint32 persistenceFormat = 1;

// Walks down to the screen the user sees: a modal screen goes before the content below it, then a
// stack leads to its top and a tab bar to its selected screen. A stack or tab bar with nothing in
// it is returned itself, so an empty stack can still receive a screen.
ViewController *topOf(ViewController *controller)
{
    while (controller) {
        if (controller->modalViewController()) {
            controller = controller->modalViewController();
        } else if (auto *navigation = qobject_cast<NavigationController *>(controller)) {
            ViewController *top = navigation->topViewController();
            if (!top)
                return navigation;
            controller = top;
        } else if (auto *tabs = qobject_cast<TabBarController *>(controller)) {
            ViewController *selected = tabs->selectedViewController();
            if (!selected)
                return tabs;
            controller = selected;
        } else {
            return controller;
        }
    }
    return nullptr;
}

bool isWebScheme(const QString &url)
{
    const QString scheme = NavigatorURL::parse(url).scheme();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

} // namespace

Navigator &Navigator::sharedInstance()
{
    // Created on first use and never deleted, so it stays usable while other static objects are
    // destroyed at exit.
    static auto *navigator = new Navigator;
    return *navigator;
}

Navigator::Navigator()
{
    // Stacks report here when a transition has ended, which keeps the snapshot in step with pushes
    // and pops that did not come from a URL.
    ViewController::setHierarchyChangedHandler(
        [] { Navigator::sharedInstance().refreshTopScreenSnapshot(); });
}

void Navigator::resetForTesting()
{
    Navigator &navigator = sharedInstance();
    navigator.m_urlMap.removeAll();
    for (const auto &controller : std::as_const(navigator.m_shared)) {
        // Screens made but never shown belong to the navigator.
        if (controller && controller->parent() == &navigator)
            controller->release();
    }
    navigator.m_shared.clear();
    navigator.m_persistenceMode = PersistenceMode::None;
    navigator.m_persistencePath.clear();
    std::lock_guard guard(navigator.m_snapshotMutex);
    navigator.m_snapshot = {};
}

ViewController *Navigator::openURL(const QString &url, const URLAction &action)
{
    // The caller gets nullptr although the screen may still open later on the main thread.
    if (!MainThread::isMainThread()) {
        MainThread::post([url, action] { Navigator::sharedInstance().openURL(url, action); });
        return nullptr;
    }
    const std::optional<URLMap::Match> match = m_urlMap.match(url);
    if (!match) {
        qWarning() << "Navigator: nothing is mapped to" << url;
        return nullptr;
    }
    // These checks come before openMatch(), so a refused URL neither runs an operation nor makes a
    // screen.
    if (action.fromOutside) {
        if (match->isOperation) {
            qWarning() << "Navigator: refused an outside URL mapped to an operation" << url;
            return nullptr;
        }
        // A catch-all also matches URLs that no mapping names. An https URL passes here, while one
        // with a mailto scheme is refused.
        if (match->isCatchAll && !isWebScheme(url)) {
            qWarning()
                << "Navigator: refused an outside URL that is neither a screen nor a web page"
                << url;
            return nullptr;
        }
    }
    ViewController *controller = openMatch(url, *match, action);
    // An animated push may still be running, but its stack already has the new screen on top, so
    // the snapshot can be taken now.
    refreshTopScreenSnapshot();
    return controller;
}

ViewController *Navigator::openMatch(const QString &url, const URLMap::Match &match,
                                     const URLAction &action)
{
    QVariantMap query = NavigatorURL::parse(url).query();
    // The action's values win: a URL with id=1 and an action with id 2 give the screen id 2.
    for (auto it = action.query.cbegin(); it != action.query.cend(); ++it)
        query.insert(it.key(), it.value());

    if (match.isOperation) {
        // An operation bound to an object runs only while that object exists.
        if (match.hasContext && !match.context) {
            qWarning() << "Navigator: the object of" << url << "is gone";
            return nullptr;
        }
        match.operation(query);
        return nullptr;
    }
    // A shared screen that is still usable is shown as it is, and the merged query does not reach
    // it.
    ViewController *controller =
        match.mode == URLMap::Mode::Shared ? sharedViewController(url) : nullptr;
    if (!controller)
        controller = makeViewController(url, match, query);
    if (!controller)
        return nullptr;
    present(controller, match, action);
    return controller;
}

namespace {

// A screen popped off its navigation stack stays with it until the pop's animation ends and is
// released then: it cannot be shown again.
bool isLeavingItsStack(ViewController *controller)
{
    ViewController *child = controller;
    // Climbs to the nearest navigation controller, with `child` as the controller directly below
    // it. After a pop, the child still names the stack as its parent but is missing from its list.
    for (ViewController *parent = child->parentViewController(); parent;
         child = parent, parent = parent->parentViewController()) {
        if (auto *navigation = qobject_cast<NavigationController *>(parent))
            return !navigation->viewControllers().contains(child);
    }
    return false;
}

} // namespace

// A null result makes the callers create a new screen, which then replaces the stale entry in
// m_shared.
ViewController *Navigator::sharedViewController(const QString &url) const
{
    const QPointer<ViewController> controller = m_shared.value(url);
    if (!controller || controller->isReleased() || isLeavingItsStack(controller))
        return nullptr;
    return controller.data();
}

ViewController *Navigator::makeViewController(const QString &url, const URLMap::Match &match,
                                              const QVariantMap &query)
{
    ViewControllerRegistry &registry = ViewControllerRegistry::sharedInstance();
    if (!registry.contains(match.className, match.initializer)) {
        // A mapping that names a screen class nobody registered is a fault of the program, not
        // a page to show empty.
        qCritical().noquote() << "Navigator:" << url << "is mapped to the screen class"
                              << (match.initializer.isEmpty()
                                      ? match.className
                                      : match.className + u' ' + match.initializer)
                              << "that is not registered; nothing opens";
        return nullptr;
    }
    ViewController *controller =
        registry.create(match.className, match.initializer, match.argument, query);
    if (!controller) {
        qWarning() << "Navigator: no screen for" << url;
        return nullptr;
    }
    controller->setNavigatorURL(url);
    // The navigator owns the screen until a navigation stack adopts it; resetForTesting()
    // recognises screens never shown by this parent.
    controller->setParent(this);
    // The key is the whole URL with its query, so two URLs that differ only in the query have
    // separate shared screens.
    if (match.mode == URLMap::Mode::Shared)
        m_shared.insert(url, controller);
    return controller;
}

// Gets a screen without presenting it. Operations give nullptr and do not run, and a shared screen
// already alive is returned with `query` unused.
ViewController *Navigator::viewControllerForURL(const QString &url, const QVariantMap &query)
{
    Q_ASSERT(MainThread::isMainThread());
    const std::optional<URLMap::Match> match = m_urlMap.match(url);
    if (!match || match->isOperation)
        return nullptr;
    if (match->mode == URLMap::Mode::Shared) {
        if (ViewController *controller = sharedViewController(url))
            return controller;
    }
    QVariantMap merged = NavigatorURL::parse(url).query();
    for (auto it = query.cbegin(); it != query.cend(); ++it)
        merged.insert(it.key(), it.value());
    return makeViewController(url, *match, merged);
}

void Navigator::present(ViewController *controller, const URLMap::Match &match,
                        const URLAction &action)
{
    ApplicationWindow &window = Application::sharedInstance().window();
    if (match.mode == URLMap::Mode::Modal) {
        // A modal screen needs a controller to present it, so an empty stack becomes the root when
        // there is none.
        if (!window.rootViewController())
            window.setRootViewController(new NavigationController);
        // The modal screen gets a stack of its own, so later pushes from it land there and not in
        // the stack it covers.
        auto *navigation = new NavigationController(controller);
        window.rootViewController()->presentModalViewController(navigation, action.animated);
        return;
    }
    // A shared screen that is already in a stack comes back to the top of its stack.
    if (NavigationController *holder = controller->navigationController()) {
        holder->popToViewController(controller, action.animated);
        return;
    }
    NavigationController *target = nullptr;
    // Opens the parent first, without animation, so the new screen lands above it in the parent's
    // stack. The comparison keeps a screen that names itself as parent from opening itself
    // endlessly.
    if (!match.parentURL.isEmpty() && match.parentURL != controller->navigatorURL()) {
        URLAction parentAction;
        parentAction.animated = false;
        parentAction.query = {};
        if (ViewController *parent = openURL(match.parentURL, parentAction))
            target = parent->navigationController();
    }
    // No parent is mapped, or it gave no screen in a stack.
    if (!target)
        target = visibleNavigationController();
    if (!target) {
        window.setRootViewController(new NavigationController(controller));
        return;
    }
    target->pushViewController(controller, action.animated);
}

ViewController *Navigator::rootViewController() const
{
    return Application::sharedInstance().window().rootViewController();
}

ViewController *Navigator::topViewController() const
{
    return topOf(rootViewController());
}

// Does what the user could do in the visible bar: presses the back button, or else an enabled
// Cancel item on the left. It answers false when neither is there, so the caller can handle the
// key or gesture itself.
bool Navigator::goBack()
{
    ViewController *top = topViewController();
    NavigationController *navigation = top ? top->navigationController() : nullptr;
    if (!navigation || !navigation->isViewLoaded() || navigation->isNavigationBarHidden())
        return false;
    NavigationBar *bar = navigation->navigationBar();
    // The bar has to be showing the top screen's item, or the press would act for another screen.
    if (!bar || bar->item() != top->navigationItem())
        return false;
    if (QToolButton *back = bar->backButton(); back && back->isVisible() && back->isEnabled()) {
        back->click();
        return true;
    }
    // Accepts the system Cancel item and also text items whose title is the localized word.
    const auto cancels = [](const BarButtonItem *item) {
        return item && item->isEnabled() &&
               (item->system() == BarButtonItem::SystemItem::Cancel ||
                (!item->title().isEmpty() &&
                 item->title() == Localizer::localizedString(QStringLiteral("Cancel"))));
    };
    BarButtonItem *left = top->navigationItem()->leftBarButtonItem();
    if (!left)
        return false;
    // A screen may show its Cancel inside a bar of buttons of its own.
    BarButtonItem *cancel = cancels(left) ? left : nullptr;
    if (auto *buttons = qobject_cast<Toolbar *>(left->customView()); buttons && !cancel) {
        for (BarButtonItem *item : buttons->items()) {
            if (cancels(item)) {
                cancel = item;
                break;
            }
        }
    }
    if (!cancel)
        return false;
    cancel->trigger();
    return true;
}

ViewController *Navigator::modalViewController() const
{
    ViewController *root = rootViewController();
    return root ? root->modalViewController() : nullptr;
}

NavigationController *Navigator::visibleNavigationController() const
{
    ViewController *top = topViewController();
    if (!top)
        return nullptr;
    // topOf() returns a navigation controller itself only when its stack is empty.
    if (auto *navigation = qobject_cast<NavigationController *>(top))
        return navigation;
    return top->navigationController();
}

// Returns a copy made under the lock, so any thread may call it and keep the result.
ScreenSnapshot Navigator::topScreenSnapshot() const
{
    std::lock_guard guard(m_snapshotMutex);
    return m_snapshot;
}

void Navigator::refreshTopScreenSnapshot()
{
    if (!MainThread::isMainThread()) {
        MainThread::post([] { Navigator::sharedInstance().refreshTopScreenSnapshot(); });
        return;
    }
    // Filled before the mutex is taken, so readers do not wait while the screen collects its
    // fields.
    ScreenSnapshot snapshot;
    if (ViewController *top = topViewController()) {
        // Goes from the screen's own class up to QObject, so the first entry is the class name and
        // the rest allow a check against a base class.
        for (const QMetaObject *meta = top->metaObject(); meta; meta = meta->superClass())
            snapshot.classChain.append(QString::fromLatin1(meta->className()));
        snapshot.className = snapshot.classChain.value(0);
        snapshot.url = top->navigatorURL();
        snapshot.fields = top->snapshotFields();
    }
    std::lock_guard guard(m_snapshotMutex);
    m_snapshot = snapshot;
}

QString Navigator::persistencePath() const
{
    if (!m_persistencePath.isEmpty())
        return m_persistencePath;
    return QDir(Bundle::dataDirectory()).filePath(QStringLiteral("NavigatorState.dat"));
}

void Navigator::persistViewControllers()
{
    Q_ASSERT(MainThread::isMainThread());
    // Stays empty when persistence is off, which leads to the removal of the saved file below.
    QList<ViewController *> screens;
    if (m_persistenceMode == PersistenceMode::Top) {
        if (ViewController *top = topViewController())
            screens.append(top);
    } else if (m_persistenceMode == PersistenceMode::All) {
        // The root stack from the bottom, then each modal stack above it.
        for (ViewController *level = rootViewController(); level;
             level = level->modalViewController()) {
            if (auto *navigation = qobject_cast<NavigationController *>(level))
                screens.append(navigation->viewControllers());
            else
                screens.append(level);
        }
    }
    QVariantList entries;
    for (ViewController *screen : std::as_const(screens)) {
        // A screen without a URL could not be opened again, and one whose persistView() answers
        // false is left out.
        if (screen->navigatorURL().isEmpty())
            continue;
        QVariantMap state;
        if (!screen->persistView(state))
            continue;
        entries.append(QVariantMap{{urlKey, screen->navigatorURL()}, {stateKey, state}});
    }
    // An older file must not remain, or the next start would bring back screens that are no longer
    // open.
    if (entries.isEmpty()) {
        resetDefaults();
        return;
    }
    QDir().mkpath(QFileInfo(persistencePath()).absolutePath());
    // QSaveFile writes to a temporary file and replaces the real one only in commit(), so a
    // failure on the way leaves the previous state intact.
    QSaveFile file(persistencePath());
    // The saved screens hold what the user was typing: readable by the user only.
    if (!file.open(QIODevice::WriteOnly) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        qWarning() << "Navigator: cannot save the screens to" << persistencePath();
        return;
    }
    QDataStream stream(&file);
    stream << persistenceFormat << entries;
    if (!file.commit())
        qWarning() << "Navigator: cannot save the screens to" << persistencePath();
}

bool Navigator::restoreViewControllers()
{
    Q_ASSERT(MainThread::isMainThread());
    QFile file(persistencePath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QDataStream stream(&file);
    quint32 format = 0;
    QVariantList entries;
    stream >> format >> entries;
    // A short or damaged file and one of another format both count as no saved state.
    if (stream.status() != QDataStream::Ok || format != persistenceFormat) {
        qWarning() << "Navigator: ignored an unreadable saved state" << persistencePath();
        return false;
    }
    bool restored = false;
    // Entries were saved from the bottom up, so opening them in this order puts each screen above
    // the earlier ones. URLs that no longer open a screen are skipped.
    for (const QVariant &entry : std::as_const(entries)) {
        const QVariantMap map = entry.toMap();
        URLAction action;
        action.animated = false;
        ViewController *screen = openURL(map.value(urlKey).toString(), action);
        if (!screen)
            continue;
        // The screen is already presented when its state is put back, so the snapshot is taken
        // again after the loop to include the restored fields.
        screen->restoreView(map.value(stateKey).toMap());
        restored = true;
    }
    refreshTopScreenSnapshot();
    return restored;
}

// A file that does not exist is no error here; the result of the removal is ignored.
void Navigator::resetDefaults()
{
    QFile::remove(persistencePath());
}
