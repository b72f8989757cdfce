/*
 * Shows rows from a data source while keeping cells only for those in sight. Loading runs in a
 * fixed order: rebuildSections asks for the counts and the header and footer views,
 * computeGeometry turns them into positions, and layoutCells places cells for the visible range.
 * Positions are in the coordinates of m_content, and scrolling moves that widget by the negative
 * offset. Cells that leave the visible range go to a pool by reuse identifier, from which the data
 * source can take them again.
 */
#include "TableView.h"

#include "SearchBar.h"
#include "TableSectionIndexView.h"
#include "TableViewCell.h"
#include "TableViewDelegate.h"
#include "platform/ui/app/Animation.h"
#include "platform/ui/styles/StyleSheet.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QVariantAnimation>

#include <set>

namespace {

constexpr int groupedGap = 10;
constexpr int plainHeaderHeight = 22;
constexpr int groupedHeaderHeight = 36;
// These marks are kept as properties on the widgets themselves, so they last as long as the
// widget: one says that a cell's signals are already connected, the other that a dropped header or
// footer view is to be hidden rather than deleted.
const char *const connectedProperty = "kolvoTableConnected";
const char *const retainedProperty = "kolvoTableRetainedView";

// A header, footer or table header view's height: a fixed height when it has one, else its
// size hint, else its current height.
int heightOfView(const QWidget *view)
{
    if (!view)
        return 0;
    // Qt's setFixedHeight makes the minimum and maximum equal, which is how a fixed height is
    // recognised. A plain QWidget without a layout has no valid size hint and ends up with its
    // current height.
    if (view->minimumHeight() > 0 && view->minimumHeight() == view->maximumHeight())
        return view->minimumHeight();
    if (view->sizeHint().isValid())
        return view->sizeHint().height();
    return view->height();
}

double animationSeconds(bool animated)
{
    return animated ? Animation::defaultDuration : 0.0;
}

// A colour as a Qt style sheet writes it, with its alpha when it has one.
QString styleSheetColor(const QColor &color)
{
    // Black at alpha 128 becomes #80000000, with the alpha first; opaque black is written #000000.
    return color.name(color.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb);
}

} // namespace

TableView::TableView(Style style, QWidget *parent)
    : QWidget(parent), m_style(style), m_content(new QWidget(this)),
      m_indexView(new TableSectionIndexView(this))
{
    const auto sheet = StyleSheet::globalStyleSheet();
    m_backgroundColor = style == Style::Grouped ? sheet->groupedTableBackgroundColor()
                                                : sheet->tableBackgroundColor();
    m_cellBackgroundColor = sheet->tableCellBackgroundColor();
    m_indexView->hide();
    // The index view is a child of this table, so the captured pointer does not outlive it.
    m_indexView->setHandler([this](int index) { scrollToSectionIndex(index); });
    resize(320, 416);
}

TableView::~TableView() = default;

void TableView::setDataSource(std::shared_ptr<TableViewDataSource> dataSource)
{
    // Only stores the source; rows and sections are read from it by reloadData.
    m_dataSource = std::move(dataSource);
}

TableViewDelegate *TableView::delegate() const
{
    return liveDelegate();
}

void TableView::setDelegate(TableViewDelegate *delegate)
{
    m_delegate.set(delegate);
}

TableViewDelegate *TableView::liveDelegate() const
{
    return m_delegate.get();
}

void TableView::setTableHeaderView(QWidget *view)
{
    // Setting the same view again has to stop here, because letGoOfView below could delete the
    // very view being set. A changed height of that view is therefore not picked up by this call.
    if (m_tableHeaderView == view)
        return;
    // The inset is given back before the view is let go, since letting go may delete the bar, and
    // a bar that lives on should not keep this table's inset.
    if (auto *bar = qobject_cast<SearchBar *>(m_tableHeaderView))
        bar->setTrailingInset(0);
    letGoOfView(m_tableHeaderView);
    m_tableHeaderView = view;
    if (view) {
        view->setParent(m_content);
        view->show();
    }
    // The header's height shifts each row below it, so all positions are worked out again before
    // the cells are placed.
    computeGeometry();
    layoutCells(false);
}

