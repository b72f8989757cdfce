#include "TableTestSupport.h"

#include "platform/ui/controls/LauncherButton.h"
#include "platform/ui/controls/LauncherView.h"
#include "platform/ui/controls/LauncherViewDelegate.h"

namespace {

class RecordingLauncherDelegate : public LauncherViewDelegate
{
public:
    void launcherViewDidSelectItem(LauncherView *, const LauncherItemPtr &item) override
    {
        log.append("select " + item->URL());
    }
    void launcherViewDidBeginEditing(LauncherView *) override { log.append("begin"); }
    void launcherViewDidEndEditing(LauncherView *) override { log.append("end"); }
    void launcherViewDidRemoveItem(LauncherView *, const LauncherItemPtr &item) override
    {
        log.append("remove " + item->URL());
    }
    QStringList log;
};

// A launcher whose icons can never start editing, as a features screen wants.
class FixedLauncherView : public LauncherView
{
public:
    using LauncherView::LauncherView;
    void beginEditing() override {}
    void endEditing() override {}

protected:
    // These hooks are emptied along with the editing calls. Choosing an item must not depend on
    // them: a press and release on such a view is still expected to report a select.
    void buttonTouchedDown(LauncherButton *) override {}
    void buttonTouchedUpOutside(LauncherButton *) override {}
};

QList<LauncherItemPtr> nineItems()
{
    QList<LauncherItemPtr> items;
    // Item 9 alone gets true as the last argument, which makes it the one the tests can delete
    // through its badge.
    for (int i = 1; i <= 9; ++i)
        items.append(LauncherItem::itemWithTitle(QString("Item %1").arg(i),
                                                 "bundle://missing-icon.png",
                                                 QString("tt://item/%1").arg(i), i == 9));
    return items;
}

// Kept apart from release() so that a test can let time pass while the button is down, or lift at
// another point.
void press(QWidget *w)
{
    touch::send(w, w, QEvent::MouseButtonPress, w->rect().center());
}
void release(QWidget *w, const QPoint &at)
{
    touch::send(w, w, QEvent::MouseButtonRelease, at);
}

} // namespace

class LauncherViewTest : public UiFixture
{
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        launcher = std::make_unique<LauncherView>();
        launcher->resize(320, 300);
        launcher->setDelegate(&delegate);
        launcher->setPages({nineItems()});
        launcher->show();
    }

    std::unique_ptr<LauncherView> launcher;
    RecordingLauncherDelegate delegate;
};

TEST_F(LauncherViewTest, ThreeColumnsOfIconsAndATapReportsTheItem)
{
    ASSERT_EQ(launcher->columnCount(), 3);
    const LauncherItemPtr fifth = launcher->itemWithURL("tt://item/5");
    LauncherButton *button = launcher->buttonForItem(fifth);
    ASSERT_NE(button, nullptr);
    // Item 5 has index 4, which is row 1, column 1 with three columns. Its left edge is 320 / 3 =
    // 106 in whole points, and the second row starts at 90.
    EXPECT_EQ(button->geometry().topLeft(), QPoint(106, 90));
    EXPECT_EQ(button->text(), "Item 5");
    touch::tapWidget(button);
    EXPECT_EQ(delegate.log, QStringList({"select tt://item/5"}));
    // A missing icon picture leaves the button without a picture but still usable.
    EXPECT_FALSE(button->imageView()->hasImage());
}

TEST_F(LauncherViewTest, HoldingAnIconStartsEditModeAndDeletableItemsGo)
{
    // A short interval makes the hold fire soon after the press, well within the wait below.
    launcher->setEditHoldInterval(10);
    LauncherButton *first = launcher->buttonForItem(launcher->itemWithURL("tt://item/1"));
    press(first);
    ASSERT_TRUE(waitUntil([&] { return launcher->isEditing(); }));
    release(first, first->rect().center());
    EXPECT_EQ(delegate.log, QStringList({"begin"})); // the hold chose nothing
    touch::tapWidget(first);
    EXPECT_EQ(delegate.log, QStringList({"begin"})); // taps choose nothing while editing
    const LauncherItemPtr ninth = launcher->itemWithURL("tt://item/9");
    LauncherButton *deletable = launcher->buttonForItem(ninth);
    // The tap has to land on the badge. The tap on the middle of the first icon above shows that
    // the rest of a button does nothing in edit mode.
    touch::tap(deletable, deletable->deleteBadgeRect().center());
    EXPECT_EQ(launcher->itemWithURL("tt://item/9"), nullptr);
    EXPECT_EQ(launcher->pages().first().size(), 8);
    launcher->endEditing();
    EXPECT_EQ(delegate.log, QStringList({"begin", "remove tt://item/9", "end"}));
}

TEST_F(LauncherViewTest, ASubclassWithoutEditModeStillChooses)
{
    FixedLauncherView fixed;
    fixed.resize(320, 300);
    fixed.setDelegate(&delegate);
    fixed.setPages({nineItems()});
    fixed.setEditHoldInterval(1);
    fixed.show();
    LauncherButton *button = fixed.buttonForItem(fixed.itemWithURL("tt://item/2"));
    press(button);
    QCoreApplication::processEvents();
    // The condition is never true, so this is a plain delay. It outlasts the hold interval of 1,
    // so a view with editing left on would have had time to start it before the release.
    waitUntil([] { return false; }, 30);
    release(button, button->rect().center());
    EXPECT_FALSE(fixed.isEditing());
    EXPECT_EQ(delegate.log, QStringList({"select tt://item/2"}));
}

TEST_F(LauncherViewTest, ItemsSpillOntoPagesThatASwipeTurns)
{
    launcher->resize(320, 200); // two rows of three per page
    // Starts from no pages so that addItem() has to make them: six items fill the first page and
    // the remaining 9 - 6 = 3 go to a second.
    launcher->setPages({});
    for (const LauncherItemPtr &item : nineItems())
        launcher->addItem(item, false);
    ASSERT_EQ(launcher->pageCount(), 2);
    EXPECT_EQ(launcher->pages()[1].size(), 3);
    LauncherButton *seventh = launcher->buttonForItem(launcher->itemWithURL("tt://item/7"));
    EXPECT_FALSE(seventh->isVisible());
    LauncherButton *first = launcher->buttonForItem(launcher->itemWithURL("tt://item/1"));
    // Press and release go to the same button but lie 80 points apart, from x 90 to x 10. That
    // counts as a swipe to the left, so the page turns and no item is selected.
    touch::send(first, first, QEvent::MouseButtonPress, QPoint(90, 40));
    touch::send(first, first, QEvent::MouseButtonRelease, QPoint(10, 40));
    EXPECT_EQ(launcher->currentPageIndex(), 1);
    EXPECT_TRUE(seventh->isVisible());
    EXPECT_TRUE(delegate.log.isEmpty());
    // Only pages 0 and 1 exist, so asking for page 5 leaves the last one showing.
    launcher->setCurrentPageIndex(5);
    EXPECT_EQ(launcher->currentPageIndex(), 1);
}
