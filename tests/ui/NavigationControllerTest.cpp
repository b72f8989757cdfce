/*
 * Checks NavigationController together with its NavigationBar and Toolbar: the order of appearance
 * callbacks, the lifetime of popped screens, and where bar items end up. Tests that need a stack
 * begin with showStack(), which puts a single screen in the window. Each RecordingScreen writes
 * lines such as "a.willDisappear" to the shared log, so comparing whole lists checks the order as
 * well as the calls. Popped screens are deleted later, so tests send the deferred deletions
 * themselves before they look at a QPointer.
 */
#include "RecordingScreen.h"
#include "UiFixture.h"

#include <QAbstractButton>
#include <QLabel>

using namespace Qt::StringLiterals;

class NavigationControllerTest : public UiFixture
{
protected:
    // A navigation stack with screen "a" at the root, shown in the window.
    NavigationController *showStack()
    {
        auto *a = new RecordingScreen(QStringLiteral("a"), &log);
        auto *navigation = new NavigationController(a);
        shownWindow().setRootViewController(navigation);
        // Forgets the root screen's own appearance, so that tests see only what their steps cause.
        log.clear();
        return navigation;
    }

    QStringList log;
};

TEST_F(NavigationControllerTest, PushAndPopRunAppearanceCallbacksInOrder)
{
    NavigationController *navigation = showStack();
    auto *b = new RecordingScreen(QStringLiteral("b"), &log);
    navigation->pushViewController(b, true);
    // The view of b is loaded on demand, after a has been told that it will disappear. Both "will"
    // calls come before either "did" call, and the screen that leaves is told first in each pair.
    EXPECT_EQ(log, (QStringList{"a.willDisappear", "b.viewDidLoad", "b.willAppear",
                                "a.didDisappear", "b.didAppear"}));
    EXPECT_EQ(navigation->topViewController(), b);
    EXPECT_EQ(b->navigationController(), navigation);
    EXPECT_TRUE(b->isViewVisible());
    EXPECT_FALSE(navigation->viewControllers().first()->isViewVisible());

    log.clear();
    // The popped screen is only marked as released at this point and can still be used. The
    // QPointer lets the test see the later deletion without touching a dead object.
    QPointer<ViewController> popped = navigation->popViewControllerAnimated(true);
    EXPECT_EQ(popped, b);
    EXPECT_EQ(log,
              (QStringList{"b.willDisappear", "a.willAppear", "b.didDisappear", "a.didAppear"}));
    EXPECT_TRUE(popped->isReleased());
    // Asking for DeferredDelete by type runs the pending deletions now, without a return to the
    // event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(popped.isNull());
}

