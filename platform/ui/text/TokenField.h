#pragma once

#include "TextField.h"
#include "TokenView.h"
#include "platform/ui/tables/TableItem.h"
#include "platform/ui/tables/TableViewDelegate.h"

#include <QList>
#include <QPointer>

#include <memory>

class TableDataSource;
class TableView;
class TokenFieldDelegate;

// A text field holding tokens (chips for chosen objects) in a flow of rows, with the typed text
// after the last one. The text carries markers while tokens exist: the empty marker (one blank)
// when nothing is typed, the selection marker (one grave accent) while a token is selected.
// Backspace on the empty marker selects the last token and a second backspace removes it.
//
// Typing searches the data source; its results show in a table under the field and a tapped
// result becomes a token. The field grows a row at a time and tells its delegate.
class TokenField : public TextField, public TableViewDelegate
{
    Q_OBJECT

public:
    static QString emptyMarker() { return QStringLiteral(" "); }
    static QString selectionMarker() { return QStringLiteral("`"); }

    explicit TokenField(QWidget *parent = nullptr);
    ~TokenField() override;

    // The delegate, when it is a token-field delegate.
    TokenFieldDelegate *tokenDelegate() const;

    std::shared_ptr<TableDataSource> dataSource() const { return m_dataSource; }
    void setDataSource(std::shared_ptr<TableDataSource> dataSource);

    QList<TokenView *> cellViews() const { return m_cellViews; }
    QList<TableItemPtr> cells() const;
    TokenView *selectedCell() const { return m_selectedCell; }
    virtual void setSelectedCell(TokenView *cell);

    virtual void addCellWithObject(const TableItemPtr &object);
    // Removes the first token of this object (identity); the text is set again either way.
    virtual void removeCellWithObject(const TableItemPtr &object);
    void removeAllCells();
    // The token's text: the data source's label when it names objects, else the item's text.
    virtual QString labelForObject(const TableItemPtr &object);

    // The text without its markers.
    QString typedText() const;
    // Runs the data source's search for the typed text and shows or hides the results.
    void search();
    virtual bool hasSearchResults();
    virtual void showSearchResults(bool show);
    bool isShowingSearchResults() const;
    // Where the results table goes, in the coordinates of the field's parent: from under the
    // field to the bottom of the parent.
    virtual QRect rectForSearchResults(bool withKeyboard);
    TableView *tableView();

    int lineCount() const { return m_lineCount; }
    int rowHeight() const;

    QSize sizeHint() const override;

    // Results table.
    void didSelectRowAtIndexPath(TableView *tableView, const IndexPath &indexPath) override;

protected:
    // Makes the view of a new token; subclasses make their own kind.
    virtual TokenView *createCellView();

    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

    void layoutCells();

private:
    void cellTapped(TokenView *cell);
    void setMarkedText(const QString &text);

    std::shared_ptr<TableDataSource> m_dataSource;
    QList<TokenView *> m_cellViews;
    QPointer<TokenView> m_selectedCell;
    QPointer<TableView> m_tableView;
    int m_lineCount = 1;
};
