#pragma once

#include "ViewController.h"

#include <QHash>
#include <QPointer>

class NavigationBar;
class Toolbar;

// A stack of screens under a navigation bar, with an optional toolbar at the bottom. The stack
// owns its screens; a popped screen is released once its disappearance has run.
class NavigationController : public ViewController
{
    Q_OBJECT

public:
    explicit NavigationController(ViewController *rootViewController = nullptr,
                                  QObject *parent = nullptr);

    QList<ViewController *> viewControllers() const;
    ViewController *topViewController() const;
    // The top screen, or the screen presented modally over this stack.
    ViewController *visibleViewController() const;

    void pushViewController(ViewController *controller, bool animated);
    // Answers the popped screen (released soon), or nullptr at the first screen.
    ViewController *popViewControllerAnimated(bool animated);
    void popToRootViewControllerAnimated(bool animated);
    // Pops every screen above `controller`; nothing happens when it is not in the stack.
    void popToViewController(ViewController *controller, bool animated);

    NavigationBar *navigationBar();
    Toolbar *toolbar();
    bool isNavigationBarHidden() const { return m_navigationBarHidden; }
    void setNavigationBarHidden(bool hidden, bool animated);
    bool isToolbarHidden() const { return m_toolbarHidden; }
    void setToolbarHidden(bool hidden, bool animated);

    // Shows the top screen's navigation item and toolbar items again.
    void refreshBars();
    // Lays the bars and the top screen's view out in the controller's view.
    void layoutViews();

protected:
    void loadView() override;
    ViewController *appearanceChild() const override { return topViewController(); }

private:
    void transition(ViewController *from, ViewController *to, QList<ViewController *> removed,
                    bool animated, bool forward);
    void adopt(ViewController *controller);
    QRect contentFrame() const;
    // After a transition: the keyboard focus goes back to the widget of the shown screen that
    // had it when the screen was covered, else to the screen's view.
    void settleFocus(ViewController *shown);

    QList<QPointer<ViewController>> m_stack;
    QPointer<NavigationBar> m_navigationBar;
    QPointer<Toolbar> m_toolbar;
    QPointer<QWidget> m_content;
    bool m_navigationBarHidden = false;
    bool m_toolbarHidden = true;
    QHash<ViewController *, QPointer<QWidget>> m_savedFocus;
};
