/*
 * Runs a screen's life: loads its view on first use, moves it through four appearance states,
 * presents and dismisses modal screens and reports the keyboard. An appearance change has two
 * halves, beginAppearance() for the will-callback and endAppearance() for the did-callback, and
 * both are passed on to the child a container shows. Modal links are kept on the outermost
 * container, so a screen nested inside can present or dismiss through it. Presenting and
 * dismissing also call a handler that all screens share.
 */
#include "ViewController.h"

#include "BarButtonItem.h"
#include "NavigationController.h"
#include "NavigationItem.h"
#include "TabBarController.h"
#include "TabBarItem.h"
#include "platform/ui/app/Animation.h"
#include "platform/ui/app/Application.h"
#include "platform/ui/app/ApplicationWindow.h"
#include "platform/ui/app/Keyboard.h"

#include "platform/foundation/MainThread.h"
#include "platform/foundation/NotificationCenter.h"

namespace {

std::function<void()> &hierarchyHandler()
{
    // A local static is built on the first call, so the handler can be set whatever the order of
    // static initialisation.
    static std::function<void()> handler;
    return handler;
}

// The outermost container of a screen: modal presentation always happens from there, so that
// the root screen's modal screen is the one the whole window shows.
ViewController *outermost(ViewController *controller)
{
    // Presenting sets no parent link, so the walk from inside a modal screen ends at that modal
    // screen and not at its host.
    while (controller->parentViewController())
        controller = controller->parentViewController();
    return controller;
}

} // namespace

ViewController::ViewController(QObject *parent) : QObject(parent)
{}

ViewController::~ViewController()
{
    // The notification centre must not keep handlers registered for a destroyed screen.
    NotificationCenter::defaultCenter().removeObserver(this);
    // The view may already be gone with a parent widget; QPointer knows.
    delete m_view.data();
}

QWidget *ViewController::view()
{
    // If a parent widget has deleted the view, the next call loads a new one and viewDidLoad()
    // runs again.
    if (m_view.isNull()) {
        loadView();
        // An override of loadView() that sets no view falls back to the plain one.
        if (m_view.isNull())
            ViewController::loadView();
        // Runs after the view is set, so viewDidLoad() can call view() without loading it a second
        // time.
        viewDidLoad();
    }
    return m_view;
}

void ViewController::loadView()
{
    auto *view = new QWidget;
    view->setAutoFillBackground(true);
    QPalette palette = view->palette();
    palette.setColor(QPalette::Window, Qt::white);
    view->setPalette(palette);
    setView(view);
}

void ViewController::setView(QWidget *view)
{
    // Setting the current view again must stop here, or the delete below would destroy the view
    // being kept.
    if (m_view == view)
        return;
    delete m_view.data();
    m_view = view;
    if (view) {
        const QSize screen = Device::current().screenSize();
        // Only a view without a parent is sized here: on a 320 by 480 screen with a status bar of
        // 20 it becomes 320 by 460.
        if (!view->parentWidget())
            view->resize(screen.width(), screen.height() - ApplicationWindow::statusBarHeight);
    }
}

void ViewController::setTitle(const QString &title)
{
    m_title = title;
    // Creates the navigation item if there is none. The tab bar item is updated only if it exists,
    // because tabBarItem() takes the current title when it makes one.
    navigationItem()->setTitle(title);
    if (m_tabBarItem)
        m_tabBarItem->setTitle(title);
}

NavigationItem *ViewController::navigationItem()
{
    if (!m_navigationItem) {
        // The screen is the item's QObject parent, so the item is deleted with it.
        m_navigationItem = new NavigationItem(this);
        m_navigationItem->setTitle(m_title);
    }
    return m_navigationItem;
}

TabBarItem *ViewController::tabBarItem()
{
    if (!m_tabBarItem) {
        m_tabBarItem = new TabBarItem(m_title, QImage(), 0, this);
    }
    return m_tabBarItem;
}

QList<BarButtonItem *> ViewController::toolbarItems() const
{
    QList<BarButtonItem *> items;
    for (const auto &item : m_toolbarItems) {
        if (item)
            items.append(item);
    }
    return items;
}

void ViewController::setToolbarItems(const QList<BarButtonItem *> &items)
{
    // The items are held by QPointer and not owned; toolbarItems() skips those that have since
    // been deleted.
    m_toolbarItems.clear();
    for (auto *item : items)
        m_toolbarItems.append(item);
    if (auto *navigation = navigationController())
        navigation->refreshBars();
}

NavigationController *ViewController::navigationController() const
{
    // The search starts at the parent, so a navigation controller does not find itself, only one
    // that holds it.
    for (auto *controller = m_parentViewController.data(); controller;
         controller = controller->parentViewController()) {
        if (auto *navigation = qobject_cast<NavigationController *>(controller))
            return navigation;
    }
    return nullptr;
}

TabBarController *ViewController::tabBarController() const
{
    for (auto *controller = m_parentViewController.data(); controller;
         controller = controller->parentViewController()) {
        if (auto *tabs = qobject_cast<TabBarController *>(controller))
            return tabs;
    }
    return nullptr;
}

