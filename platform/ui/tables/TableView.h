#pragma once

#include "IndexPath.h"
#include "TableViewDataSource.h"
#include "platform/ui/app/DelegateLifetime.h"

#include <QHash>
#include <QMargins>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class TableSectionIndexView;
class TableViewCell;
class TableViewDelegate;
class QVariantAnimation;

// A table of rows drawn by reusable cell widgets on a scrolling content view: plain or grouped
// style, sections with titles or header/footer views, a table header view that scrolls with the
// rows, variable row heights, row and section updates with animations, edit mode with a delete
// control per row, swipe-to-delete with a confirmation button, and a section index.
//
// Only the rows on screen have cells; a cell that scrolls away goes back to the reuse queue of
// its identifier. Touches: a tap selects a row, a vertical drag or the wheel scrolls, a
// horizontal drag over an editable row shows its Delete button. Updates check the data source's
// counts afterwards; a data source that changed in another way is reloaded instead, and index
// paths out of range are skipped.
class TableView : public QWidget
{
    Q_OBJECT

public:
    enum class Style { Plain, Grouped };
    enum class RowAnimation { None, Fade, Top, Left, Right };
    enum class ScrollPosition { None, Top, Middle, Bottom };

    // The section-index title that stands for the search mark.
    static QString indexSearch() { return QStringLiteral("{search}"); }

    explicit TableView(Style style = Style::Plain, QWidget *parent = nullptr);
    ~TableView() override;

    Style tableStyle() const { return m_style; }

    std::shared_ptr<TableViewDataSource> dataSource() const { return m_dataSource; }
    void setDataSource(std::shared_ptr<TableViewDataSource> dataSource);
    TableViewDelegate *delegate() const;
    void setDelegate(TableViewDelegate *delegate);

    int rowHeight() const { return m_rowHeight; }
    void setRowHeight(int height) { m_rowHeight = height; }

    QWidget *tableHeaderView() const { return m_tableHeaderView; }
    // The table takes the view; a previous one is destroyed, unless it was retained (below) or
    // has been moved into another view meanwhile.
    void setTableHeaderView(QWidget *view);
    // Marks a view that another object keeps (a search bar): when a table lets go of it as its
    // header or footer, the view is only hidden and kept as a hidden child of that table.
    static void retainView(QWidget *view);
    QWidget *tableFooterView() const { return m_tableFooterView; }
    void setTableFooterView(QWidget *view);
    QWidget *backgroundView() const { return m_backgroundView; }
    void setBackgroundView(QWidget *view);
    QColor backgroundColor() const { return m_backgroundColor; }
    // Qt::transparent lets the background view (or what lies under the table) show.
    void setBackgroundColor(const QColor &color);
    QColor cellBackgroundColor() const { return m_cellBackgroundColor; }
    // The colour of the cells that have none of their own (TableViewCell::setBackgroundColor).
    void setCellBackgroundColor(const QColor &color);
    bool separatorsVisible() const { return m_separatorsVisible; }
    void setSeparatorsVisible(bool visible);

    // Scrolling, in content coordinates; the offset may go up to the top inset above zero.
    QPoint contentOffset() const { return m_contentOffset; }
    void setContentOffset(const QPoint &offset, bool animated = false);
    QSize contentSize() const;
    QMargins contentInset() const { return m_contentInset; }
    void setContentInset(const QMargins &inset);
    void scrollToRowAtIndexPath(const IndexPath &indexPath, ScrollPosition position, bool animated);

    int numberOfSections() const { return int(m_sections.size()); }
    int numberOfRowsInSection(int section) const;
    bool isValidIndexPath(const IndexPath &indexPath) const;
    QRect rectForRowAtIndexPath(const IndexPath &indexPath) const;
    QRect rectForSection(int section) const;
    QRect rectForHeaderInSection(int section) const;
    QWidget *headerViewForSection(int section) const;
    QWidget *footerViewForSection(int section) const;
    // The row at a point in content coordinates, or an invalid path.
    IndexPath indexPathForRowAtPoint(const QPoint &point) const;
    IndexPath indexPathForCell(const TableViewCell *cell) const;
    // The cell of a row on screen, or nullptr.
    TableViewCell *cellForRowAtIndexPath(const IndexPath &indexPath) const;
    QList<TableViewCell *> visibleCells() const;
    QList<IndexPath> indexPathsForVisibleRows() const;
    TableViewCell *dequeueReusableCellWithIdentifier(const QString &identifier);

