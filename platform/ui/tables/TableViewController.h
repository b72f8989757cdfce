#pragma once

#include "ModelDelegate.h"
#include "TableView.h"
#include "TableViewDelegate.h"
#include "platform/ui/navigation/ViewController.h"

#include <memory>

class BarButtonItem;
class SearchBar;
class SearchDisplayController;
class TableDataSource;
class TableStateView;

// A screen of one table over a data source and its model. It loads the model when the screen
// appears (createModel first makes the data source), follows the model through the delegate
// callbacks (rows reloaded, inserted and deleted through the data source's will-hooks), and
// shows a loading, empty or error view over the table while there are no rows to show.
//
// A tap on a row opens the item's URL through the navigator, then calls didSelectObject. The
// table shrinks above the keyboard while it shows. Changes that arrive while the screen is not
// visible are drawn when it next appears.
class TableViewController : public ViewController, public TableViewDelegate, public ModelDelegate
{
    Q_OBJECT

public:
    explicit TableViewController(TableView::Style style = TableView::Style::Plain,
                                 QObject *parent = nullptr);
    ~TableViewController() override;

    TableView *tableView();
    // Draws into another table (a search display's results table); nullptr goes back to the
    // screen's own table. The table shows this screen's rows and state views until then.
    void setTableView(TableView *tableView);
    TableView::Style tableViewStyle() const { return m_style; }
    // Rows as tall as their cell class asks for each item (otherwise the table's row height).
    bool variableHeightRows() const { return m_variableHeightRows; }
    void setVariableHeightRows(bool variable) { m_variableHeightRows = variable; }

    std::shared_ptr<TableDataSource> dataSource() const { return m_dataSource; }
    void setDataSource(std::shared_ptr<TableDataSource> dataSource);
    // The data source's model; nullptr before there is a data source.
    Model *model() const;

    // Draws everything again: loads the model when it is neither loaded nor loading, otherwise
    // reloads the table (now when visible, else when the screen next appears).
    void refresh() override;
    // Marks the table out of date; it is reloaded now when visible, else on appearing.
    void invalidateView();
    // Called after every redraw of the screen's state; screens adjust their bars here.
    virtual void updateUI() {}

    // The state view on show, or nullptr.
    TableStateView *loadingView() const { return m_loadingView; }
    TableStateView *emptyView() const { return m_emptyView; }
    TableStateView *errorView() const { return m_errorView; }
    // The last load error; empty after a successful load.
    QString modelError() const { return m_modelError; }

    // The Edit and Done items: each switches edit mode and takes the other's place on the
    // navigation bar's right side.
    BarButtonItem *editButton();
    BarButtonItem *doneButton();
    bool isEditing() const;
    virtual void setEditing(bool editing, bool animated);

    // The screen that shows this screen's search results, with a search bar for it; the
    // search bar is not placed anywhere (screens make it their table's header). nullptr removes
    // the search.
    TableViewController *searchViewController() const;
    virtual void setSearchViewController(TableViewController *searchViewController);
    SearchDisplayController *searchDisplayController() const;
    // The screen this one works for (a results screen's contents screen), or nullptr.
    ViewController *superController() const { return m_superController; }
    void setSuperController(ViewController *controller) { m_superController = controller; }

    // Called after a tap on a row, once its URL (if any) was opened.
    virtual void didSelectObject(const TableItemPtr &object, const IndexPath &atIndexPath);
    // Whether a tapped row's URL opens; the default opens every URL.
    virtual bool shouldOpenURL(const QString &url);

    // TableViewDelegate
    int heightForRowAtIndexPath(TableView *tableView, const IndexPath &indexPath) override;
    void didSelectRowAtIndexPath(TableView *tableView, const IndexPath &indexPath) override;
    void accessoryButtonTappedForRowWithIndexPath(TableView *tableView,
                                                  const IndexPath &indexPath) override;

    // ModelDelegate
    void modelDidStartLoad(Model *model) override;
    void modelDidFinishLoad(Model *model) override;
    void modelDidFailLoadWithError(Model *model, const QString &error) override;
    void modelDidCancelLoad(Model *model) override;
    void modelDidChange(Model *model) override;
    void modelDidUpdateObject(Model *model, const TableItemPtr &object,
                              const IndexPath &atIndexPath) override;
    void modelDidInsertObject(Model *model, const TableItemPtr &object,
                              const IndexPath &atIndexPath) override;
    void modelDidDeleteObject(Model *model, const TableItemPtr &object,
                              const IndexPath &atIndexPath) override;
    void modelDidBeginUpdates(Model *model) override;
    void modelDidEndUpdates(Model *model) override;

    void keyboardWillAppear(bool animated, const QRect &withBounds) override;
    void keyboardWillDisappear(bool animated, const QRect &withBounds) override;
    // How much of the table the keyboard covers (0 while it is hidden).
    int keyboardOverlap() const { return m_keyboardOverlap; }

protected:
    // Makes the data source (setDataSource); called once, before the model is first needed.
    virtual void createModel() {}
    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    // Lays out the table and the state view inside the screen's view.
    virtual void layoutTable();
    // Makes the search display for setSearchViewController; subclasses make their own kind.
    virtual SearchDisplayController *makeSearchDisplayController(SearchBar *searchBar);
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ensureModel();
    void updateView();
    bool isShowingScreen() const;
    void showStateView(TableStateView *&slot, bool show);
    int contentWidthForRows() const;
    void placeStateViews();

    TableView::Style m_style;
    TableView *m_ownTableView = nullptr;
    QPointer<TableView> m_tableView;
    QPointer<SearchDisplayController> m_searchController;
    QPointer<ViewController> m_superController;
    std::shared_ptr<TableDataSource> m_dataSource;
    Model *m_watchedModel = nullptr;
    bool m_variableHeightRows = false;
    bool m_modelCreated = false;
    bool m_viewInvalid = true;
    bool m_loadAttempted = false;
    bool m_appearing = false;
    QString m_modelError;
    TableStateView *m_loadingView = nullptr;
    TableStateView *m_emptyView = nullptr;
    TableStateView *m_errorView = nullptr;
    BarButtonItem *m_editButton = nullptr;
    BarButtonItem *m_doneButton = nullptr;
    int m_keyboardOverlap = 0;
};