void TableView::setTableFooterView(QWidget *view)
{
    if (m_tableFooterView == view)
        return;
    letGoOfView(m_tableFooterView);
    m_tableFooterView = view;
    if (view) {
        view->setParent(m_content);
        view->show();
    }
    computeGeometry();
    layoutCells(false);
}

void TableView::retainView(QWidget *view)
{
    if (view)
        view->setProperty(retainedProperty, true);
}

void TableView::letGoOfView(QWidget *view)
{
    // A view that has meanwhile been given another parent no longer belongs to the table and is
    // left alone.
    if (!view || view->parentWidget() != m_content)
        return;
    // A retained view moves from the content to the table itself: it is out of sight but still
    // owned, and is destroyed with the table unless it is given another parent.
    if (view->property(retainedProperty).toBool()) {
        view->hide();
        view->setParent(this);
        return;
    }
    delete view;
}

void TableView::setBackgroundView(QWidget *view)
{
    if (m_backgroundView == view)
        return;
    // The previous background is deleted here whether or not it was marked by retainView.
    delete m_backgroundView.data();
    m_backgroundView = view;
    if (view) {
        // Changing the parent hides a widget, so it has to be shown again; lowering it puts it
        // beneath the rows.
        view->setParent(this);
        view->setGeometry(rect());
        view->lower();
        view->show();
    }
    update();
}

void TableView::setBackgroundColor(const QColor &color)
{
    m_backgroundColor = color;
    update();
}

void TableView::setCellBackgroundColor(const QColor &color)
{
    m_cellBackgroundColor = color;
    // Cells in the reuse pool are not touched: configureCell gives them the current colour when
    // they are placed again.
    for (TableViewCell *cell : std::as_const(m_visible))
        cell->setTableBackgroundColor(color);
}

void TableView::setSeparatorsVisible(bool visible)
{
    m_separatorsVisible = visible;
    for (TableViewCell *cell : std::as_const(m_visible))
        cell->setSeparatorVisible(visible);
}

QSize TableView::contentSize() const
{
    return {width(), m_contentHeight};
}

void TableView::setContentInset(const QMargins &inset)
{
    m_contentInset = inset;
    clampOffset();
    applyOffset();
}

void TableView::setContentOffset(const QPoint &offset, bool animated)
{
    // A running scroll is stopped first, or its next step would overwrite the new offset. It is
    // deleted later rather than at once, because a delegate told of scrolling may call this method
    // from inside the animation's own signal.
    if (m_scrollAnimation) {
        m_scrollAnimation->stop();
        m_scrollAnimation->deleteLater();
        m_scrollAnimation = nullptr;
    }
    if (animated && !Animation::durationsDisabled()) {
        m_scrollAnimation = new QVariantAnimation(this);
        m_scrollAnimation->setStartValue(m_contentOffset);
        // The target is not limited here; each step is clamped instead, so a target beyond the end
        // comes to rest at the limit.
        m_scrollAnimation->setEndValue(offset);
        m_scrollAnimation->setDuration(int(Animation::defaultDuration * 1000));
        connect(m_scrollAnimation, &QVariantAnimation::valueChanged, this,
                [this](const QVariant &value) {
                    m_contentOffset = value.toPoint();
                    clampOffset();
                    applyOffset();
                });
        m_scrollAnimation->start();
        return;
    }
    m_contentOffset = offset;
    clampOffset();
    applyOffset();
}

void TableView::clampOffset()
{
    const int minimum = -m_contentInset.top();
    // With no insets, 1000 of content in a height of 416 allows offsets from 0 to 584. Content of
    // 300 would give -116, which is raised to the minimum so that a short table stays at its top.
    // A top inset of 50 makes -50 the resting offset.
    const int maximum = qMax(minimum, m_contentHeight + m_contentInset.bottom() - height());
    m_contentOffset = QPoint(0, qBound(minimum, m_contentOffset.y(), maximum));
}

