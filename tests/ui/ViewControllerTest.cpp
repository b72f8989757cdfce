/*
 * Checks when a screen loads its view, how its title spreads and in which order appearance
 * callbacks arrive around modal screens. Recording screens write their callbacks to one shared
 * log, which the tests compare as a whole after each transition. Screens are created with new and
 * handed to controllers, and guarded pointers show whether a dismissal deleted them.
 */
#include "RecordingScreen.h"
#include "UiFixture.h"

class ViewControllerTest : public UiFixture
{
protected:
    // Shared by the screens of a test, so callbacks of different screens appear in their true
    // order.
    QStringList log;
};

TEST_F(ViewControllerTest, ViewIsLoadedOnceOnFirstUse)
{
    RecordingScreen screen(QStringLiteral("a"), &log);
    EXPECT_FALSE(screen.isViewLoaded());
    // The first call creates the view; the second returns the same widget, and the load count
    // stays at 1.
    QWidget *view = screen.view();
    EXPECT_TRUE(screen.isViewLoaded());
    EXPECT_EQ(screen.view(), view);
    EXPECT_EQ(screen.loadCount, 1);
    EXPECT_EQ(view->size(), QSize(320, 460));
}

TEST_F(ViewControllerTest, TitleFeedsTheNavigationItem)
{
    RecordingScreen screen(QStringLiteral("a"));
    screen.setTitle(QStringLiteral("Inbox"));
    EXPECT_EQ(screen.navigationItem()->title(), "Inbox");
    EXPECT_EQ(screen.tabBarItem()->title(), "Inbox");
}

TEST_F(ViewControllerTest, ModalPresentationAndDismissalInTheOneWindow)
{
    auto *root = new RecordingScreen(QStringLiteral("root"), &log);
    auto *navigation = new NavigationController(root);
    ApplicationWindow &window = shownWindow();
    window.setRootViewController(navigation);
    // Drops the callbacks caused by installing the root, so the next comparison covers the
    // presentation alone.
    log.clear();

    // Becomes null when the screen is deleted, which the end of the test relies on.
    QPointer<RecordingScreen> modal = new RecordingScreen(QStringLiteral("modal"), &log);
    auto *modalNavigation = new NavigationController(modal);
    // Presenting from a screen inside the stack presents from the outermost container.
    root->presentModalViewController(modalNavigation, true);
    EXPECT_EQ(log, (QStringList{"modal.viewDidLoad", "root.willDisappear", "modal.willAppear",
                                "root.didDisappear", "modal.didAppear"}));
    // Although root was asked to present, the navigation controller around it holds the modal.
    EXPECT_EQ(navigation->modalViewController(), modalNavigation);
    EXPECT_EQ(modalNavigation->presentingViewController(), navigation);
    EXPECT_EQ(modalNavigation->view()->window(), &window);
    EXPECT_EQ(modalNavigation->view()->geometry(), window.contentRect());
    EXPECT_EQ(navigation->visibleViewController(), modal);
    EXPECT_EQ(QApplication::topLevelWidgets().count(&window), 1);

    // The modal screen closes itself.
    log.clear();
    // Called on the presented screen itself, which has no modal of its own, so the request has to
    // reach the presenter.
    modal->dismissModalViewControllerAnimated(true);
    EXPECT_EQ(log, (QStringList{"modal.willDisappear", "root.willAppear", "modal.didDisappear",
                                "root.didAppear"}));
    EXPECT_EQ(navigation->modalViewController(), nullptr);
    // Deletion is deferred and no event loop is running here, so the pending deletions must be
    // delivered by hand before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(modal.isNull());
}

TEST_F(ViewControllerTest, DismissingAModalTakesTheModalsAboveItAlong)
{
    auto *navigation = new NavigationController(new RecordingScreen(QStringLiteral("root")));
    shownWindow().setRootViewController(navigation);
    QPointer<ViewController> first = new NavigationController(new RecordingScreen("first"));
    QPointer<ViewController> second = new NavigationController(new RecordingScreen("second"));
    navigation->presentModalViewController(first, false);
    // Asks the same controller again; since it already shows a modal, the second one is stacked on
    // the first.
    navigation->presentModalViewController(second, false);
    EXPECT_EQ(first->modalViewController(), second);
    navigation->dismissModalViewControllerAnimated(false);
    EXPECT_EQ(navigation->modalViewController(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(second.isNull());
}

TEST_F(ViewControllerTest, ClassTestsTellExactClassFromKind)
{
    NavigationController navigation;
    EXPECT_TRUE(navigation.isMemberOfClass("NavigationController"));
    // The exact test rejects a base class, which the kind-of test below accepts.
    EXPECT_FALSE(navigation.isMemberOfClass("ViewController"));
    EXPECT_TRUE(navigation.isKindOfClass("ViewController"));
    EXPECT_FALSE(navigation.isKindOfClass("TabBarController"));
}
