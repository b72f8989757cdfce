/*
 * Runs a pager of message pages above a toolbar and acts as the scroll view's data source. The
 * scroll view asks for the page count and for page widgets, which come from a small ring of page
 * controllers filled on demand. The current index is kept here, so it can be set before the view
 * exists and is handed to the scroll view at load and at each appearance. Changes travel both
 * ways: setCurrentIndex() moves the scroll view, and the page-change callback copies its index
 * back; both then refresh the toolbar.
 */
#include "MessageViewController.h"

#include "MessageDetailViewController.h"

#include "Classes/shell/styles/HiResImage.h"

#include "platform/ui/controls/PagingScrollView.h"
#include "platform/ui/navigation/BarButtonItem.h"
#include "platform/ui/navigation/Toolbar.h"
#include "platform/ui/styles/StyleSheet.h"

#include <QEvent>

using namespace Qt::StringLiterals;

MessageViewController::MessageViewController(const QString &, QObject *parent)
    : ViewController(parent)
{
    setHidesBottomBarWhenPushed(true);
}

MessageViewController::~MessageViewController() = default;

MessageDetailViewController *MessageViewController::pageController(int index) const
{
    // In C++ the remainder of a negative number is not positive, and the cast to size_t would turn
    // it into a huge array index.
    if (index < 0)
        return nullptr;
    // The slot is found by remainder alone: with three slots, pages 1 and 4 both give slot 1, so
    // the result is the controller that serves the index, which may be showing another page of the
    // same slot.
    return m_pages[std::size_t(index % kReusablePages)];
}

void MessageViewController::loadView()
{
    ViewController::loadView();
    QWidget *root = view();

    m_scrollView = new PagingScrollView(root);
    QPalette palette = m_scrollView->palette();
    palette.setColor(QPalette::Window,
                     StyleSheet::globalStyleSheet()->groupedTableBackgroundColor());
    m_scrollView->setPalette(palette);
    m_scrollView->setAutoFillBackground(true);

    m_toolbar = new Toolbar(root);
    // The items belong to the screen, which destroys its view (and the toolbar) first.
    auto *reply = BarButtonItem::systemItem(BarButtonItem::SystemItem::Reply, this);
    connect(reply, &BarButtonItem::triggered, this, &MessageViewController::onReplyButton);
    m_favoriteButton = new BarButtonItem(HiResImage::imageNamed(u"hollowStar-32.png"_s),
                                         BarButtonItem::Style::Plain, this);
    connect(m_favoriteButton, &BarButtonItem::triggered, this,
            &MessageViewController::onFavoriteButton);
    m_deleteButton = BarButtonItem::systemItem(BarButtonItem::SystemItem::Trash, this);
    connect(m_deleteButton, &BarButtonItem::triggered, this,
            &MessageViewController::onDeleteButton);
    auto *extras = BarButtonItem::systemItem(BarButtonItem::SystemItem::Action, this);
    connect(extras, &BarButtonItem::triggered, this, &MessageViewController::onExtrasButton);
    // Each gap needs an item of its own, so every call makes a new flexible space; three of them
    // spread the four buttons over the bar's width.
    const auto space = [this] {
        return BarButtonItem::systemItem(BarButtonItem::SystemItem::FlexibleSpace, this);
    };
    m_toolbar->setItems(
        {reply, space(), m_favoriteButton, space(), m_deleteButton, space(), extras});

    // The frames come before the data source, because pagingScrollViewPageAtIndex() sizes a page
    // to the scroll view's size at the time it is asked.
    layoutPager();
    m_scrollView->setDataSource(this);
    m_scrollView->setCurrentPageIndex(m_currentIndex);
    root->installEventFilter(this);
    updateToolbar();
}

void MessageViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    layoutPager();
    // Applied after the layout, so the scroll view goes to the page with its present size and not
    // an earlier one.
    if (m_scrollView)
        m_scrollView->setCurrentPageIndex(m_currentIndex);
    updateToolbar();
}

bool MessageViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (isViewLoaded() && watched == view() && event->type() == QEvent::Resize)
        layoutPager();
    return ViewController::eventFilter(watched, event);
}

void MessageViewController::layoutPager()
{
    if (!m_scrollView || !m_toolbar)
        return;
    const QRect bounds = view()->rect();
    // For a view 460 high the pages get 416 and the toolbar starts at y 416. In a view under 44
    // high the pages shrink to 0 and the toolbar, still at the bottom edge, runs past the top.
    m_scrollView->setGeometry(0, 0, bounds.width(), std::max(0, bounds.height() - kToolbarHeight));
    m_toolbar->setGeometry(0, bounds.height() - kToolbarHeight, bounds.width(), kToolbarHeight);
}

void MessageViewController::setCurrentIndex(int index)
{
    // With one page the range is 0 to 0, so every index becomes 0. std::clamp needs its low bound
    // not above the high one, so the page count must stay at least 1.
    m_currentIndex = std::clamp(index, 0, kPageCount - 1);
    // Before the view is loaded the index is just stored; loadView() passes it on.
    if (m_scrollView)
        m_scrollView->setCurrentPageIndex(m_currentIndex);
    updateToolbar();
}

// Both buttons are checked for null because setCurrentIndex() can come here before loadView() has
// made them.
void MessageViewController::updateToolbar()
{
    if (m_favoriteButton) {
        m_favoriteButton->setImage(
            HiResImage::imageNamed(isFavorite() ? u"solidStar-32.png"_s : u"hollowStar-32.png"_s));
        m_favoriteButton->setEnabled(true);
    }
    if (m_deleteButton)
        m_deleteButton->setEnabled(canDeleteCurrentMessage());
}

int MessageViewController::numberOfPagesInPagingScrollView(PagingScrollView *)
{
    return kPageCount;
}

QWidget *MessageViewController::pagingScrollViewPageAtIndex(PagingScrollView *scrollView, int index)
{
    if (index < 0)
        return nullptr;
    // Taken by reference, so that the assignment below fills the slot itself; a slot whose
    // controller was destroyed reads as null and is filled again.
    QPointer<MessageDetailViewController> &page = m_pages[std::size_t(index % kReusablePages)];
    if (!page)
        page = new MessageDetailViewController(this);
    QWidget *pageView = page->view();
    pageView->resize(scrollView->size());
    page->beginAppearance(true, false);
    return pageView;
}

void MessageViewController::pagingScrollViewDidChangePage(PagingScrollView *scrollView)
{
    // The scroll view has already moved, so its index is copied without calling setCurrentIndex(),
    // which would send it back.
    m_currentIndex = scrollView->currentPageIndex();
    updateToolbar();
}
