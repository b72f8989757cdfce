// TableView's row and section updates, edit mode, selection and touches; the geometry and
// cell placement are in TableView.cpp.
#include "TableView.h"

#include "TableSectionIndexView.h"
#include "TableViewCell.h"
#include "TableViewDelegate.h"

#include <QMouseEvent>
#include <QWheelEvent>

#include <set>

namespace {

// A press turns into a drag only when it moves vertically by more than this, so a finger that
// drifts exactly 8 pixels still taps.
constexpr int tapSlop = 8;
constexpr int rowSwipeDistance = 30;

} // namespace

// Calls nest. While the depth is above 0 the insert, delete and reload methods change only the
// bookkeeping and the cells they take away; geometry and layout wait for the matching endUpdates.
void TableView::beginUpdates()
{
    ++m_updateDepth;
}

// Only the outermost call lays the table out; a call without a matching beginUpdates is ignored,
// so the depth never goes below 0.
void TableView::endUpdates()
{
    if (m_updateDepth == 0)
        return;
    if (--m_updateDepth == 0)
        finishUpdates();
}

// m_expectedCounts holds the rows per section as the updates described so far leave them. Without
// a data source the table must expect no sections at all.
bool TableView::countsMatchDataSource() const
{
    if (!m_dataSource)
        return m_expectedCounts.isEmpty();
    // The data source's methods take a non-const table, though this check changes nothing here.
    auto *self = const_cast<TableView *>(this);
    if (m_dataSource->numberOfSectionsInTableView(self) != m_expectedCounts.size())
        return false;
    for (int s = 0; s < m_expectedCounts.size(); ++s) {
        if (m_dataSource->numberOfRowsInSection(self, s) != m_expectedCounts.at(s))
            return false;
    }
    return true;
}

// Carries all state keyed by row over to the new row numbers: visible cells, pending animations,
// the selection and the Delete button. An invalid result from remap means the row is gone, so its
// cell is queued for reuse and its other state dropped. Callers adjust m_expectedCounts
// themselves.
void TableView::remapRows(const Remap &remap)
{
    // Built as a new hash because shifting in place could overwrite a neighbour: row 3 moving to 4
    // would replace the cell of row 4 before that one had moved to 5.
    QHash<IndexPath, TableViewCell *> moved;
    for (auto it = m_visible.cbegin(); it != m_visible.cend(); ++it) {
        const IndexPath to = remap(it.key());
        if (to.isValid())
            moved.insert(to, it.value());
        else
            enqueueCell(it.value());
    }
    m_visible = moved;
    QHash<IndexPath, RowAnimation> appearing;
    for (auto it = m_appearing.cbegin(); it != m_appearing.cend(); ++it) {
        const IndexPath to = remap(it.key());
        if (to.isValid())
            appearing.insert(to, it.value());
    }
    m_appearing = appearing;
    m_selectedRow = m_selectedRow.isValid() ? remap(m_selectedRow) : IndexPath();
    m_confirmingRow = m_confirmingRow.isValid() ? remap(m_confirmingRow) : IndexPath();
}

// Ends a batch, or a single update made outside one. By now the data source must already hold the
// new rows, since its counts are compared with those the updates add up to.
void TableView::finishUpdates()
{
    if (!countsMatchDataSource()) {
        // The data source changed in a way the updates did not describe; show what it holds.
        qWarning("TableView: row counts differ from the data source after an update; reloading");
        reloadData();
        return;
    }
    if (m_sectionsChanged) {
        m_sectionsChanged = false;
        // The counts just checked are put back after the rebuild, so that the geometry below works
        // from them.
        const QList<int> counts = m_expectedCounts;
        rebuildSections();
        m_expectedCounts = counts;
    }
    computeGeometry();
    // Deleted rows can leave the content shorter than the old offset, so the offset is corrected
    // against the new geometry before the content moves and the cells are placed.
    clampOffset();
    m_content->move(0, -m_contentOffset.y());
    layoutCells(true);
    // The animations belong to this one layout pass; entries left here would be carried into the
    // next update.
    m_appearing.clear();
}

