#pragma once

#include "platform/foundation/Device.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <functional>

class NavigationController;
class NavigationItem;
class TabBarController;
class TabBarItem;
class BarButtonItem;

// One screen. Its view is made on first use (`loadView`, then `viewDidLoad`); its container
// (navigation stack, tab bar, window or modal presentation) sends the appearance callbacks.
// A screen owns its view and the screens it presents; containers own the screens they hold.
class ViewController : public QObject
{
    Q_OBJECT

public:
    using Orientation = Device::Orientation;
    enum class Motion { Shake };

    explicit ViewController(QObject *parent = nullptr);
    ~ViewController() override;

    // The view, loaded on first use.
    QWidget *view();
    bool isViewLoaded() const { return !m_view.isNull(); }
    // True between viewDidAppear and viewWillDisappear.
    bool isViewVisible() const { return m_appearance == Appearance::Appeared; }

    QString title() const { return m_title; }
    void setTitle(const QString &title);
    NavigationItem *navigationItem();
    TabBarItem *tabBarItem();

    // Bar items shown in the navigation controller's bottom toolbar while this screen is on top.
    QList<BarButtonItem *> toolbarItems() const;
    void setToolbarItems(const QList<BarButtonItem *> &items);
    bool hidesBottomBarWhenPushed() const { return m_hidesBottomBarWhenPushed; }
    void setHidesBottomBarWhenPushed(bool hides) { m_hidesBottomBarWhenPushed = hides; }

    // The nearest navigation controller holding this screen, or nullptr.
    NavigationController *navigationController() const;
    TabBarController *tabBarController() const;
    // The container holding this screen, or nullptr.
    ViewController *parentViewController() const { return m_parentViewController; }

    // Modal presentation: the screen covers the application window's content area until it is
    // dismissed. Presenting while a modal screen is shown presents on top of that one.
    void presentModalViewController(ViewController *controller, bool animated);
    // Dismisses the modal screen of this screen, or this screen when it is itself modal.
    void dismissModalViewControllerAnimated(bool animated);
    ViewController *modalViewController() const { return m_modalViewController; }
    ViewController *presentingViewController() const { return m_presentingViewController; }

    // The URL the navigator made this screen from (empty for screens made directly).
    QString navigatorURL() const { return m_navigatorURL; }
    void setNavigatorURL(const QString &url) { m_navigatorURL = url; }

    // Saves this screen's transient state; answering false leaves the screen out of the saved
    // navigation state, so it is not restored at the next launch.
    virtual bool persistView(QVariantMap &state);
    // Puts back the state that persistView saved; called right after the navigator re-creates
    // the screen from its URL.
    virtual void restoreView(const QVariantMap &state);

    virtual bool shouldAutorotateToInterfaceOrientation(Orientation orientation);
    virtual void willRotateToInterfaceOrientation(Orientation orientation, double duration);
    virtual void willAnimateRotationToInterfaceOrientation(Orientation orientation,
                                                           double duration);
    virtual void didRotateFromInterfaceOrientation(Orientation fromOrientation);

    // The shake gesture. Answer true when handled; otherwise it goes to the container.
    virtual bool motionEnded(Motion motion);

    // While true, the keyboard callbacks below report the keyboard to this screen whenever its
    // view is visible.
    bool autoresizesForKeyboard() const { return m_autoresizesForKeyboard; }
    void setAutoresizesForKeyboard(bool autoresizes);
    virtual void keyboardWillAppear(bool animated, const QRect &withBounds);
    virtual void keyboardDidAppear(bool animated, const QRect &withBounds);
    virtual void keyboardWillDisappear(bool animated, const QRect &withBounds);
    virtual void keyboardDidDisappear(bool animated, const QRect &withBounds);

    // Key facts for the navigator's thread-safe snapshot of the top screen (e.g. a thread id).
    virtual QVariantMap snapshotFields() const { return {}; }

    // Exact-class and kind-of tests by the name that Q_OBJECT registers.
    bool isMemberOfClass(const char *className) const;
    bool isKindOfClass(const char *className) const;

    // Appearance entry points for containers; they run each callback at most once per change
    // and pass it on to the child the container shows.
    void beginAppearance(bool appearing, bool animated);
    void endAppearance(bool appearing, bool animated);

    // Detaches the screen from its container and destroys it once control returns to the event
    // loop (a screen may ask for its own removal from one of its own actions).
    void release();
    bool isReleased() const { return m_released; }

    // Containers set these when they take or give up a screen.
    void setParentViewController(ViewController *parent) { m_parentViewController = parent; }

    // Called whenever a screen is pushed, popped, presented or dismissed anywhere.
    static void setHierarchyChangedHandler(std::function<void()> handler);
    static void hierarchyDidChange();

protected:
    // Makes the view; the default is a plain white widget. Subclasses call setView() or the
    // base implementation.
    virtual void loadView();
    virtual void viewDidLoad() {}
    void setView(QWidget *view);

    virtual void viewWillAppear(bool animated) { Q_UNUSED(animated) }
    virtual void viewDidAppear(bool animated) { Q_UNUSED(animated) }
    virtual void viewWillDisappear(bool animated) { Q_UNUSED(animated) }
    virtual void viewDidDisappear(bool animated) { Q_UNUSED(animated) }

    // The child a container shows, to which appearance callbacks are passed on.
    virtual ViewController *appearanceChild() const { return nullptr; }

private:
    enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };

    void observeKeyboard(bool observe);
    void finishModalDismissal(ViewController *modal, ViewController *covered, bool animated);

    QPointer<QWidget> m_view;
    QString m_title;
    NavigationItem *m_navigationItem = nullptr;
    TabBarItem *m_tabBarItem = nullptr;
    QList<QPointer<BarButtonItem>> m_toolbarItems;
    bool m_hidesBottomBarWhenPushed = false;
    QPointer<ViewController> m_parentViewController;
    QPointer<ViewController> m_modalViewController;
    QPointer<ViewController> m_presentingViewController;
    QString m_navigatorURL;
    Appearance m_appearance = Appearance::Disappeared;
    bool m_autoresizesForKeyboard = false;
    bool m_released = false;
};
