// The thread screen's row heights. A long thread must open as fast as a short one: measuring a
// bubble lays its styled text out, so only the rows at the bottom (where the thread opens) and
// those around the rows the table shows are measured; the others take a guess from their text's
// length until they come near the screen, when they are measured and the table is laid out again
// with the rows on screen kept where they were.
#include "BubbleController.h"

#include "BubbleDataSource.h"
#include "BubbleLayout.h"

#include <QTimer>

#include <algorithm>

bool BubbleController::rowIsMeasured(int row) const
{
    const int rows = m_model ? int(m_model->allItems().size()) : 0;
    return row >= rows - kMeasuredRows || (row >= m_measuredFrom && row < m_measuredTo);
}

int BubbleController::heightForRowAtIndexPath(TableView *tableView, const IndexPath &indexPath)
{
    if (m_model && !rowIsMeasured(indexPath.row)) {
        const auto bubble = std::dynamic_pointer_cast<BubbleItem>(
            m_model->objectForRowAtIndexPath(tableView, indexPath));
        if (bubble)
            return BubbleGeometry::estimatedRowHeight(*bubble, tableView->width());
    }
    return AppTableViewController::heightForRowAtIndexPath(tableView, indexPath);
}

void BubbleController::willDisplayCell(TableView *, TableViewCell *cell, const IndexPath &indexPath)
{
    if (auto *bubbleCell = qobject_cast<BubbleCell *>(cell)) {
        bubbleCell->setDelegate(this);
        bubbleCell->setEditing(isEditing(), false);
    }
    // The rows placed while the view loads lie where the table starts, above the bottom it is
    // then scrolled to; the rows shown once it appears are checked then.
    if (m_viewIsLoaded)
        measureRowsAround(indexPath.row);
}

void BubbleController::measureRowsAround(int row)
{
    if (rowIsMeasured(row))
        return;
    // A guessed row came on screen: measure the rows around it, once the table has finished
    // placing its cells.
    m_measuredFrom = std::max(0, row - kMeasuredRows);
    m_measuredTo = row + kMeasuredRows;
    if (m_remeasurePending)
        return;
    m_remeasurePending = true;
    QTimer::singleShot(0, this, [this] {
        m_remeasurePending = false;
        relayoutMeasuredRows();
    });
}

void BubbleController::relayoutMeasuredRows()
{
    if (!isViewLoaded())
        return;
    TableView *table = tableView();
    QList<IndexPath> shown = table->indexPathsForVisibleRows();
    std::sort(shown.begin(), shown.end());
    const IndexPath anchor = shown.isEmpty() ? IndexPath() : shown.first();
    const int shift = anchor.isValid()
                          ? table->rectForRowAtIndexPath(anchor).top() - table->contentOffset().y()
                          : 0;
    table->reloadData();
    if (anchor.isValid() && table->isValidIndexPath(anchor)) {
        const int top = table->rectForRowAtIndexPath(anchor).top() - shift;
        table->setContentOffset(QPoint(table->contentOffset().x(), std::max(0, top)));
        keepOffsetWithinContent();
    }
}