// Paths are applied in ascending order and name rows as they stand after the insertion. With 3
// rows, inserting 4 and 3 works because 3 goes first and raises the count to 4, which makes 4 a
// valid append. Paths out of range are skipped.
void TableView::insertRowsAtIndexPaths(const QList<IndexPath> &paths, RowAnimation animation)
{
    QList<IndexPath> sorted = paths;
    std::sort(sorted.begin(), sorted.end());
    for (const IndexPath &path : sorted) {
        if (path.section < 0 || path.section >= m_expectedCounts.size() || path.row < 0 ||
            path.row > m_expectedCounts.at(path.section))
            continue;
        remapRows([path](const IndexPath &p) {
            return p.section == path.section && p.row >= path.row ? IndexPath{p.section, p.row + 1}
                                                                  : p;
        });
        ++m_expectedCounts[path.section];
        m_appearing.insert(path, animation);
    }
    if (m_updateDepth == 0)
        finishUpdates();
}

// Paths name rows as they were before the deletion. Duplicates are removed first, otherwise a
// repeated path would also delete the row that moved up into its place.
void TableView::deleteRowsAtIndexPaths(const QList<IndexPath> &paths, RowAnimation animation)
{
    QList<IndexPath> sorted = paths;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    // From the last row up, so earlier paths keep their meaning.
    for (auto it = sorted.crbegin(); it != sorted.crend(); ++it) {
        const IndexPath path = *it;
        if (path.section < 0 || path.section >= m_expectedCounts.size() || path.row < 0 ||
            path.row >= m_expectedCounts.at(path.section))
            continue;
        // The cell leaves m_visible before the remap, which would otherwise queue it for reuse at
        // once instead of letting it animate away.
        removeCellAnimated(m_visible.take(path), animation);
        m_appearing.remove(path);
        // Deleting row 2 turns row 5 into row 4, while row 2 itself maps to an invalid path, which
        // also clears a selection on it.
        remapRows([path](const IndexPath &p) {
            if (p == path)
                return IndexPath();
            return p.section == path.section && p.row > path.row ? IndexPath{p.section, p.row - 1}
                                                                 : p;
        });
        --m_expectedCounts[path.section];
    }
    if (m_updateDepth == 0)
        finishUpdates();
}

// Takes the old cell away without animation and marks the row as appearing, so the animation
// belongs to its replacement. No row number changes, so a selection on the row stays.
void TableView::reloadRowsAtIndexPaths(const QList<IndexPath> &paths, RowAnimation animation)
{
    for (const IndexPath &path : paths) {
        if (path.section < 0 || path.section >= m_expectedCounts.size() || path.row < 0 ||
            path.row >= m_expectedCounts.at(path.section))
            continue;
        removeCellAnimated(m_visible.take(path), RowAnimation::None);
        m_appearing.insert(path, animation);
    }
    if (m_updateDepth == 0)
        finishUpdates();
}

// The data source must already contain the new sections, because their row counts are read from it
// here. A section equal to the current count is appended.
void TableView::insertSections(const QList<int> &sections, RowAnimation animation)
{
    QList<int> sorted = sections;
    std::sort(sorted.begin(), sorted.end());
    for (int section : sorted) {
        if (section < 0 || section > m_expectedCounts.size() || !m_dataSource)
            continue;
        remapRows([section](const IndexPath &p) {
            return p.section >= section ? IndexPath{p.section + 1, p.row} : p;
        });
        const int rows = qMax(0, m_dataSource->numberOfRowsInSection(this, section));
        m_expectedCounts.insert(section, rows);
        for (int r = 0; r < rows; ++r)
            m_appearing.insert({section, r}, animation);
        // Tells finishUpdates to rebuild the section records, which row updates alone leave as
        // they are.
        m_sectionsChanged = true;
    }
    if (m_updateDepth == 0)
        finishUpdates();
}

// Works from the last section up, so that removing one does not renumber those still to be
// deleted.
void TableView::deleteSections(const QList<int> &sections, RowAnimation animation)
{
    QList<int> sorted = sections;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    for (auto it = sorted.crbegin(); it != sorted.crend(); ++it) {
        const int section = *it;
        if (section < 0 || section >= m_expectedCounts.size())
            continue;
        // keys() returns a copy, which allows cells to be taken out of m_visible inside the loop.
        for (const IndexPath &path : m_visible.keys()) {
            if (path.section == section)
                removeCellAnimated(m_visible.take(path), animation);
        }
        remapRows([section](const IndexPath &p) {
            if (p.section == section)
                return IndexPath();
            return p.section > section ? IndexPath{p.section - 1, p.row} : p;
        });
        m_expectedCounts.removeAt(section);
        m_sectionsChanged = true;
    }
    if (m_updateDepth == 0)
        finishUpdates();
}