    void reloadData();
    void beginUpdates();
    void endUpdates();
    void insertRowsAtIndexPaths(const QList<IndexPath> &paths, RowAnimation animation);
    void deleteRowsAtIndexPaths(const QList<IndexPath> &paths, RowAnimation animation);
    void reloadRowsAtIndexPaths(const QList<IndexPath> &paths, RowAnimation animation);
    void insertSections(const QList<int> &sections, RowAnimation animation);
    void deleteSections(const QList<int> &sections, RowAnimation animation);
    void reloadSections(const QList<int> &sections, RowAnimation animation);

    bool isEditing() const { return m_editing; }
    void setEditing(bool editing, bool animated);
    bool allowsSelection() const { return m_allowsSelection; }
    void setAllowsSelection(bool allows) { m_allowsSelection = allows; }
    bool allowsSelectionDuringEditing() const { return m_allowsSelectionDuringEditing; }
    void setAllowsSelectionDuringEditing(bool allows) { m_allowsSelectionDuringEditing = allows; }
    IndexPath indexPathForSelectedRow() const { return m_selectedRow; }
    void selectRowAtIndexPath(const IndexPath &indexPath, bool animated, ScrollPosition position);
    void deselectRowAtIndexPath(const IndexPath &indexPath, bool animated);

    // The row whose Delete button shows (edit mode or swipe), or an invalid path.
    IndexPath indexPathForDeleteConfirmation() const { return m_confirmingRow; }
    void setDeleteConfirmationForRow(const IndexPath &indexPath, bool showing);
    // Deletes a row as its Delete button does, through the data source.
    void commitDeleteForRowAtIndexPath(const IndexPath &indexPath);

    TableSectionIndexView *sectionIndexView() const { return m_indexView; }
    // Scrolls to the section of a section-index letter.
    void scrollToSectionIndex(int index);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    struct Section
    {
        int top = 0;
        int headerHeight = 0;
        QList<int> rowTops;
        QList<int> rowHeights;
        int footerHeight = 0;
        int bottom = 0;
        QPointer<QWidget> header;
        QPointer<QWidget> footer;
    };
    using Remap = std::function<IndexPath(const IndexPath &)>;

    TableViewDelegate *liveDelegate() const;
    int rowWidth() const;
    void rebuildSections();
    QWidget *makeSectionView(int section, bool header);
    void computeGeometry();
    void layoutCells(bool animated);
    void pinSectionHeaders();
    void letGoOfView(QWidget *view);
    TableViewCell *placeCell(const IndexPath &indexPath, const QRect &frame);
    void configureCell(TableViewCell *cell, const IndexPath &indexPath);
    void enqueueCell(TableViewCell *cell);
    void removeCellAnimated(TableViewCell *cell, RowAnimation animation);
    void remapRows(const Remap &remap);
    void finishUpdates();
    bool countsMatchDataSource() const;
    void clampOffset();
    void applyOffset();
    void refreshSectionIndex();
    void handleTap(const IndexPath &indexPath);
    bool canSwipeDelete(const IndexPath &indexPath) const;

    Style m_style;
    std::shared_ptr<TableViewDataSource> m_dataSource;
    WeakDelegate<TableViewDelegate> m_delegate;
    QWidget *m_content;
    TableSectionIndexView *m_indexView;
    QPointer<QWidget> m_backgroundView;
    QPointer<QWidget> m_tableHeaderView;
    QPointer<QWidget> m_tableFooterView;
    QColor m_backgroundColor;
    QColor m_cellBackgroundColor;
    bool m_separatorsVisible = true;
    int m_rowHeight = 44;
    QPoint m_contentOffset;
    QMargins m_contentInset;
    int m_contentHeight = 0;
    QList<Section> m_sections;
    // Row counts as the updates so far leave them, checked against the data source at the end.
    QList<int> m_expectedCounts;
    QHash<IndexPath, TableViewCell *> m_visible;
    QHash<QString, QList<TableViewCell *>> m_reusePool;
    QHash<IndexPath, RowAnimation> m_appearing;
    int m_updateDepth = 0;
    bool m_sectionsChanged = false;
    bool m_editing = false;
    bool m_allowsSelection = true;
    bool m_allowsSelectionDuringEditing = false;
    IndexPath m_selectedRow;
    IndexPath m_confirmingRow;
    QVariantAnimation *m_scrollAnimation = nullptr;

    QPoint m_pressPos;
    QPoint m_pressOffset;
    IndexPath m_pressRow;
    bool m_pressed = false;
    bool m_dragging = false;
    bool m_swiped = false;
};