TEST_F(NavigationControllerTest, PopAtTheFirstScreenDoesNothing)
{
    NavigationController *navigation = showStack();
    // The root screen cannot be popped. The caller gets null, the stack keeps its one entry and no
    // callback runs.
    EXPECT_EQ(navigation->popViewControllerAnimated(false), nullptr);
    EXPECT_EQ(navigation->viewControllers().size(), 1);
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(NavigationControllerTest, PopToRootReleasesEveryScreenAboveIt)
{
    NavigationController *navigation = showStack();
    // Held by QPointer because both screens are deleted before the test ends.
    QPointer<ViewController> b = new RecordingScreen(QStringLiteral("b"), &log);
    QPointer<ViewController> c = new RecordingScreen(QStringLiteral("c"), &log);
    navigation->pushViewController(b, false);
    navigation->pushViewController(c, false);
    log.clear();
    navigation->popToRootViewControllerAnimated(false);
    // Only the screen on top disappears; the one between just goes.
    EXPECT_EQ(log,
              (QStringList{"c.willDisappear", "a.willAppear", "c.didDisappear", "a.didAppear"}));
    EXPECT_EQ(navigation->viewControllers().size(), 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(b.isNull());
    EXPECT_TRUE(c.isNull());
}

TEST_F(NavigationControllerTest, PushingAScreenAlreadyInTheStackIsIgnored)
{
    NavigationController *navigation = showStack();
    ViewController *a = navigation->topViewController();
    // The same screen must not appear twice in the stack, so the push changes nothing and a hears
    // nothing.
    navigation->pushViewController(a, false);
    EXPECT_EQ(navigation->viewControllers().size(), 1);
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(NavigationControllerTest, BarShowsTitleBackButtonAndItems)
{
    NavigationController *navigation = showStack();
    NavigationBar *bar = navigation->navigationBar();
    EXPECT_EQ(bar->titleText(), "a");
    EXPECT_EQ(bar->backButton(), nullptr);

    auto *b = new RecordingScreen(QStringLiteral("b"), &log);
    navigation->pushViewController(b, false);
    EXPECT_EQ(bar->titleText(), "b");
    ASSERT_NE(bar->backButton(), nullptr);
    // With no back item set, the button takes the title of the screen below.
    EXPECT_EQ(bar->backButton()->text(), "a");

    // The screen below names the back button; the title follows changes.
    navigation->viewControllers().first()->navigationItem()->setBackBarButtonItem(
        new BarButtonItem(QStringLiteral("Inbox"), BarButtonItem::Style::Bordered));
    // The back item was set on the screen below, not on the one showing, so the bar is asked to
    // refresh. The title change on the top screen that follows shows up without such a call.
    navigation->refreshBars();
    EXPECT_EQ(bar->backButton()->text(), "Inbox");
    b->setTitle(QStringLiteral("Thread"));
    EXPECT_EQ(bar->titleText(), "Thread");

    // A left item replaces the back button; a hidden back button leaves the side empty.
    auto *done = BarButtonItem::systemItem(BarButtonItem::SystemItem::Done, b);
    b->navigationItem()->setRightBarButtonItem(done);
    EXPECT_NE(bar->rightWidget(), nullptr);
    auto *cancel = BarButtonItem::systemItem(BarButtonItem::SystemItem::Cancel, b);
    // Changes to the top screen's item reach the bar at once. Setting the left item to null again
    // gives the side back to the back button, which is why the hiding flag is tested only after
    // that.
    b->navigationItem()->setLeftBarButtonItem(cancel);
    EXPECT_EQ(bar->backButton(), nullptr);
    b->navigationItem()->setLeftBarButtonItem(nullptr);
    b->navigationItem()->setHidesBackButton(true);
    EXPECT_EQ(bar->backButton(), nullptr);
    EXPECT_EQ(bar->leftWidget(), nullptr);

    b->navigationItem()->setHidesBackButton(false);
    log.clear();
    // The button is fetched again because the bar has had none in the meantime. A click on it pops
    // b, just as a call to pop would.
    bar->backButton()->click();
    EXPECT_EQ(navigation->viewControllers().size(), 1);
    EXPECT_TRUE(log.contains("a.didAppear"));
}

TEST_F(NavigationControllerTest, BarButtonPressesReachTheScreen)
{
    NavigationController *navigation = showStack();
    ViewController *a = navigation->topViewController();
    auto *compose = BarButtonItem::systemItem(BarButtonItem::SystemItem::Compose, a);
    int presses = 0;
    QObject::connect(compose, &BarButtonItem::triggered, [&presses] { ++presses; });
    a->navigationItem()->setRightBarButtonItem(compose);
    // An item without a custom view is shown as a QToolButton, and clicking that fires the item's
    // triggered signal.
    auto *button = qobject_cast<QToolButton *>(navigation->navigationBar()->rightWidget());
    ASSERT_NE(button, nullptr);
    button->click();
    EXPECT_EQ(presses, 1);
    // The enabled state is kept by the item itself: even a direct trigger(), with no button
    // involved, emits nothing while it is off, so the count stays at 1.
    compose->setEnabled(false);
    compose->trigger();
    EXPECT_EQ(presses, 1);
}

TEST_F(NavigationControllerTest, SystemItemsHaveTheirTitlesOrGlyphs)
{
    using System = BarButtonItem::SystemItem;
    // An item shows either a title or a glyph, never both, and the two spaces have neither. A new
    // system item needs a row here with its title and whether it has an image.
    const struct
    {
        System item;
        QString title;
        bool glyph;
    } cases[] = {{System::Done, "Done", false},  {System::Cancel, "Cancel", false},
                 {System::Edit, "Edit", false},  {System::Compose, "", true},
                 {System::Reply, "", true},      {System::Trash, "", true},
                 {System::Action, "", true},     {System::FlexibleSpace, "", false},
                 {System::FixedSpace, "", false}};
    QObject owner;
    for (const auto &c : cases) {
        BarButtonItem *item = BarButtonItem::systemItem(c.item, &owner);
        EXPECT_EQ(item->title(), c.title);
        EXPECT_EQ(!item->image().isNull(), c.glyph);
        EXPECT_EQ(item->isSpace(), c.item == System::FlexibleSpace || c.item == System::FixedSpace);
    }
    EXPECT_EQ(BarButtonItem::systemItem(System::Done, &owner)->style(), BarButtonItem::Style::Done);
}

TEST_F(NavigationControllerTest, ToolbarLaysItemsOutAroundSpaces)
{
    NavigationController *navigation = showStack();
    ViewController *a = navigation->topViewController();
    auto *left = new BarButtonItem(QStringLiteral("Left"), BarButtonItem::Style::Bordered, a);
    auto *flexible = BarButtonItem::systemItem(BarButtonItem::SystemItem::FlexibleSpace, a);
    auto *fixed = BarButtonItem::systemItem(BarButtonItem::SystemItem::FixedSpace, a);
    fixed->setWidth(30);
    auto *custom = new BarButtonItem(new QLabel(QStringLiteral("3 new")), a);
    auto *trash = BarButtonItem::systemItem(BarButtonItem::SystemItem::Trash, a);
    // The order of this list is the order from left to right, with the flexible space taking up
    // whatever width is left over.
    a->setToolbarItems({left, flexible, custom, fixed, trash});
    navigation->setToolbarHidden(false, false);

    Toolbar *toolbar = navigation->toolbar();
    EXPECT_TRUE(toolbar->isVisible());
    // QRect::bottom() is the last row inside the rectangle, hence height - 1 for a toolbar that
    // touches the lower edge.
    EXPECT_EQ(toolbar->geometry().bottom(), navigation->view()->height() - 1);
    QWidget *leftWidget = toolbar->widgetForItem(left);
    QWidget *customWidget = toolbar->widgetForItem(custom);
    QWidget *trashWidget = toolbar->widgetForItem(trash);
    ASSERT_TRUE(leftWidget && customWidget && trashWidget);
    EXPECT_EQ(customWidget, custom->customView());
    // A space only takes up room and has no widget, so callers must expect null for it.
    EXPECT_EQ(toolbar->widgetForItem(flexible), nullptr);
    // The flexible space pushes the rest to the right edge; the fixed one keeps 30 points.
    EXPECT_EQ(leftWidget->x(), 6);
    EXPECT_EQ(trashWidget->geometry().right(), toolbar->width() - 6 - 1);
    // Between the two widgets lie a gap of 6, the fixed 30 and another gap of 6, 42 in all. The -
    // 1 is there because right() is the last column inside the label.
    EXPECT_EQ(trashWidget->x() - customWidget->geometry().right() - 1, 6 + 30 + 6);

    // The custom view survives the bar's rebuild and dies with its item.
    QPointer<QWidget> customView = custom->customView();
    // Changing the item makes the bar lay itself out anew. The widget found afterwards must be the
    // same object, since a custom view belongs to its item and not to the bar.
    custom->setTitle(QStringLiteral("x"));
    EXPECT_EQ(toolbar->widgetForItem(custom), customView.data());
    delete custom;
    EXPECT_TRUE(customView.isNull());
}

TEST_F(NavigationControllerTest, HiddenNavigationBarGivesTheScreenTheWholeHeight)
{
    NavigationController *navigation = showStack();
    ViewController *a = navigation->topViewController();
    EXPECT_EQ(a->view()->height(), 460 - NavigationBar::barHeight);
    navigation->setNavigationBarHidden(true, false);
    EXPECT_FALSE(navigation->navigationBar()->isVisible());
    // The height the bar gave up goes to the screen's view at once, without another layout call.
    EXPECT_EQ(a->view()->height(), 460);
    navigation->navigationBar()->setTintColor(QColor(10, 20, 30));
    EXPECT_EQ(navigation->navigationBar()->tintColor(), QColor(10, 20, 30));
}

TEST_F(NavigationControllerTest, BarSideButtonsStayWholeInsideTheBar)
{
    NavigationController *navigation = showStack();
    ViewController *a = navigation->topViewController();
    NavigationBar *bar = navigation->navigationBar();
    // Two bars of buttons, each with a preferred width narrower than its buttons, as the
    // screens make them.
    struct NarrowToolbar : Toolbar
    {
        // Claims 52 points for two buttons that need more. A bar that trusted this hint alone
        // would cut the buttons off or squeeze their titles.
        QSize sizeHint() const override { return {52, barHeight}; }
    };
    // Wraps a whole toolbar as the custom view of a single bar item, so each side of the bar holds
    // two buttons behind one item.
    auto makeSide = [a](const QStringList &titles) {
        auto *toolbar = new NarrowToolbar;
        QList<BarButtonItem *> items;
        for (const QString &title : titles)
            items << new BarButtonItem(title, BarButtonItem::Style::Bordered, a);
        toolbar->setItems(items);
        return new BarButtonItem(toolbar, a);
    };
    a->navigationItem()->setLeftBarButtonItem(makeSide({u"Map"_s, u"Near"_s}));
    a->navigationItem()->setRightBarButtonItem(makeSide({u"Edit"_s, u"Reply"_s}));
    // Lets pending layout finish, since the geometry is read right after.
    QCoreApplication::processEvents();
    saveScreenshot(Application::sharedInstance().window().grab().toImage(),
                   u"navigation-bar-wide-sides"_s);

    const QRect barRect = bar->rect();
    for (QWidget *side : {bar->leftWidget(), bar->rightWidget()}) {
        ASSERT_NE(side, nullptr);
        // Maps the side into the bar's coordinates, so the check holds however deep the widget is
        // nested.
        const QRect sideRect(side->mapTo(bar, QPoint(0, 0)), side->size());
        EXPECT_TRUE(barRect.contains(sideRect))
            << sideRect.x() << "," << sideRect.y() << " " << sideRect.width() << "x"
            << sideRect.height() << " in " << barRect.width() << "x" << barRect.height();
        const auto buttons = side->findChildren<QAbstractButton *>();
        // Without this check a side with no buttons would pass, as the loop below would have
        // nothing to test.
        ASSERT_EQ(buttons.size(), 2);
        for (QAbstractButton *button : buttons) {
            // Adds the button's title to each failure message, as all the buttons go through the
            // same checks.
            SCOPED_TRACE(button->text().toStdString());
            const QRect inSide(button->mapTo(side, QPoint(0, 0)), button->size());
            // Inside its bar side and never narrower than the title it shows.
            EXPECT_TRUE(side->rect().contains(inSide)) << inSide.x() << "+" << inSide.width();
            EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(button->text()));
        }
    }
    // The sides do not overlap.
    EXPECT_LT(bar->leftWidget()->geometry().right(), bar->rightWidget()->geometry().left());
}

TEST_F(NavigationControllerTest, ALongTitleTakesTheRoomBetweenTheItems)
{
    NavigationController *navigation = showStack();
    ViewController *a = navigation->topViewController();
    a->navigationItem()->setTitle(u"New Message"_s);
    auto *cancel = new BarButtonItem(u"Cancel All"_s, BarButtonItem::Style::Bordered, a);
    auto *narrow = new BarButtonItem(u"Go"_s, BarButtonItem::Style::Bordered, a);
    a->navigationItem()->setLeftBarButtonItem(cancel);
    a->navigationItem()->setRightBarButtonItem(narrow);
    QCoreApplication::processEvents();
    NavigationBar *bar = navigation->navigationBar();
    // Clears out widgets that wait for deletion, so that a label left by an earlier layout with
    // the same text cannot be mistaken for the one on show.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QLabel *title = nullptr;
    // The title label is found by its text, which works because neither button is a QLabel with
    // that title.
    for (QLabel *label : bar->findChildren<QLabel *>()) {
        if (label->text() == u"New Message"_s)
            title = label;
    }
    ASSERT_NE(title, nullptr);
    saveScreenshot(Application::sharedInstance().window().grab().toImage(),
                   u"navigation-bar-long-title"_s);
    // The whole title shows, and it overlaps neither item.
    EXPECT_GE(title->width(), title->fontMetrics().horizontalAdvance(title->text()));
    // right() is the last column inside a rectangle, so the strict comparisons mean that no column
    // is shared.
    EXPECT_GT(title->geometry().left(), bar->leftWidget()->geometry().right());
    EXPECT_LT(title->geometry().right(), bar->rightWidget()->geometry().left());
}

// Back pressed while the push still slides in: the screen that comes back stays on show.
TEST_F(NavigationControllerTest, PopDuringThePushSlideLeavesTheRevealedScreenShown)
{
    // With durations on, the push is still sliding when the pop arrives, which is the case under
    // test. The setting is shared by the whole process, so the last line has to turn it off again.
    // The checks in between are EXPECT and not ASSERT, so a failure does not skip that line.
    Animation::setDurationsDisabled(false);
    NavigationController *navigation = showStack();
    ViewController *a = navigation->topViewController();
    auto *b = new RecordingScreen(QStringLiteral("b"), &log);
    navigation->pushViewController(b, true);
    navigation->popViewControllerAnimated(true);
    // A plain delay of two slides plus 200 ms, so that the ends of both the push and the pop have
    // run. Checking sooner could miss a late end of the push that hides a.
    waitUntil([] { return false; }, 2 * int(Animation::defaultDuration * 1000) + 200);
    EXPECT_EQ(navigation->topViewController(), a);
    // Looks at the widget and at the controller's own state, as the two could disagree after an
    // interrupted slide.
    EXPECT_TRUE(a->view()->isVisible());
    EXPECT_TRUE(a->isViewVisible());
    Animation::setDurationsDisabled(true);
}