// Unlike a row reload, this reads the row count again, so a section may grow or shrink.
void TableView::reloadSections(const QList<int> &sections, RowAnimation animation)
{
    for (int section : sections) {
        if (section < 0 || section >= m_expectedCounts.size() || !m_dataSource)
            continue;
        for (const IndexPath &path : m_visible.keys()) {
            if (path.section == section)
                removeCellAnimated(m_visible.take(path), RowAnimation::None);
        }
        // The section's cells are already taken out; this drops its selection, Delete button and
        // pending animations, since its old row numbers may no longer mean the same rows.
        remapRows([section](const IndexPath &p) { return p.section == section ? IndexPath() : p; });
        const int rows = qMax(0, m_dataSource->numberOfRowsInSection(this, section));
        m_expectedCounts[section] = rows;
        for (int r = 0; r < rows; ++r)
            m_appearing.insert({section, r}, animation);
        m_sectionsChanged = true;
    }
    if (m_updateDepth == 0)
        finishUpdates();
}

// The new state is set before the cells are configured again. Leaving edit mode also drops a
// selection that was only possible while editing.
void TableView::setEditing(bool editing, bool animated)
{
    m_editing = editing;
    m_confirmingRow = {};
    if (!editing && !m_allowsSelection)
        m_selectedRow = {};
    for (auto it = m_visible.cbegin(); it != m_visible.cend(); ++it)
        configureCell(it.value(), it.key());
    Q_UNUSED(animated)
}

// An invalid path clears the selection and does not scroll. The delegate is not told; only
// handleTap does that.
void TableView::selectRowAtIndexPath(const IndexPath &indexPath, bool animated,
                                     ScrollPosition position)
{
    if (TableViewCell *previous = m_visible.value(m_selectedRow))
        previous->setSelected(false);
    m_selectedRow = isValidIndexPath(indexPath) ? indexPath : IndexPath();
    if (TableViewCell *cell = m_visible.value(m_selectedRow))
        cell->setSelected(true);
    if (m_selectedRow.isValid() && position != ScrollPosition::None)
        scrollToRowAtIndexPath(m_selectedRow, position, animated);
}

void TableView::deselectRowAtIndexPath(const IndexPath &indexPath, bool animated)
{
    Q_UNUSED(animated)
    if (indexPath != m_selectedRow)
        return;
    if (TableViewCell *cell = m_visible.value(m_selectedRow))
        cell->setSelected(false);
    m_selectedRow = {};
}

// At most one row shows the Delete button, so showing it on a row takes it from the previous one.
// Hiding has effect only for the row that has it.
void TableView::setDeleteConfirmationForRow(const IndexPath &indexPath, bool showing)
{
    if (showing && !isValidIndexPath(indexPath))
        return;
    const IndexPath previous = m_confirmingRow;
    if (!showing && indexPath != previous)
        return;
    // Callers in this class pass m_confirmingRow itself by reference, so indexPath can change with
    // this assignment; from here on use only previous and m_confirmingRow.
    m_confirmingRow = showing ? indexPath : IndexPath();
    if (TableViewCell *cell = m_visible.value(previous))
        configureCell(cell, previous);
    if (TableViewCell *cell = m_visible.value(m_confirmingRow))
        configureCell(cell, m_confirmingRow);
}

// The table removes no row itself: the data source deletes its object and reports that back
// through the update methods.
void TableView::commitDeleteForRowAtIndexPath(const IndexPath &indexPath)
{
    if (!isValidIndexPath(indexPath) || !m_dataSource)
        return;
    setDeleteConfirmationForRow(m_confirmingRow, false);
    // The data source may replace itself while it handles the deletion.
    const std::shared_ptr<TableViewDataSource> keep = m_dataSource;
    keep->commitEditingStyle(this, TableViewDataSource::EditingStyle::Delete, indexPath);
}

void TableView::scrollToSectionIndex(int index)
{
    const QStringList titles = m_indexView->titles();
    if (index < 0 || index >= titles.size() || !m_dataSource)
        return;
    const int section = m_dataSource->sectionForSectionIndexTitle(this, titles.at(index), index);
    // A negative section scrolls above the first row by the top inset: an inset of 44 gives the
    // offset -44.
    if (section < 0)
        setContentOffset(QPoint(0, -m_contentInset.top()));
    else if (section < m_sections.size())
        setContentOffset(QPoint(0, m_sections.at(section).top));
}

