#pragma once

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <memory>

class PagingScrollViewDataSource;

// Pages side by side, one filling the view at a time; a horizontal swipe turns to the next or
// the previous page (pages leave touches they do not use to the view). Only the current page and
// its two neighbours exist as views.
class PagingScrollView : public QWidget
{
    Q_OBJECT

public:
    explicit PagingScrollView(QWidget *parent = nullptr);
    ~PagingScrollView() override;

    // Not retained.
    PagingScrollViewDataSource *dataSource() const;
    void setDataSource(PagingScrollViewDataSource *dataSource);

    int numberOfPages() const { return m_pageCount; }
    int currentPageIndex() const { return m_current; }
    void setCurrentPageIndex(int index);
    // The view of a page while it exists, else nullptr.
    QWidget *pageAtIndex(int index) const { return m_pages.value(index); }
    void reloadData();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void loadVisiblePages();
    void swipe(int dx);

    PagingScrollViewDataSource *m_dataSource = nullptr;
    std::weak_ptr<void> m_dataSourceToken;
    QHash<int, QPointer<QWidget>> m_pages;
    int m_pageCount = 0;
    int m_current = 0;
    QPoint m_pressPoint;
};
