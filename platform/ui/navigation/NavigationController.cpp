/*
 * Keeps a stack of screens and shows the last one between a navigation bar and a toolbar. Pushes
 * and pops first change m_stack and then call transition(), which swaps the views, sends the
 * appearance calls, refreshes the bars and, in the completion of the animation, hides the old
 * screen and releases the popped ones. Until the view is loaded only the stack and the hidden
 * flags change, and loadView() then builds the bars and attaches whichever screen is on top. Stack
 * entries are guarded pointers, so the code reads them through viewControllers() and
 * topViewController(), which skip destroyed screens.
 */
#include "NavigationController.h"

#include <QApplication>

#include "LayoutView.h"

#include "BarButtonItem.h"
#include "NavigationBar.h"
#include "NavigationItem.h"
#include "Toolbar.h"
#include "platform/ui/app/Animation.h"

#include "platform/foundation/MainThread.h"

NavigationController::NavigationController(ViewController *rootViewController, QObject *parent)
    : ViewController(parent)
{
    if (rootViewController) {
        adopt(rootViewController);
        m_stack.append(rootViewController);
    }
}

QList<ViewController *> NavigationController::viewControllers() const
{
    // Positions in this list can differ from those in m_stack when a screen was destroyed
    // elsewhere; callers use positions in this list only.
    QList<ViewController *> controllers;
    for (const auto &controller : m_stack) {
        if (controller)
            controllers.append(controller);
    }
    return controllers;
}

ViewController *NavigationController::topViewController() const
{
    for (auto it = m_stack.crbegin(); it != m_stack.crend(); ++it) {
        if (*it)
            return *it;
    }
    return nullptr;
}

ViewController *NavigationController::visibleViewController() const
{
    ViewController *visible = topViewController();
    if (modalViewController()) {
        visible = modalViewController();
        // Follows modal screens from one navigation controller to the next and ends at the top
        // screen of the last one. A modal screen that is not a navigation controller is itself the
        // answer.
        while (auto *navigation = qobject_cast<NavigationController *>(visible)) {
            if (navigation->modalViewController())
                visible = navigation->modalViewController();
            else
                return navigation->topViewController();
        }
    }
    return visible;
}

NavigationBar *NavigationController::navigationBar()
{
    // The bar is made in loadView(), so the view has to be asked for before the pointer is read.
    view();
    return m_navigationBar;
}

Toolbar *NavigationController::toolbar()
{
    view();
    return m_toolbar;
}

void NavigationController::loadView()
{
    // The container can still be resized after the controller is gone, so the callback holds a
    // guarded pointer.
    auto *container = new LayoutView([controller = QPointer(this)] {
        if (controller)
            controller->layoutViews();
    });
    container->setAutoFillBackground(true);
    m_content = new QWidget(container);
    m_navigationBar = new NavigationBar(container);
    m_toolbar = new Toolbar(container);
    m_toolbar->setVisible(!m_toolbarHidden);
    m_navigationBar->setVisible(!m_navigationBarHidden);
    connect(m_navigationBar, &NavigationBar::backPressed, this,
            [this] { popViewControllerAnimated(true); });
    // This comes before refreshBars() and layoutViews(), which do nothing until isViewLoaded()
    // holds.
    setView(container);
    // Screens pushed before the view was loaded went through no visual transition; the top one is
    // attached here.
    if (ViewController *top = topViewController()) {
        QWidget *topView = top->view();
        topView->setParent(m_content);
        topView->show();
    }
    refreshBars();
    layoutViews();
}

QRect NavigationController::contentFrame() const
{
    if (!m_content)
        return {};
    // Screen views are children of m_content, so their frame starts at (0, 0) and not below the
    // bar.
    return QRect(QPoint(0, 0), m_content->size());
}