// Without a delegate the data source's consent is enough; with one, the row's editing style must
// also be Delete.
bool TableView::canSwipeDelete(const IndexPath &indexPath) const
{
    if (!isValidIndexPath(indexPath) || !m_dataSource || m_editing)
        return false;
    auto *self = const_cast<TableView *>(this);
    if (!m_dataSource->canEditRowAtIndexPath(self, indexPath))
        return false;
    auto *delegate = liveDelegate();
    return !delegate || delegate->editingStyleForRowAtIndexPath(self, indexPath) ==
                            TableViewDataSource::EditingStyle::Delete;
}

// The row is selected before the delegate hears of it, so the delegate can deselect it within its
// callback.
void TableView::handleTap(const IndexPath &indexPath)
{
    if (!(m_editing ? m_allowsSelectionDuringEditing : m_allowsSelection))
        return;
    selectRowAtIndexPath(indexPath, false, ScrollPosition::None);
    if (auto *delegate = liveDelegate())
        delegate->didSelectRowAtIndexPath(this, indexPath);
}

void TableView::wheelEvent(QWheelEvent *event)
{
    // Devices without pixel deltas report angles: a usual wheel notch of 120 scrolls 40 pixels.
    const int delta =
        !event->pixelDelta().isNull() ? event->pixelDelta().y() : event->angleDelta().y() / 3;
    setContentOffset(m_contentOffset - QPoint(0, delta));
    event->accept();
}

void TableView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_pressed = true;
    m_dragging = false;
    m_swiped = false;
    m_pressPos = event->position().toPoint();
    m_pressOffset = m_contentOffset;
    // View positions become content positions by adding the offset: a press at y 50 with the table
    // scrolled by 200 looks up the row at 250.
    m_pressRow = indexPathForRowAtPoint(m_pressPos + m_contentOffset);
    // A section header pinned over the rows is not part of the row under it.
    for (const Section &section : std::as_const(m_sections)) {
        if (section.header && section.header->geometry().contains(m_pressPos + m_contentOffset))
            m_pressRow = {};
    }
    const bool selectable = m_editing ? m_allowsSelectionDuringEditing : m_allowsSelection;
    if (TableViewCell *cell = m_visible.value(m_pressRow);
        cell && selectable && !m_confirmingRow.isValid())
        cell->setHighlighted(true);
    event->accept();
}

void TableView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed)
        return;
    const QPoint delta = event->position().toPoint() - m_pressPos;
    // The first gesture to pass its threshold holds until release. A move of 12 across and 9 down
    // starts a drag, and going on to 30 across no longer makes it a swipe.
    if (!m_dragging && !m_swiped) {
        if (qAbs(delta.x()) >= rowSwipeDistance && qAbs(delta.y()) < rowSwipeDistance &&
            canSwipeDelete(m_pressRow)) {
            m_swiped = true;
            if (TableViewCell *cell = m_visible.value(m_pressRow))
                cell->setHighlighted(false);
            setDeleteConfirmationForRow(m_pressRow, true);
        } else if (qAbs(delta.y()) > tapSlop) {
            m_dragging = true;
            if (TableViewCell *cell = m_visible.value(m_pressRow))
                cell->setHighlighted(false);
        }
    }
    if (m_dragging)
        setContentOffset(m_pressOffset - QPoint(0, delta.y()));
    event->accept();
}

void TableView::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_pressed)
        return;
    m_pressed = false;
    event->accept();
    if (TableViewCell *cell = m_visible.value(m_pressRow))
        cell->setHighlighted(false);
    // This must come before the check for a Delete button, or the release that ends a swipe would
    // hide the button the swipe just showed.
    if (m_dragging || m_swiped)
        return;
    // A tap while a Delete button shows only takes the button away.
    if (m_confirmingRow.isValid()) {
        setDeleteConfirmationForRow(m_confirmingRow, false);
        return;
    }
    const IndexPath released =
        indexPathForRowAtPoint(event->position().toPoint() + m_contentOffset);
    if (released.isValid() && released == m_pressRow)
        handleTap(released);
}
