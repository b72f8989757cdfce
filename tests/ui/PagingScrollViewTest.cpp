/*
 * Swipes through a PagingScrollView with real drag events and checks which pages exist, which one
 * is current and when the data source hears of a change. One test feeds the view plain numbered
 * labels, the other goes through PhotoViewController, which pages over a small album with a
 * missing caption and a URL that can't be loaded.
 */
#include "TableTestSupport.h"

#include "platform/ui/controls/PagingScrollView.h"
#include "platform/ui/controls/PagingScrollViewDataSource.h"
#include "platform/ui/media/PhotoViewController.h"

#include <QLabel>

namespace {

class NumberedPages : public PagingScrollViewDataSource
{
public:
    int numberOfPagesInPagingScrollView(PagingScrollView *) override { return count; }
    QWidget *pagingScrollViewPageAtIndex(PagingScrollView *, int index) override
    {
        made.append(index);
        return new QLabel(QString::number(index));
    }
    // Reads the index from the view instead of counting, so the view must have moved to the new
    // page before it calls this.
    void pagingScrollViewDidChangePage(PagingScrollView *view) override
    {
        changes.append(view->currentPageIndex());
    }
    int count = 5;
    QList<int> made;
    QList<int> changes;
};

// A drag to the left turns to the next page, one to the right goes back. The height 100 lies
// inside both views used here.
void swipe(QWidget *view, int fromX, int toX)
{
    touch::drag(view, QPoint(fromX, 100), QPoint(toX, 100));
}

class Album : public PhotoSource
{
public:
    QString title() const override { return "Store"; }
    int numberOfPhotos() const override { return 3; }
    // Photo 1 has a null caption, so the viewer has a label to hide; an index outside 0 to 2 gives
    // null.
    PhotoPtr photoAtIndex(int index) const override
    {
        if (index < 0 || index >= 3)
            return nullptr;
        // The last one has a scheme the image loader refuses.
        const QString url = index == 2 ? "ftp://host/p.png" : "bundle://missing.png";
        return std::make_shared<Photo>(url,
                                       index == 1 ? QString() : QString("Photo %1").arg(index));
    }
};

} // namespace

class PagingScrollViewTest : public UiFixture
{
};

TEST_F(PagingScrollViewTest, SwipesTurnPagesAndOnlyNeighboursExist)
{
    NumberedPages pages;
    PagingScrollView view;
    view.resize(320, 200);
    view.setDataSource(&pages);
    view.show();
    // Page 0 and its one neighbour; page 2 isn't asked for until a swipe brings it near.
    EXPECT_EQ(pages.made, QList<int>({0, 1}));
    swipe(&view, 250, 50);
    swipe(&view, 250, 50);
    EXPECT_EQ(view.currentPageIndex(), 2);
    EXPECT_EQ(pages.changes, QList<int>({1, 2}));
    // Runs the pending deleteLater() calls, so pages the view has let go are really gone before
    // the checks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(view.pageAtIndex(0), nullptr);
    ASSERT_NE(view.pageAtIndex(2), nullptr);
    EXPECT_TRUE(view.pageAtIndex(2)->isVisible());
    EXPECT_EQ(view.pageAtIndex(2)->geometry(), view.rect());
    // 200 pixels turn the page, the 20 of the next swipe don't.
    swipe(&view, 50, 250);
    EXPECT_EQ(view.currentPageIndex(), 1);
    swipe(&view, 100, 120); // too short
    EXPECT_EQ(view.currentPageIndex(), 1);
    // Five pages, so 10 is cut to the last index, 4.
    view.setCurrentPageIndex(10);
    EXPECT_EQ(view.currentPageIndex(), 4);
}

TEST_F(PagingScrollViewTest, PhotoViewerPagesThroughItsSource)
{
    PhotoViewController viewer(std::make_shared<Album>());
    QImage placeholder(8, 8, QImage::Format_RGB32);
    placeholder.fill(Qt::gray);
    viewer.setDefaultImage(placeholder);
    QWidget *view = viewer.view();
    view->resize(320, 480);
    view->show();
    EXPECT_EQ(viewer.title(), "Store");
    EXPECT_EQ(viewer.captionLabel()->text(), "Photo 0");
    swipe(viewer.scrollView(), 250, 50);
    EXPECT_EQ(viewer.centerPhotoIndex(), 1);
    EXPECT_TRUE(viewer.captionLabel()->isHidden());
    viewer.setCenterPhotoIndex(2);
    EXPECT_EQ(viewer.centerPhoto()->URL(), "ftp://host/p.png");
    // An unknown scheme loads nothing; the default image shows.
    auto *image = qobject_cast<URLImageView *>(viewer.scrollView()->pageAtIndex(2));
    ASSERT_NE(image, nullptr);
    // The loaded image stays null while image() answers the placeholder, so the two have to be
    // asked separately.
    EXPECT_TRUE(image->loadedImage().isNull());
    EXPECT_EQ(image->image(), placeholder);
}