void TableView::applyOffset()
{
    m_content->setGeometry(0, -m_contentOffset.y(), width(), qMax(m_contentHeight, height()));
    // Cells are placed before the delegate is told, so that it finds the rows of the new position
    // when it asks.
    layoutCells(false);
    if (auto *delegate = liveDelegate())
        delegate->scrollViewDidScroll(this);
}

void TableView::scrollToRowAtIndexPath(const IndexPath &indexPath, ScrollPosition position,
                                       bool animated)
{
    if (!isValidIndexPath(indexPath))
        return;
    const QRect row = rectForRowAtIndexPath(indexPath);
    int y = m_contentOffset.y();
    // For a row at 500 with height 44 in a table 416 high, Top gives 500, Middle 500 + 22 - 208 =
    // 314 and Bottom 544 - 416 = 128. The added 1 is there because QRect::bottom() is the last
    // pixel inside the rectangle. None moves just far enough to show the row and leaves the offset
    // alone when it is already in sight. setContentOffset limits the result.
    switch (position) {
    case ScrollPosition::Top:
        y = row.top();
        break;
    case ScrollPosition::Middle:
        y = row.top() + row.height() / 2 - height() / 2;
        break;
    case ScrollPosition::Bottom:
        y = row.bottom() + 1 - height();
        break;
    case ScrollPosition::None:
        if (row.top() < y)
            y = row.top();
        else if (row.bottom() + 1 > y + height())
            y = row.bottom() + 1 - height();
        break;
    }
    setContentOffset(QPoint(0, y), animated);
}

int TableView::numberOfRowsInSection(int section) const
{
    if (section < 0 || section >= m_sections.size())
        return 0;
    // Counts the rows of the last computed layout and does not ask the data source, so the answer
    // can lag behind changed data until the layout is rebuilt.
    return int(m_sections.at(section).rowHeights.size());
}

bool TableView::isValidIndexPath(const IndexPath &indexPath) const
{
    return indexPath.section >= 0 && indexPath.section < m_sections.size() && indexPath.row >= 0 &&
           indexPath.row < numberOfRowsInSection(indexPath.section);
}

int TableView::rowWidth() const
{
    // Depends on the index titles, so these have to be set before computeGeometry runs. A table
    // 320 wide with an index has rows 290 wide.
    return width() - (m_indexView->titles().isEmpty() ? 0 : TableSectionIndexView::indexWidth);
}

QRect TableView::rectForRowAtIndexPath(const IndexPath &indexPath) const
{
    if (!isValidIndexPath(indexPath))
        return {};
    const Section &section = m_sections.at(indexPath.section);
    return QRect(0, section.rowTops.at(indexPath.row), rowWidth(),
                 section.rowHeights.at(indexPath.row));
}

QRect TableView::rectForSection(int section) const
{
    if (section < 0 || section >= m_sections.size())
        return {};
    const Section &s = m_sections.at(section);
    // The section's span takes in its header, its footer and the grouped gaps.
    return QRect(0, s.top, rowWidth(), s.bottom - s.top);
}

QRect TableView::rectForHeaderInSection(int section) const
{
    if (section < 0 || section >= m_sections.size())
        return {};
    const Section &s = m_sections.at(section);
    // This is the header's place in the layout, not where pinSectionHeaders may have moved it.
    return QRect(0, s.top, rowWidth(), s.headerHeight);
}

QWidget *TableView::headerViewForSection(int section) const
{
    return section >= 0 && section < m_sections.size() ? m_sections.at(section).header.data()
                                                       : nullptr;
}

QWidget *TableView::footerViewForSection(int section) const
{
    return section >= 0 && section < m_sections.size() ? m_sections.at(section).footer.data()
                                                       : nullptr;
}

