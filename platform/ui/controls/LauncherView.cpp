/*
 * Arranges launcher items in pages of icon buttons and handles choosing, swiping between pages and
 * an edit mode entered by holding an icon. m_pages is the model; m_buttons is a flat list in the
 * same order, rebuilt whenever items change and merely placed again when the size, grid or page
 * changes. Mouse events on icons are watched by an event filter, those on the free area arrive
 * directly, and both end in setCurrentPageIndex. The delegate is looked up and tested for null at
 * each notification.
 */
#include "LauncherView.h"

#include "LauncherButton.h"
#include "LauncherViewDelegate.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace {
constexpr int swipeDistance = 40;
}

LauncherView::LauncherView(QWidget *parent) : QWidget(parent)
{
    m_holdTimer.setSingleShot(true);
    m_holdTimer.setInterval(700);
    connect(&m_holdTimer, &QTimer::timeout, this, [this] { beginEditing(); });
}

LauncherView::~LauncherView() = default;

LauncherViewDelegate *LauncherView::delegate() const
{
    return m_delegate.get();
}

void LauncherView::setDelegate(LauncherViewDelegate *delegate)
{
    m_delegate.set(delegate);
}

void LauncherView::setPages(const QList<QList<LauncherItemPtr>> &pages)
{
    m_pages = pages;
    // Fewer pages may leave the current one past the end; with no pages at all the index becomes
    // 0.
    m_currentPage = std::clamp(m_currentPage, 0, std::max(0, pageCount() - 1));
    rebuildButtons();
}

void LauncherView::addItem(const LauncherItemPtr &item, bool animated)
{
    Q_UNUSED(animated)
    const int perPage = m_columnCount * rowCount();
    // Only the last page is considered, so gaps on earlier pages stay. With 3 columns and 3 rows
    // the tenth item starts a new page. The row count comes from the present height, so items
    // added before the view is sized are spread differently.
    if (m_pages.isEmpty() || m_pages.last().size() >= perPage)
        m_pages.append(QList<LauncherItemPtr>());
    m_pages.last().append(item);
    rebuildButtons();
}

void LauncherView::removeItem(const LauncherItemPtr &item, bool animated)
{
    Q_UNUSED(animated)
    for (auto &page : m_pages) {
        if (page.removeOne(item)) {
            // Drops every empty page, not just one emptied by this removal. It changes the list
            // being looped over, so the loop must not continue; hence the return below.
            m_pages.removeAll(QList<LauncherItemPtr>());
            m_currentPage = std::clamp(m_currentPage, 0, std::max(0, pageCount() - 1));
            rebuildButtons();
            return;
        }
    }
}

LauncherItemPtr LauncherView::itemWithURL(const QString &URL) const
{
    for (const auto &page : m_pages)
        for (const LauncherItemPtr &item : page)
            if (item->URL() == URL)
                return item;
    return nullptr;
}

void LauncherView::setColumnCount(int columns)
{
    // At least one column, as the layout divides by this number. Items are not moved between pages
    // here; those whose row no longer fits are hidden by layoutButtons.
    m_columnCount = std::max(1, columns);
    layoutButtons();
}

int LauncherView::rowCount() const
{
    return std::max(1, (height() - pagerHeight) / m_buttonHeight);
}

void LauncherView::setButtonHeight(int height)
{
    m_buttonHeight = std::max(1, height);
    layoutButtons();
}

void LauncherView::setCurrentPageIndex(int index)
{
    const int page = std::clamp(index, 0, std::max(0, pageCount() - 1));
    if (page == m_currentPage)
        return;
    m_currentPage = page;
    layoutButtons();
    update();
}

LauncherButton *LauncherView::buttonForItem(const LauncherItemPtr &item) const
{
    for (LauncherButton *button : m_buttons)
        if (button->item() == item)
            return button;
    return nullptr;
}

void LauncherView::rebuildButtons()
{
    // Deletion is deferred because this can run from a button's own deleteTapped signal, with that
    // button's press handler still on the stack.
    for (LauncherButton *button : std::as_const(m_buttons))
        button->deleteLater();
    m_buttons.clear();
    for (const auto &page : m_pages) {
        for (const LauncherItemPtr &item : page) {
            auto *button = new LauncherButton(item, this);
            // New buttons take over the edit state, so deleting one icon leaves the badges on the
            // others.
            button->setEditing(m_editing);
            button->installEventFilter(this);
            connect(button, &QAbstractButton::pressed, this,
                    [this, button] { buttonTouchedDown(button); });
            connect(button, &QAbstractButton::clicked, this,
                    [this, button] { buttonTouchedUpInside(button); });
            connect(button, &LauncherButton::deleteTapped, this, [this, button] {
                // This copy keeps the item alive for the delegate after removeItem has taken it
                // out of the pages.
                const LauncherItemPtr item = button->item();
                removeItem(item, true);
                if (LauncherViewDelegate *d = delegate())
                    d->launcherViewDidRemoveItem(this, item);
            });
            m_buttons.append(button);
        }
    }
    layoutButtons();
    update();
}

