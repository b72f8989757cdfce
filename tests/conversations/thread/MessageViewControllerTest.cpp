/*
 * Opens a message pager by its URL, as the application would, and checks the layout of the pager
 * and of its single page. Each test starts with showPager(), which registers the screen, pushes it
 * over a plain root and waits until it is visible. Heights are worked out from the view's real
 * height, while widths and offsets are fixed for a 320 pixel wide screen.
 */
#include "tests/conversations/ConversationScreenFixture.h"

#include "Classes/conversations/thread/MessageDetailViewController.h"
#include "Classes/conversations/thread/MessageViewController.h"
#include "Classes/shell/styles/HiResImage.h"
#include "platform/ui/controls/PagingScrollView.h"
#include "platform/ui/media/URLImageView.h"
#include "platform/ui/styles/StyledView.h"
#include "platform/ui/text/StyledTextLabel.h"

#include <QLabel>

class MessageViewControllerTest : public ConversationScreenFixture
{
protected:
    // Can answer null after recording a failure, so callers assert the pointer before using it.
    MessageViewController *showPager()
    {
        ApplicationWindow &window = shownWindow();
        registerScreen<MessageViewController>(this, u"tt://message/(initWithName:)"_s,
                                              [](const QString &name, const QVariantMap &) {
                                                  return new MessageViewController(name);
                                              });
        auto *root = new ViewController;
        // The plain root gives the navigator a navigation controller to push the pager onto, so
        // the pager is not itself the root.
        window.setRootViewController(new NavigationController(root));
        auto *pager = qobject_cast<MessageViewController *>(
            Navigator::sharedInstance().openURL(u"tt://message/anyone"_s));
        EXPECT_NE(pager, nullptr);
        // EXPECT does not stop the method when the cast failed, so the condition tests the pointer
        // before it is used.
        EXPECT_TRUE(waitUntil([&] { return pager && pager->isViewVisible(); }));
        return pager;
    }
};

TEST_F(MessageViewControllerTest, OnePageAboveTheToolbar)
{
    MessageViewController *pager = showPager();
    ASSERT_NE(pager, nullptr);
    EXPECT_TRUE(pager->hidesBottomBarWhenPushed());
    const QRect bounds = pager->view()->rect();
    // Scroll view and toolbar share the height without gap or overlap. In a view 480 high the
    // pages take 0 to 435 and the toolbar starts at 436.
    EXPECT_EQ(pager->scrollView()->geometry(), QRect(0, 0, bounds.width(), bounds.height() - 44));
    EXPECT_EQ(pager->toolbar()->geometry(), QRect(0, bounds.height() - 44, bounds.width(), 44));
    EXPECT_EQ(pager->scrollView()->numberOfPages(), 1);
    EXPECT_EQ(pager->currentIndex(), 0);

    // Reply, the star, the bin and the action button, with flexible space between.
    using S = BarButtonItem::SystemItem;
    QList<S> kinds;
    for (BarButtonItem *item : pager->toolbar()->items())
        kinds << item->system();
    // The star is the item of kind None, as it is not one of the system items. The extra
    // parentheses keep the macro from splitting the list at its commas.
    EXPECT_EQ(kinds, (QList<S>{S::Reply, S::FlexibleSpace, S::None, S::FlexibleSpace, S::Trash,
                               S::FlexibleSpace, S::Action}));
    EXPECT_EQ(pager->favoriteButton()->image(), HiResImage::imageNamed(u"hollowStar-32.png"_s));
    EXPECT_FALSE(pager->favoriteButton()->image().isNull());
    EXPECT_TRUE(pager->favoriteButton()->isEnabled());
    EXPECT_TRUE(pager->deleteButton()->isEnabled());

    // The page that shows index 3 is the one of index 0.
    MessageDetailViewController *page = pager->pageController(0);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(pager->pageController(3), page);
    EXPECT_EQ(pager->pageController(1), nullptr);
    saveScreenshot(Application::sharedInstance().window().grab().toImage(), u"message-pager"_s);
}

TEST_F(MessageViewControllerTest, ThePageLaysOutAnEmptyBubbleUnderTheNames)
{
    MessageViewController *pager = showPager();
    ASSERT_NE(pager, nullptr);
    MessageDetailViewController *page = pager->pageController(0);
    ASSERT_NE(page, nullptr);
    // Kept from before the resize, as the last checks measure the growth against it.
    const int height = page->view()->height();
    EXPECT_EQ(page->view()->size(), pager->scrollView()->size());
    // The bubble reaches 3 pixels past both sides of a 320 pixel page: it runs from -3 to 323. It
    // starts at 60 and ends 44 above the foot, so a page 436 high gives it 332.
    EXPECT_EQ(page->bubbleView()->geometry(), QRect(-3, 60, 326, height - 60 - 44));
    // The label's top of 25 plus its height adds up to exactly the bubble's height.
    EXPECT_EQ(page->messageLabel()->geometry(), QRect(3, 25, 320, height - 60 - 44 - 25));
    EXPECT_EQ(page->pictureView()->geometry(), QRect(15, 15, 48, 48));
    EXPECT_EQ(page->nameLabel()->geometry(), QRect(78, 15, 172, 20));
    EXPECT_EQ(page->screenNameLabel()->geometry(), QRect(78, 43, 172, 20));
    EXPECT_TRUE(page->nameLabel()->font().bold());
    EXPECT_TRUE(page->nameLabel()->text().isEmpty());
    EXPECT_TRUE(page->screenNameLabel()->text().isEmpty());
    // The picture is named as the bundle's file is.
    EXPECT_EQ(page->pictureView()->urlPath(), u"bundle://checkmark-32.png"_s);
    EXPECT_FALSE(page->pictureView()->loadedImage().isNull());

    // A taller view moves the bubble's foot with it.
    pager->view()->resize(pager->view()->width(), pager->view()->height() + 40);
    // The page may get its new size only once events have run, hence the wait. The bubble's top
    // stays at 60 and its height takes all 40 added pixels.
    EXPECT_TRUE(waitUntil([&] { return page->view()->height() == height + 40; }));
    EXPECT_EQ(page->bubbleView()->geometry(), QRect(-3, 60, 326, height + 40 - 60 - 44));
}
