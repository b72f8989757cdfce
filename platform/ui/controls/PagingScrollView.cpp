/*
 * Holds at most three page widgets, the current one and its neighbours, and has the data source
 * make them as they come near. Swipes and calls in code both pass through setCurrentPageIndex,
 * which runs loadVisiblePages and then tells the data source. reloadData starts afresh with a new
 * page count. The data source is a plain pointer guarded by a lifetime token, so it is read
 * through dataSource().
 */
#include "PagingScrollView.h"

#include "PagingScrollViewDataSource.h"

#include <QMouseEvent>

#include <cmath>

namespace {
constexpr int pageSwipeDistance = 40;
}

PagingScrollView::PagingScrollView(QWidget *parent) : QWidget(parent)
{}

PagingScrollView::~PagingScrollView() = default;

PagingScrollViewDataSource *PagingScrollView::dataSource() const
{
    return m_dataSourceToken.expired() ? nullptr : m_dataSource;
}

void PagingScrollView::setDataSource(PagingScrollViewDataSource *dataSource)
{
    m_dataSource = dataSource;
    m_dataSourceToken = dataSource ? dataSource->lifetimeToken() : std::weak_ptr<void>();
    reloadData();
}

void PagingScrollView::reloadData()
{
    // deleteLater lets a page that is still handling an event finish before it goes.
    for (const QPointer<QWidget> &page : std::as_const(m_pages))
        if (page)
            page->deleteLater();
    m_pages.clear();
    PagingScrollViewDataSource *source = dataSource();
    m_pageCount = source ? std::max(0, source->numberOfPagesInPagingScrollView(this)) : 0;
    // Five pages cut to three move index 4 to 2, without a pagingScrollViewDidChangePage call; no
    // pages give index 0.
    m_current = std::clamp(m_current, 0, std::max(0, m_pageCount - 1));
    loadVisiblePages();
}

void PagingScrollView::setCurrentPageIndex(int index)
{
    const int page = std::clamp(index, 0, std::max(0, m_pageCount - 1));
    if (page == m_current)
        return;
    m_current = page;
    loadVisiblePages();
    if (PagingScrollViewDataSource *source = dataSource())
        source->pagingScrollViewDidChangePage(this);
}

void PagingScrollView::loadVisiblePages()
{
    PagingScrollViewDataSource *source = dataSource();
    for (auto it = m_pages.begin(); it != m_pages.end();) {
        // A page destroyed elsewhere leaves a null pointer, which is dropped here and made again
        // below.
        if (std::abs(it.key() - m_current) > 1 || !it.value()) {
            if (it.value())
                it.value()->deleteLater();
            it = m_pages.erase(it);
        } else {
            ++it;
        }
    }
    for (int index = m_current - 1; index <= m_current + 1; ++index) {
        if (index < 0 || index >= m_pageCount || !source)
            continue;
        QPointer<QWidget> &page = m_pages[index];
        if (!page) {
            page = source->pagingScrollViewPageAtIndex(this, index);
            if (!page) {
                // The lookup above inserted an empty entry, so it is taken out again.
                m_pages.remove(index);
                continue;
            }
            page->setParent(this);
        }
        // Neighbours wait just outside the view, as on a scrolling strip.
        page->setGeometry((index - m_current) * width(), 0, width(), height());
        // setParent hides a widget, so the current page has to be shown explicitly.
        page->setVisible(index == m_current);
    }
}

void PagingScrollView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    loadVisiblePages();
}

void PagingScrollView::swipe(int dx)
{
    if (std::abs(dx) >= pageSwipeDistance)
        setCurrentPageIndex(m_current + (dx < 0 ? 1 : -1));
}

void PagingScrollView::mousePressEvent(QMouseEvent *event)
{
    m_pressPoint = event->position().toPoint();
    event->accept();
}

void PagingScrollView::mouseReleaseEvent(QMouseEvent *event)
{
    swipe(event->position().toPoint().x() - m_pressPoint.x());
}
