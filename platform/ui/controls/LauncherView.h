#pragma once

#include "LauncherItem.h"
#include "platform/ui/app/DelegateLifetime.h"

#include <QList>
#include <QTimer>
#include <QWidget>

#include <memory>

class LauncherButton;
class LauncherViewDelegate;

// A paged grid of titled icon buttons, a given number of columns wide, with page dots along the
// bottom; a horizontal swipe turns the page. A tap reports the item to the delegate. Holding an
// icon starts edit mode, in which deletable items show a delete badge; subclasses that want no
// edit mode override beginEditing and the touch hooks with empty bodies.
class LauncherView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int pagerHeight = 20;

    explicit LauncherView(QWidget *parent = nullptr);
    ~LauncherView() override;

    // Not retained.
    LauncherViewDelegate *delegate() const;
    void setDelegate(LauncherViewDelegate *delegate);

    QList<QList<LauncherItemPtr>> pages() const { return m_pages; }
    void setPages(const QList<QList<LauncherItemPtr>> &pages);
    // Appends to the last page, starting a new page when it is full.
    void addItem(const LauncherItemPtr &item, bool animated);
    void removeItem(const LauncherItemPtr &item, bool animated);
    LauncherItemPtr itemWithURL(const QString &URL) const;

    int columnCount() const { return m_columnCount; }
    void setColumnCount(int columns);
    // Rows that fit on a page at the current height (at least one).
    int rowCount() const;
    int buttonHeight() const { return m_buttonHeight; }
    void setButtonHeight(int height);

    int currentPageIndex() const { return m_currentPage; }
    void setCurrentPageIndex(int index);
    int pageCount() const { return int(m_pages.size()); }

    bool isEditing() const { return m_editing; }
    // How long an icon is held before edit mode starts.
    int editHoldInterval() const { return m_holdTimer.interval(); }
    void setEditHoldInterval(int milliseconds) { m_holdTimer.setInterval(milliseconds); }

    virtual void beginEditing();
    virtual void endEditing();

    // The button of an item, or nullptr.
    LauncherButton *buttonForItem(const LauncherItemPtr &item) const;

protected:
    // A finger went down on / left an icon; they start and cancel the hold that begins editing.
    virtual void buttonTouchedDown(LauncherButton *button);
    virtual void buttonTouchedUpOutside(LauncherButton *button);
    virtual void buttonTouchedUpInside(LauncherButton *button);

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuildButtons();
    void layoutButtons();

    WeakDelegate<LauncherViewDelegate> m_delegate;
    QList<QList<LauncherItemPtr>> m_pages;
    QList<LauncherButton *> m_buttons;
    int m_columnCount = 3;
    int m_buttonHeight = 90;
    int m_currentPage = 0;
    bool m_editing = false;
    QTimer m_holdTimer;
    QPoint m_pressPoint;
    bool m_swiping = false;
};