IndexPath TableView::indexPathForRowAtPoint(const QPoint &point) const
{
    // The point is in content coordinates, like the row positions. A point over the section index,
    // a header, a footer or a gap belongs to no row and gives a default index path.
    if (point.x() < 0 || point.x() >= rowWidth())
        return {};
    for (int s = 0; s < m_sections.size(); ++s) {
        const Section &section = m_sections.at(s);
        if (point.y() < section.top || point.y() >= section.bottom)
            continue;
        for (int r = 0; r < section.rowTops.size(); ++r) {
            if (point.y() >= section.rowTops.at(r) &&
                point.y() < section.rowTops.at(r) + section.rowHeights.at(r))
                return {s, r};
        }
    }
    return {};
}

IndexPath TableView::indexPathForCell(const TableViewCell *cell) const
{
    // Searches the cells on show; a pooled cell, or one taken out to be animated away, gives a
    // default index path.
    for (auto it = m_visible.cbegin(); it != m_visible.cend(); ++it) {
        if (it.value() == cell)
            return it.key();
    }
    return {};
}

TableViewCell *TableView::cellForRowAtIndexPath(const IndexPath &indexPath) const
{
    return m_visible.value(indexPath, nullptr);
}

QList<IndexPath> TableView::indexPathsForVisibleRows() const
{
    QList<IndexPath> paths = m_visible.keys();
    // Sorted here so that visibleCells, which relies on this list, follows index path order.
    std::sort(paths.begin(), paths.end());
    return paths;
}

QList<TableViewCell *> TableView::visibleCells() const
{
    QList<TableViewCell *> cells;
    for (const IndexPath &path : indexPathsForVisibleRows())
        cells.append(m_visible.value(path));
    return cells;
}

TableViewCell *TableView::dequeueReusableCellWithIdentifier(const QString &identifier)
{
    auto it = m_reusePool.find(identifier);
    if (it == m_reusePool.end() || it->isEmpty())
        return nullptr;
    // The cell leaves the pool, so it is handed out once. It comes back hidden and with its
    // signals still connected; placeCell shows it again.
    return it->takeLast();
}

void TableView::enqueueCell(TableViewCell *cell)
{
    // A cell that was faded out has to be opaque again before its next use.
    if (Animation::alpha(cell) < 1.0)
        Animation::setAlpha(cell, 1.0);
    cell->hide();
    cell->prepareForReuse();
    // Without an identifier no one could ask for the cell again, so it is deleted. Deletion is
    // deferred so that a cell still delivering an event or signal is not destroyed under it.
    if (cell->reuseIdentifier().isEmpty()) {
        cell->deleteLater();
        return;
    }
    QList<TableViewCell *> &pool = m_reusePool[cell->reuseIdentifier()];
    // A cell entered twice could be handed out for two rows at once. Removing it from m_visible is
    // left to the callers.
    if (!pool.contains(cell))
        pool.append(cell);
}

void TableView::removeCellAnimated(TableViewCell *cell, RowAnimation animation)
{
    if (!cell)
        return;
    // The table or the cell may be destroyed before the animation ends, so the final step checks
    // both before it puts the cell in the pool.
    QPointer<TableView> self(this);
    QPointer<TableViewCell> guard(cell);
    auto done = [self, guard] {
        if (self && guard)
            self->enqueueCell(guard);
    };
    const double seconds = animationSeconds(animation != RowAnimation::None);
    const QRect frame = cell->geometry();
    switch (animation) {
    case RowAnimation::None:
        done();
        break;
    case RowAnimation::Fade:
        Animation::fade(cell, 0.0, seconds, done);
        break;
    case RowAnimation::Top:
        // Lowered so that it slides away beneath its neighbours instead of over them.
        cell->lower();
        Animation::moveFrame(cell, frame.translated(0, -frame.height()), seconds, done);
        break;
    case RowAnimation::Left:
        Animation::moveFrame(cell, frame.translated(-frame.width(), 0), seconds, done);
        break;
    case RowAnimation::Right:
        Animation::moveFrame(cell, frame.translated(frame.width(), 0), seconds, done);
        break;
    }
}