// Hidden bars take no room. In a container of 320 by 480 with only the navigation bar shown, the
// content gets y = 44 and a height of 436.
void NavigationController::layoutViews()
{
    if (!isViewLoaded() || !m_content)
        return;
    QWidget *container = view();
    int top = 0;
    int bottom = container->height();
    if (!m_navigationBarHidden) {
        m_navigationBar->setGeometry(0, 0, container->width(), NavigationBar::barHeight);
        top = NavigationBar::barHeight;
    }
    if (!m_toolbarHidden) {
        bottom -= Toolbar::barHeight;
        m_toolbar->setGeometry(0, bottom, container->width(), Toolbar::barHeight);
    }
    // The content has to be sized before the screen, because contentFrame() reads its size.
    m_content->setGeometry(0, top, container->width(), bottom - top);
    if (ViewController *controller = topViewController())
        controller->view()->setGeometry(contentFrame());
}

void NavigationController::refreshBars()
{
    if (!isViewLoaded() || !m_navigationBar)
        return;
    ViewController *top = topViewController();
    if (!top) {
        m_navigationBar->setItem(nullptr, QString());
        m_toolbar->setItems({});
        return;
    }
    // Stays null with a single screen, which tells the bar to show no back button. Otherwise the
    // screen below names the button: the title of its back item first, then its own title, then
    // "Back".
    QString backTitle;
    const QList<ViewController *> controllers = viewControllers();
    if (controllers.size() > 1) {
        ViewController *previous = controllers.at(controllers.size() - 2);
        NavigationItem *item = previous->navigationItem();
        if (item->backBarButtonItem() && !item->backBarButtonItem()->title().isEmpty())
            backTitle = item->backBarButtonItem()->title();
        else if (!item->title().isEmpty())
            backTitle = item->title();
        else
            backTitle = QStringLiteral("Back");
    }
    m_navigationBar->setItem(top->navigationItem(), backTitle);
    m_toolbar->setItems(top->toolbarItems());
}

// Before the view is loaded only the flag is kept, and loadView() applies it.
void NavigationController::setNavigationBarHidden(bool hidden, bool animated)
{
    Q_UNUSED(animated)
    m_navigationBarHidden = hidden;
    if (m_navigationBar)
        m_navigationBar->setVisible(!hidden);
    layoutViews();
}

void NavigationController::setToolbarHidden(bool hidden, bool animated)
{
    Q_UNUSED(animated)
    m_toolbarHidden = hidden;
    if (m_toolbar)
        m_toolbar->setVisible(!hidden);
    layoutViews();
}

void NavigationController::adopt(ViewController *controller)
{
    // The QObject parent makes the stack own the screen; the parent view controller lets the
    // screen find the stack it is in.
    controller->setParent(this);
    controller->setParentViewController(this);
}

void NavigationController::pushViewController(ViewController *controller, bool animated)
{
    Q_ASSERT(MainThread::isMainThread());
    // A released screen cannot come back, and one that is already in the stack must not be in it
    // twice.
    if (!controller || controller->isReleased() || viewControllers().contains(controller))
        return;
    // Read before the append, which makes the new screen the top one.
    ViewController *from = topViewController();
    adopt(controller);
    // The stack changes before the transition, since refreshBars(), layoutViews() and the
    // completion all ask it for the top screen.
    m_stack.append(controller);
    transition(from, controller, {}, animated, true);
}

ViewController *NavigationController::popViewControllerAnimated(bool animated)
{
    const QList<ViewController *> controllers = viewControllers();
    if (controllers.size() < 2)
        return nullptr;
    ViewController *popped = controllers.last();
    popToViewController(controllers.at(controllers.size() - 2), animated);
    return popped;
}

void NavigationController::popToRootViewControllerAnimated(bool animated)
{
    const QList<ViewController *> controllers = viewControllers();
    if (!controllers.isEmpty())
        popToViewController(controllers.first(), animated);
}

void NavigationController::popToViewController(ViewController *controller, bool animated)
{
    Q_ASSERT(MainThread::isMainThread());
    QList<ViewController *> controllers = viewControllers();
    const auto index = controllers.indexOf(controller);
    // The target is not in the stack or is already on top.
    if (index < 0 || index == controllers.size() - 1)
        return;
    ViewController *from = controllers.last();
    // With the stack A, B, C, D and B as the target, index is 1, C and D are removed and D is the
    // screen that leaves; C is released without taking part in the animation.
    const QList<ViewController *> removed = controllers.mid(index + 1);
    m_stack.clear();
    for (auto *kept : controllers.mid(0, index + 1))
        m_stack.append(kept);
    transition(from, controller, removed, animated, false);
}