void ViewController::presentModalViewController(ViewController *controller, bool animated)
{
    Q_ASSERT(MainThread::isMainThread());
    if (!controller || controller == this)
        return;
    ViewController *host = outermost(this);
    // Each host has room for one modal screen. If A shows B and A is asked to present C, the call
    // moves to B, whose place is free, and C ends up on top of B.
    if (host->m_modalViewController) {
        host->m_modalViewController->presentModalViewController(controller, animated);
        return;
    }
    // The host becomes the QObject parent, so a modal screen still shown is deleted with it.
    controller->setParent(host);
    controller->m_presentingViewController = host;
    host->m_modalViewController = controller;

    ApplicationWindow &window = Application::sharedInstance().window();
    QWidget *modalView = controller->view();
    const QRect frame = window.contentRect();
    window.addModalView(modalView);
    // Read before beginAppearance() changes the host's state. The completion needs the same
    // answer, so that the did-callbacks run only if the will-callbacks were sent.
    const bool onScreen = host->isViewVisible();
    if (onScreen) {
        host->beginAppearance(false, animated);
        controller->beginAppearance(true, animated);
    }
    // An animated screen starts one full height lower: a frame at y 20 with height 460 starts at y
    // 480 and slides up.
    modalView->setGeometry(frame.translated(0, animated ? frame.height() : 0));
    modalView->show();
    // Either screen may be deleted before the animation ends, so the completion holds guarded
    // pointers.
    QPointer<ViewController> guardHost(host), guardModal(controller);
    Animation::moveFrame(modalView, frame, animated ? Animation::defaultDuration : 0.0,
                         [guardHost, guardModal, onScreen, animated] {
                             if (!onScreen)
                                 return;
                             if (guardHost)
                                 guardHost->endAppearance(false, animated);
                             if (guardModal)
                                 guardModal->endAppearance(true, animated);
                         });
    hierarchyDidChange();
}

void ViewController::dismissModalViewControllerAnimated(bool animated)
{
    Q_ASSERT(MainThread::isMainThread());
    ViewController *host = outermost(this);
    if (!host->m_modalViewController) {
        // A modal screen dismisses itself through the screen that presented it.
        if (host->m_presentingViewController)
            host->m_presentingViewController->dismissModalViewControllerAnimated(animated);
        return;
    }
    ViewController *modal = host->m_modalViewController;
    // Screens presented on top of the dismissed one go with it, without their own animation.
    if (outermost(modal)->m_modalViewController)
        outermost(modal)->dismissModalViewControllerAnimated(false);

    const bool onScreen = modal->isViewVisible();
    if (onScreen) {
        modal->beginAppearance(false, animated);
        host->beginAppearance(true, animated);
    }
    QWidget *modalView = modal->view();
    // The slide goes down by the view's own height, the reverse of presenting; without animation
    // the target is the current frame.
    const QRect frame = modalView->geometry();
    QPointer<ViewController> guardHost(host), guardModal(modal);
    Animation::moveFrame(modalView, frame.translated(0, animated ? frame.height() : 0),
                         animated ? Animation::defaultDuration : 0.0,
                         [guardHost, guardModal, onScreen, animated] {
                             if (guardModal) {
                                 guardModal->view()->hide();
                                 if (onScreen)
                                     guardModal->endAppearance(false, animated);
                             }
                             if (guardHost) {
                                 if (onScreen)
                                     guardHost->endAppearance(true, animated);
                                 // The link stays until the slide has ended. It is cleared by hand
                                 // because release() only schedules the deletion, and a new
                                 // presentation in between would otherwise land on the outgoing
                                 // screen.
                                 guardHost->m_modalViewController = nullptr;
                             }
                             if (guardModal) {
                                 guardModal->m_presentingViewController = nullptr;
                                 guardModal->release();
                             }
                             // Called after the links are cleared, so the handler sees the
                             // hierarchy without the dismissed screen.
                             hierarchyDidChange();
                         });
}

// By default the screen is kept in the saved state with nothing of its own added.
bool ViewController::persistView(QVariantMap &state)
{
    Q_UNUSED(state)
    return true;
}

void ViewController::restoreView(const QVariantMap &state)
{
    Q_UNUSED(state)
}

bool ViewController::shouldAutorotateToInterfaceOrientation(Orientation orientation)
{
    // A screen that supports other orientations must override this.
    return orientation == Orientation::Portrait;
}

void ViewController::willRotateToInterfaceOrientation(Orientation orientation, double duration)
{
    // Rotation callbacks reach the shown child through these base versions, so an override in a
    // container has to call them to keep the child informed.
    if (auto *child = appearanceChild())
        child->willRotateToInterfaceOrientation(orientation, duration);
}

void ViewController::willAnimateRotationToInterfaceOrientation(Orientation orientation,
                                                               double duration)
{
    if (auto *child = appearanceChild())
        child->willAnimateRotationToInterfaceOrientation(orientation, duration);
}

void ViewController::didRotateFromInterfaceOrientation(Orientation fromOrientation)
{
    if (auto *child = appearanceChild())
        child->didRotateFromInterfaceOrientation(fromOrientation);
}