QWidget *TableView::makeSectionView(int section, bool header)
{
    // A view from the delegate comes first, then a label made from the data source's title; with
    // neither, the section has no such view. The data source is used without a check, so it has to
    // be set, as rebuildSections makes sure.
    if (auto *delegate = liveDelegate()) {
        QWidget *view = header ? delegate->viewForHeaderInSection(this, section)
                               : delegate->viewForFooterInSection(this, section);
        if (view) {
            view->setParent(m_content);
            view->show();
            return view;
        }
    }
    const QString title = header ? m_dataSource->titleForHeaderInSection(this, section)
                                 : m_dataSource->titleForFooterInSection(this, section);
    if (title.isEmpty())
        return nullptr;
    auto *label = new QLabel(title, m_content);
    const auto sheet = StyleSheet::globalStyleSheet();
    QFont font;
    if (m_style == Style::Plain) {
        font = header ? sheet->tableHeaderFont() : sheet->tableFooterFont();
        label->setStyleSheet(
            QStringLiteral("QLabel{color:%1;padding-left:12px;background:qlineargradient(x1:0,"
                           "y1:0,x2:0,y2:1,stop:0 %2,stop:1 %3);}")
                .arg(styleSheetColor(sheet->tableHeaderTextColor()),
                     styleSheetColor(sheet->tableHeaderTopColor()),
                     styleSheetColor(sheet->tableHeaderBottomColor())));
        label->setFixedHeight(plainHeaderHeight);
    } else {
        font = header ? sheet->tableHeaderFont() : sheet->groupedTableFooterFont();
        label->setStyleSheet(QStringLiteral("QLabel{color:%1;padding:0 20px;}")
                                 .arg(styleSheetColor(sheet->groupedTableHeaderTextColor())));
        label->setWordWrap(true);
        label->setAlignment(header ? Qt::AlignLeft | Qt::AlignBottom : Qt::AlignCenter);
        if (header) {
            // A title too long for one line goes on over more lines rather than being cut;
            // the header grows by the lines added.
            label->setFont(font);
            // The second height is that of the text on a single line, so the difference is what
            // wrapping adds. If one line takes 17 and the title wraps to two, added is 17 and the
            // header becomes 36 + 17 = 53 high.
            const int added =
                label->heightForWidth(qMax(100, width())) - label->heightForWidth(QWIDGETSIZE_MAX);
            label->setFixedHeight(groupedHeaderHeight + qMax(0, added));
        } else
            label->setFixedHeight(qMax(30, label->heightForWidth(qMax(100, width())) + 8));
    }
    label->setFont(font);
    label->show();
    return label;
}

void TableView::rebuildSections()
{
    for (Section &section : m_sections) {
        // Views supplied by the delegate are deleted as well, so it cannot hand out the same one
        // again after a rebuild.
        delete section.header.data();
        delete section.footer.data();
    }
    m_sections.clear();
    m_expectedCounts.clear();
    if (!m_dataSource)
        return;
    const int sections = qMax(0, m_dataSource->numberOfSectionsInTableView(this));
    for (int s = 0; s < sections; ++s) {
        Section section;
        section.header = makeSectionView(s, true);
        section.footer = makeSectionView(s, false);
        m_sections.append(section);
        // The counts are kept for computeGeometry, which can then lay the rows out again, for
        // example on a resize, without asking for them anew. Negative answers count as zero.
        m_expectedCounts.append(qMax(0, m_dataSource->numberOfRowsInSection(this, s)));
    }
}

