#pragma once

#include "MessageDetailViewController.h"

#include "platform/ui/controls/PagingScrollView.h"
#include "platform/ui/controls/PagingScrollViewDataSource.h"
#include "platform/ui/navigation/BarButtonItem.h"
#include "platform/ui/navigation/Toolbar.h"
#include "platform/ui/navigation/ViewController.h"

#include <QPointer>

#include <array>

// The message pager at "tt://message/(initWithName:)": single messages one page at a time above
// a toolbar (reply, favourite, delete, more). Nothing opens it and it carries no messages: it
// shows one empty page and its buttons do nothing; the screen keeps the layout and the toolbar
// rules for the pages a message list would give it.
//
// Pages are three reusable page screens, page i shown by screen i mod 3, made on first use; the
// pager owns them. Main thread only.
class MessageViewController : public ViewController, public PagingScrollViewDataSource
{
    Q_OBJECT

public:
    static constexpr int kPageCount = 1;
    static constexpr int kReusablePages = 3;
    static constexpr int kToolbarHeight = 44;

    // `name` is the URL's last component; the pager does not use it.
    explicit MessageViewController(const QString &name = {}, QObject *parent = nullptr);
    ~MessageViewController() override;

    PagingScrollView *scrollView() const { return m_scrollView; }
    Toolbar *toolbar() const { return m_toolbar; }
    BarButtonItem *favoriteButton() const { return m_favoriteButton; }
    BarButtonItem *deleteButton() const { return m_deleteButton; }
    // The page screen that shows page `index`; null before it is first needed.
    MessageDetailViewController *pageController(int index) const;

    int currentIndex() const { return m_currentIndex; }
    // Moves to the page and centres the scroll view on it.
    void setCurrentIndex(int index);

    bool isFavorite() const { return false; }
    bool canDeleteCurrentMessage() const { return true; }
    void updateToolbar();

    void onReplyButton() {}
    void onFavoriteButton() {}
    void onDeleteButton() {}
    void onExtrasButton() {}

    int numberOfPagesInPagingScrollView(PagingScrollView *scrollView) override;
    QWidget *pagingScrollViewPageAtIndex(PagingScrollView *scrollView, int index) override;
    void pagingScrollViewDidChangePage(PagingScrollView *scrollView) override;

protected:
    void loadView() override;
    void viewWillAppear(bool animated) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void layoutPager();

    QPointer<PagingScrollView> m_scrollView;
    QPointer<Toolbar> m_toolbar;
    QPointer<BarButtonItem> m_favoriteButton;
    QPointer<BarButtonItem> m_deleteButton;
    std::array<QPointer<MessageDetailViewController>, kReusablePages> m_pages;
    int m_currentIndex = 0;
};