bool ViewController::motionEnded(Motion motion)
{
    Q_UNUSED(motion)
    return false;
}

void ViewController::setAutoresizesForKeyboard(bool autoresizes)
{
    // Stops a repeated true from registering the keyboard handlers twice.
    if (autoresizes == m_autoresizesForKeyboard)
        return;
    m_autoresizesForKeyboard = autoresizes;
    observeKeyboard(autoresizes);
}

void ViewController::observeKeyboard(bool observe)
{
    auto &center = NotificationCenter::defaultCenter();
    const QStringList names{Keyboard::willShowNotification(), Keyboard::didShowNotification(),
                            Keyboard::willHideNotification(), Keyboard::didHideNotification()};
    if (!observe) {
        for (const QString &name : names)
            center.removeObserver(this, name);
        return;
    }
    // Keyboard notifications are posted on the main thread, where screens live.
    QPointer<ViewController> self(this);
    for (const QString &name : names) {
        center.addObserver(this, name, [self, name](const Notification &notification) {
            // Only a fully appeared screen gets keyboard callbacks; during its own transition in
            // or out they are dropped.
            if (!self || !self->isViewVisible())
                return;
            // A missing key gives an empty rectangle, and a missing "animated" gives false.
            const QRect bounds = notification.userInfo.value(QStringLiteral("bounds")).toRect();
            const bool animated = notification.userInfo.value(QStringLiteral("animated")).toBool();
            if (name == Keyboard::willShowNotification())
                self->keyboardWillAppear(animated, bounds);
            else if (name == Keyboard::didShowNotification())
                self->keyboardDidAppear(animated, bounds);
            else if (name == Keyboard::willHideNotification())
                self->keyboardWillDisappear(animated, bounds);
            else
                self->keyboardDidDisappear(animated, bounds);
        });
    }
}

// This and the three callbacks below do nothing by default, so a subclass overrides just those it
// needs.
void ViewController::keyboardWillAppear(bool animated, const QRect &withBounds)
{
    Q_UNUSED(animated)
    Q_UNUSED(withBounds)
}

void ViewController::keyboardDidAppear(bool animated, const QRect &withBounds)
{
    Q_UNUSED(animated)
    Q_UNUSED(withBounds)
}

void ViewController::keyboardWillDisappear(bool animated, const QRect &withBounds)
{
    Q_UNUSED(animated)
    Q_UNUSED(withBounds)
}

void ViewController::keyboardDidDisappear(bool animated, const QRect &withBounds)
{
    Q_UNUSED(animated)
    Q_UNUSED(withBounds)
}

bool ViewController::isMemberOfClass(const char *className) const
{
    // The comparison is exact. A subclass declared without Q_OBJECT reports the name of its
    // nearest base that has it.
    return qstrcmp(metaObject()->className(), className) == 0;
}

bool ViewController::isKindOfClass(const char *className) const
{
    // Base classes count as well, so every screen answers true for "QObject".
    return inherits(className);
}

void ViewController::beginAppearance(bool appearing, bool animated)
{
    if (appearing) {
        // A repeated request ends here and does not reach the child either. A screen in the middle
        // of disappearing may turn back, and then gets viewWillAppear() without a
        // viewDidDisappear() before it.
        if (m_appearance == Appearance::Appeared || m_appearance == Appearance::Appearing)
            return;
        // Loads the view first, so viewWillAppear() can rely on it.
        view();
        m_appearance = Appearance::Appearing;
        viewWillAppear(animated);
    } else {
        if (m_appearance == Appearance::Disappeared || m_appearance == Appearance::Disappearing)
            return;
        m_appearance = Appearance::Disappearing;
        viewWillDisappear(animated);
    }
    if (auto *child = appearanceChild())
        child->beginAppearance(appearing, animated);
}

void ViewController::endAppearance(bool appearing, bool animated)
{
    if (appearing) {
        // Only the end that matches the latest begin counts. If a screen starts to appear and is
        // then told to disappear, the late end of the first change finds Disappearing here and is
        // ignored.
        if (m_appearance != Appearance::Appearing)
            return;
        m_appearance = Appearance::Appeared;
        viewDidAppear(animated);
    } else {
        if (m_appearance != Appearance::Disappearing)
            return;
        m_appearance = Appearance::Disappeared;
        viewDidDisappear(animated);
    }
    if (auto *child = appearanceChild())
        child->endAppearance(appearing, animated);
}

void ViewController::release()
{
    // Further calls do nothing, so several paths may release the same screen.
    if (m_released)
        return;
    m_released = true;
    // From here on navigationController() and tabBarController() answer nullptr, although the
    // object lives until the event loop deletes it.
    m_parentViewController = nullptr;
    if (m_view)
        m_view->hide();
    deleteLater();
}

void ViewController::setHierarchyChangedHandler(std::function<void()> handler)
{
    // There is one handler for the whole program: a new one replaces the old, and an empty one
    // turns the calls off.
    hierarchyHandler() = std::move(handler);
}

void ViewController::hierarchyDidChange()
{
    if (hierarchyHandler())
        hierarchyHandler()();
}