void TableView::computeGeometry()
{
    const int w = rowWidth();
    // One running y goes down through the table header, the sections and the table footer. A first
    // grouped section with two rows of 44 and no header or footer view starts at 0, has its rows
    // at 10 and 54, and ends at 108 after the lower gap.
    int y = 0;
    if (m_tableHeaderView) {
        const int h = heightOfView(m_tableHeaderView);
        m_tableHeaderView->setGeometry(0, 0, width(), h);
        // The section index lies over the header's right edge: a search bar there keeps its
        // field and Cancel button clear of it.
        if (auto *bar = qobject_cast<SearchBar *>(m_tableHeaderView))
            bar->setTrailingInset(width() - w);
        y += h;
    }
    auto *delegate = liveDelegate();
    for (int s = 0; s < m_sections.size(); ++s) {
        Section &section = m_sections[s];
        section.top = y;
        section.headerHeight = heightOfView(section.header);
        if (m_style == Style::Grouped && !section.header)
            section.headerHeight = groupedGap;
        if (section.header)
            section.header->setGeometry(0, y, w, section.headerHeight);
        y += section.headerHeight;
        const int rows = s < m_expectedCounts.size() ? m_expectedCounts.at(s) : 0;
        section.rowTops.clear();
        section.rowHeights.clear();
        for (int r = 0; r < rows; ++r) {
            // The delegate is asked for the height of each row, not just the visible ones, because
            // later positions depend on it. A negative answer, or no delegate, means the table's
            // own row height.
            int h = delegate ? delegate->heightForRowAtIndexPath(this, {s, r}) : -1;
            if (h < 0)
                h = m_rowHeight;
            section.rowTops.append(y);
            section.rowHeights.append(h);
            y += h;
        }
        section.footerHeight = heightOfView(section.footer);
        if (section.footer)
            section.footer->setGeometry(0, y, w, section.footerHeight);
        y += section.footerHeight;
        // An empty section gets no lower gap.
        if (m_style == Style::Grouped && section.footer == nullptr && rows > 0)
            y += groupedGap;
        section.bottom = y;
    }
    if (m_tableFooterView) {
        const int h = heightOfView(m_tableFooterView);
        m_tableFooterView->setGeometry(0, y, width(), h);
        y += h;
    }
    m_contentHeight = y;
    // The offset is not limited here. Callers that may have shortened the content clamp it
    // afterwards and move the content again.
    m_content->setGeometry(0, -m_contentOffset.y(), width(), qMax(m_contentHeight, height()));
}

void TableView::configureCell(TableViewCell *cell, const IndexPath &indexPath)
{
    using Position = TableViewCell::GroupPosition;
    Position position = Position::None;
    if (m_style == Style::Grouped) {
        const int rows = numberOfRowsInSection(indexPath.section);
        // A lone row is also the first one, so Single has to be tested before Top.
        position = rows == 1                   ? Position::Single
                   : indexPath.row == 0        ? Position::Top
                   : indexPath.row == rows - 1 ? Position::Bottom
                                               : Position::Middle;
    }
    cell->setGroupPosition(position);
    cell->setSeparatorVisible(m_separatorsVisible);
    cell->setTableBackgroundColor(m_cellBackgroundColor);
    auto *delegate = liveDelegate();
    bool deletable = false;
    if (m_editing && m_dataSource && m_dataSource->canEditRowAtIndexPath(this, indexPath)) {
        // Outside editing, or when the data source refuses, there is no delete control. Without a
        // delegate an editable row counts as deletable.
        deletable = (delegate ? delegate->editingStyleForRowAtIndexPath(this, indexPath)
                              : TableViewDataSource::EditingStyle::Delete) ==
                    TableViewDataSource::EditingStyle::Delete;
    }
    cell->setEditing(m_editing, deletable);
    const bool confirming = indexPath == m_confirmingRow;
    QString title;
    if (confirming && delegate)
        title = delegate->titleForDeleteConfirmationButtonForRowAtIndexPath(this, indexPath);
    // Called when the state changes, and also while it stays on so that the title is refreshed; a
    // cell that is not confirming and should not be is left alone.
    if (confirming != cell->isShowingDeleteConfirmation() || confirming)
        cell->setShowingDeleteConfirmation(confirming, title);
    // Set from the table's own record on each pass, so a reused cell does not carry over the
    // selection of its former row.
    cell->setSelected(indexPath == m_selectedRow);
}