void LauncherView::layoutButtons()
{
    const int columnWidth = std::max(1, width() / m_columnCount);
    int index = 0;
    for (int page = 0; page < m_pages.size(); ++page) {
        for (int position = 0; position < m_pages[page].size(); ++position, ++index) {
            // index runs on across pages, so m_buttons must hold its buttons in exactly the order
            // of m_pages.
            LauncherButton *button = m_buttons.value(index);
            if (!button)
                return;
            // With 4 columns, position 9 lands in row 2, column 1, both counted from 0.
            const int row = position / m_columnCount;
            const int column = position % m_columnCount;
            button->setGeometry(column * columnWidth, row * m_buttonHeight, columnWidth,
                                m_buttonHeight);
            // This also shows freshly built buttons, since children added to a visible widget
            // start out hidden.
            button->setVisible(page == m_currentPage && row < rowCount());
        }
    }
}

void LauncherView::beginEditing()
{
    if (m_editing)
        return;
    m_editing = true;
    for (LauncherButton *button : std::as_const(m_buttons)) {
        button->setEditing(true);
        // The hold that began editing does not also choose the item.
        button->setDown(false);
    }
    if (LauncherViewDelegate *d = delegate())
        d->launcherViewDidBeginEditing(this);
}

void LauncherView::endEditing()
{
    if (!m_editing)
        return;
    m_editing = false;
    for (LauncherButton *button : std::as_const(m_buttons))
        button->setEditing(false);
    if (LauncherViewDelegate *d = delegate())
        d->launcherViewDidEndEditing(this);
}

void LauncherView::buttonTouchedDown(LauncherButton *button)
{
    Q_UNUSED(button)
    if (!m_editing)
        m_holdTimer.start();
}

void LauncherView::buttonTouchedUpOutside(LauncherButton *button)
{
    Q_UNUSED(button)
    m_holdTimer.stop();
}

void LauncherView::buttonTouchedUpInside(LauncherButton *button)
{
    // A short tap must cancel the hold, or editing would begin after the finger has gone.
    m_holdTimer.stop();
    if (m_editing)
        return;
    if (LauncherViewDelegate *d = delegate())
        d->launcherViewDidSelectItem(this, button->item());
}

bool LauncherView::eventFilter(QObject *watched, QEvent *event)
{
    // A swipe that starts on an icon still turns the page.
    auto *button = qobject_cast<LauncherButton *>(watched);
    if (button && event->type() == QEvent::MouseButtonPress) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // Kept in the view's coordinates, as the view's own press handler does, so that the
        // distance can be measured the same way on release.
        m_pressPoint = button->mapToParent(mouse->position().toPoint());
    } else if (button && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (!button->rect().contains(mouse->position().toPoint()))
            buttonTouchedUpOutside(button);
        const int dx = button->mapToParent(mouse->position().toPoint()).x() - m_pressPoint.x();
        if (std::abs(dx) >= swipeDistance && !m_editing) {
            // A swipe chooses nothing.
            button->setDown(false);
            m_holdTimer.stop();
            // Moving left goes to the next page. At either end the index is clamped back to the
            // current page and nothing changes.
            setCurrentPageIndex(m_currentPage + (dx < 0 ? 1 : -1));
        }
    }
    return QWidget::eventFilter(watched, event);
}

void LauncherView::paintEvent(QPaintEvent *)
{
    if (pageCount() < 2)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    constexpr int dot = 7;
    constexpr int gap = 9;
    // Three pages take 3 * 7 + 2 * 9 = 39 pixels, centred across the view.
    const int total = pageCount() * dot + (pageCount() - 1) * gap;
    int x = (width() - total) / 2;
    const int y = height() - pagerHeight + (pagerHeight - dot) / 2;
    for (int page = 0; page < pageCount(); ++page, x += dot + gap) {
        painter.setBrush(page == m_currentPage ? QColor(60, 60, 60) : QColor(180, 180, 180));
        painter.drawEllipse(QRect(x, y, dot, dot));
    }
}

void LauncherView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutButtons();
}

void LauncherView::mousePressEvent(QMouseEvent *event)
{
    m_pressPoint = event->position().toPoint();
    m_swiping = true;
    event->accept();
}

void LauncherView::mouseReleaseEvent(QMouseEvent *event)
{
    // A button that is no longer down ignores its release, which then passes up to this view. No
    // press began here, so it is dropped; otherwise one swipe could turn two pages.
    if (!m_swiping)
        return;
    m_swiping = false;
    const int dx = event->position().toPoint().x() - m_pressPoint.x();
    if (std::abs(dx) >= swipeDistance)
        setCurrentPageIndex(m_currentPage + (dx < 0 ? 1 : -1));
    else if (m_pressPoint.y() >= height() - pagerHeight)
        // A tap on the dots turns one page towards the side tapped.
        setCurrentPageIndex(m_currentPage + (m_pressPoint.x() > width() / 2 ? 1 : -1));
}