void NavigationController::transition(ViewController *from, ViewController *to,
                                      QList<ViewController *> removed, bool animated, bool forward)
{
    // Without a loaded view there is nothing to move and no appearance to report, so the removed
    // screens are released at once.
    if (!isViewLoaded()) {
        for (auto *controller : removed)
            controller->release();
        ViewController::hierarchyDidChange();
        return;
    }
    // Kept for the completion, so that each beginAppearance() gets its endAppearance() even if the
    // visibility changes during the animation.
    const bool onScreen = isViewVisible();
    if (from && from->isViewLoaded()) {
        // The screen that goes keeps its keyboard focus for when it comes back.
        QWidget *focused = QApplication::focusWidget();
        if (focused && from->view()->isAncestorOf(focused))
            m_savedFocus.insert(from, focused);
    }
    // m_savedFocus is keyed by plain pointers, so a popped screen must leave no entry behind, not
    // even the one just inserted above.
    for (auto *controller : removed)
        m_savedFocus.remove(controller);
    if (onScreen) {
        if (from)
            from->beginAppearance(false, animated);
        to->beginAppearance(true, animated);
    }
    QWidget *toView = to->view();
    toView->setParent(m_content);
    const QRect frame = contentFrame();
    const int offset = animated ? frame.width() : 0;
    toView->setGeometry(frame.translated(forward ? offset : -offset, 0));
    toView->show();
    toView->raise();
    refreshBars();
    layoutViews();
    QWidget *fromView = from ? from->view() : nullptr;
    // In a frame 320 wide the old screen slides to x = -320 on a push and to x = 320 on a pop.
    // Without animation it stays in place until the completion hides it.
    if (fromView && animated)
        Animation::moveFrame(fromView, frame.translated(forward ? -offset : offset, 0),
                             Animation::defaultDuration);
    // Any of these screens, or the controller itself, may be destroyed while the animation runs.
    QPointer<ViewController> guardFrom(from), guardTo(to);
    QList<QPointer<ViewController>> guardRemoved;
    for (auto *controller : removed)
        guardRemoved.append(controller);
    QPointer<NavigationController> self(this);
    // The duration is 0 without animation, so hiding, releasing and reporting stay in this one
    // completion.
    Animation::moveFrame(toView, frame, animated ? Animation::defaultDuration : 0.0,
                         [self, guardFrom, guardTo, guardRemoved, onScreen, animated] {
                             // A screen that came back meanwhile (Back during the slide) stays
                             // shown.
                             const bool fromIsTopAgain =
                                 self && guardFrom && self->topViewController() == guardFrom;
                             if (guardFrom && guardFrom != guardTo && !fromIsTopAgain) {
                                 guardFrom->view()->hide();
                                 if (onScreen)
                                     guardFrom->endAppearance(false, animated);
                             }
                             if (guardTo && onScreen)
                                 guardTo->endAppearance(true, animated);
                             if (self && guardTo && onScreen)
                                 self->settleFocus(guardTo);
                             // Popped screens are released last, after the leaving one has had its
                             // endAppearance().
                             for (const auto &controller : guardRemoved) {
                                 if (controller)
                                     controller->release();
                             }
                             ViewController::hierarchyDidChange();
                         });
}

void NavigationController::settleFocus(ViewController *shown)
{
    QWidget *view = shown->view();
    // take() removes the record, so a saved focus is used once for each time the screen was
    // covered.
    const QPointer<QWidget> saved = m_savedFocus.take(shown);
    QWidget *focused = QApplication::focusWidget();
    // Focus that is already inside the shown screen stays where it is.
    if (focused && view->isAncestorOf(focused))
        return;
    // Focus that left with the other screen must not land on whatever widget comes next in the
    // window's chain (a bar button, a search field): it goes back where it was on this screen,
    // else to the screen itself.
    if (focused && focused->window() != view->window())
        return;
    // While the screen was covered, the widget may have been destroyed, moved elsewhere, hidden or
    // disabled.
    if (saved && view->isAncestorOf(saved) && saved->isVisible() && saved->isEnabled())
        saved->setFocus(Qt::OtherFocusReason);
    else
        view->setFocus(Qt::OtherFocusReason);
}