TableViewCell *TableView::placeCell(const IndexPath &indexPath, const QRect &frame)
{
    TableViewCell *cell = m_dataSource->cellForRowAtIndexPath(this, indexPath);
    // A row for which the data source gives no cell stays blank.
    if (!cell)
        return nullptr;
    if (cell->parentWidget() != m_content)
        cell->setParent(m_content);
    // A reused cell passes here many times, and connecting it again would run each handler more
    // than once per tap. As the cell changes rows over its life, the handlers look up its current
    // row when the signal comes instead of capturing indexPath.
    if (!cell->property(connectedProperty).toBool()) {
        cell->setProperty(connectedProperty, true);
        QPointer<TableViewCell> guard(cell);
        connect(cell, &TableViewCell::deleteControlTapped, this, [this, guard] {
            const IndexPath path = indexPathForCell(guard);
            // A second tap on the control of the row already confirming takes the confirmation
            // away again.
            setDeleteConfirmationForRow(path, path != m_confirmingRow);
        });
        connect(cell, &TableViewCell::deleteConfirmed, this,
                [this, guard] { commitDeleteForRowAtIndexPath(indexPathForCell(guard)); });
        connect(cell, &TableViewCell::accessoryButtonTapped, this, [this, guard] {
            const IndexPath path = indexPathForCell(guard);
            if (auto *delegate = liveDelegate(); delegate && path.isValid())
                delegate->accessoryButtonTappedForRowWithIndexPath(this, path);
        });
    }
    // Entered before the delegate is called, so that lookups by cell or by index path already find
    // it in willDisplayCell.
    m_visible.insert(indexPath, cell);
    cell->setGeometry(frame);
    configureCell(cell, indexPath);
    cell->show();
    cell->raise();
    if (auto *delegate = liveDelegate())
        delegate->willDisplayCell(this, cell, indexPath);
    return cell;
}

void TableView::layoutCells(bool animated)
{
    m_indexView->setGeometry(width() - TableSectionIndexView::indexWidth, 0,
                             TableSectionIndexView::indexWidth, height());
    m_indexView->raise();
    if (m_backgroundView)
        m_backgroundView->setGeometry(rect());
    const int top = m_contentOffset.y();
    const int bottom = top + height();
    // A row counts as wanted when any part of it lies between top and bottom. At offset 100 and
    // height 416 the range is 100 to 516: a row from 56 to 100 is out, one starting at 515 is in.
    std::set<IndexPath> wanted;
    for (int s = 0; s < m_sections.size(); ++s) {
        const Section &section = m_sections.at(s);
        if (section.bottom <= top || section.top >= bottom)
            continue;
        for (int r = 0; r < section.rowTops.size(); ++r) {
            const int rowTop = section.rowTops.at(r);
            if (rowTop < bottom && rowTop + section.rowHeights.at(r) > top)
                wanted.insert({s, r});
        }
    }
    QWidget *focused = QApplication::focusWidget();
    // keys() returns a separate list, so entries can be taken out of m_visible during the loop.
    for (const IndexPath &path : m_visible.keys()) {
        if (wanted.count(path))
            continue;
        // The row being edited keeps its cell while it is out of sight (a keyboard that
        // shrinks the table, a scroll): reusing the cell would take the keyboard from its field.
        TableViewCell *cell = m_visible.value(path);
        if (focused && cell && cell->isAncestorOf(focused))
            continue;
        enqueueCell(m_visible.take(path));
    }
    if (!m_dataSource)
        return;
    const double seconds = animationSeconds(animated);
    for (const IndexPath &path : wanted) {
        const QRect frame = rectForRowAtIndexPath(path);
        if (TableViewCell *cell = m_visible.value(path)) {
            // A cell already on show is not asked for again, but its place in the group, editing
            // state and selection may have changed.
            configureCell(cell, path);
            if (animated && cell->geometry() != frame)
                Animation::moveFrame(cell, frame, seconds);
            else
                cell->setGeometry(frame);
            continue;
        }
        TableViewCell *cell = placeCell(path, frame);
        // placeCell has put the new cell at its final frame; for an animated insertion it is set
        // back to a starting position or made clear here, then brought in.
        const RowAnimation animation = m_appearing.value(path, RowAnimation::None);
        if (!cell || !animated || animation == RowAnimation::None)
            continue;
        switch (animation) {
        case RowAnimation::Fade:
            Animation::setAlpha(cell, 0.0);
            Animation::fade(cell, 1.0, seconds);
            break;
        case RowAnimation::Top:
            cell->setGeometry(frame.translated(0, -frame.height()));
            Animation::moveFrame(cell, frame, seconds);
            break;
        case RowAnimation::Left:
            cell->setGeometry(frame.translated(-frame.width(), 0));
            Animation::moveFrame(cell, frame, seconds);
            break;
        case RowAnimation::Right:
            cell->setGeometry(frame.translated(frame.width(), 0));
            Animation::moveFrame(cell, frame, seconds);
            break;
        case RowAnimation::None:
            break;
        }
    }
    // Has to come after the cells, because placeCell raises each new one and would leave it above
    // the headers.
    pinSectionHeaders();
}

void TableView::pinSectionHeaders()
{
    if (m_style != Style::Plain)
        return;
    // A plain table's header stays at the top of the visible area while its section's rows
    // pass under it, and is pushed up by the end of its section.
    const int top = m_contentOffset.y() + m_contentInset.top();
    for (const Section &section : std::as_const(m_sections)) {
        if (!section.header)
            continue;
        // For a section from 200 to 500 with a header of 22, an offset of 300 puts the header at
        // 300, while 490 is held to 478 so that it slides out with its section. The qMax keeps the
        // upper bound from falling below the lower one, as qBound requires.
        const int lowest = qMax(section.top, section.bottom - section.headerHeight);
        const int y = qBound(section.top, top, lowest);
        section.header->move(0, y);
        section.header->raise();
    }
}

void TableView::refreshSectionIndex()
{
    const QStringList titles =
        m_dataSource ? m_dataSource->sectionIndexTitlesForTableView(this) : QStringList();
    m_indexView->setTitles(titles);
    m_indexView->setVisible(!titles.isEmpty());
}

void TableView::reloadData()
{
    // The cells go to the pool before anything is asked of the data source, so it can reuse them
    // for the new rows.
    for (TableViewCell *cell : std::as_const(m_visible))
        enqueueCell(cell);
    m_visible.clear();
    m_appearing.clear();
    m_confirmingRow = {};
    m_selectedRow = {};
    m_updateDepth = 0;
    m_sectionsChanged = false;
    // The titles decide the row width, so they are refreshed before the sections are built and
    // measured.
    refreshSectionIndex();
    rebuildSections();
    computeGeometry();
    clampOffset();
    // computeGeometry placed the content by the old offset, which clamping may have changed.
    // Unlike applyOffset, this does not tell the delegate of a scroll.
    m_content->move(0, -m_contentOffset.y());
    layoutCells(false);
}

void TableView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Row width and the delegate's heights may depend on the new size, so positions are computed
    // again; the sections, their views and the row counts are kept.
    computeGeometry();
    clampOffset();
    m_content->move(0, -m_contentOffset.y());
    layoutCells(false);
}

void TableView::paintEvent(QPaintEvent *)
{
    // A clear colour paints nothing, so whatever lies behind the table shows through.
    if (m_backgroundColor.alpha() == 0)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), m_backgroundColor);
}
