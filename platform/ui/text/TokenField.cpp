/*
 * Keeps tokens as child widgets in front of the typed text and turns search results into new
 * tokens. An edit runs search, which queries the data source and shows or hides the results table;
 * a chosen row goes through didSelectRowAtIndexPath to addCellWithObject. The token list, the
 * selected token and the marker at the start of the text describe one state, so code that changes
 * one must keep the others in step. layoutCells then places the tokens, moves the text behind them
 * with margins and adjusts the height.
 */
#include "TokenField.h"

#include "TokenFieldDelegate.h"
#include "TokenLabelSource.h"
#include "TokenView.h"
#include "platform/ui/app/Keyboard.h"
#include "platform/ui/tables/TableDataSource.h"
#include "platform/ui/tables/TableTextItem.h"
#include "platform/ui/tables/TableView.h"

#include <QKeyEvent>

namespace {
constexpr int padding = 6;
constexpr int spacing = 4;
// Room that must be left after the last token for typing; with less, the text starts on a new
// line.
constexpr int minimumTextWidth = 40;
} // namespace

TokenField::TokenField(QWidget *parent) : TextField(parent)
{
    setFrame(false);
    connect(this, &TextField::editingChanged, this, &TokenField::search);
    // layoutCells resizes only when the number of lines changes, so the height for one line has to
    // be set here.
    resize(width(), sizeHint().height());
}

TokenField::~TokenField()
{
    // The results table lives beside the field, in its parent.
    if (m_tableView)
        m_tableView->deleteLater();
}

TokenFieldDelegate *TokenField::tokenDelegate() const
{
    return dynamic_cast<TokenFieldDelegate *>(delegate());
}

void TokenField::setDataSource(std::shared_ptr<TableDataSource> dataSource)
{
    m_dataSource = std::move(dataSource);
    // A table that does not exist yet gets the source when tableView creates it.
    if (m_tableView)
        m_tableView->setDataSource(m_dataSource);
}

QList<TableItemPtr> TokenField::cells() const
{
    QList<TableItemPtr> objects;
    for (TokenView *view : m_cellViews)
        objects.append(view->object());
    return objects;
}

int TokenField::rowHeight() const
{
    // The 6 matches the 3 above and 3 below that TokenView adds to its label, so the two must
    // change together. A font height of 14 gives a chip of 20 and a row of 24.
    return QFontMetrics(font()).height() + 6 + spacing;
}

QSize TokenField::sizeHint() const
{
    return {TextField::sizeHint().width(), 2 * padding + m_lineCount * rowHeight()};
}

void TokenField::setMarkedText(const QString &text)
{
    setText(text);
    setCursorPosition(int(text.size()));
}

QString TokenField::typedText() const
{
    // At most one leading character goes, whether or not there are tokens: " ab" gives "ab", and
    // two leading blanks leave one.
    QString typed = text();
    if (typed.startsWith(emptyMarker()) || typed.startsWith(selectionMarker()))
        typed.remove(0, 1);
    return typed;
}

void TokenField::setSelectedCell(TokenView *cell)
{
    // The old token is deselected first, so that no two are highlighted. Selecting a token
    // replaces any typed text with the selection marker. Passing null restores the empty marker
    // only over empty text or the selection marker, so typed text survives.
    if (m_selectedCell)
        m_selectedCell->setSelected(false);
    m_selectedCell = cell;
    if (cell) {
        cell->setSelected(true);
        setMarkedText(selectionMarker());
    } else if (!m_cellViews.isEmpty() && (text().isEmpty() || text() == selectionMarker())) {
        setMarkedText(emptyMarker());
    }
}

TokenView *TokenField::createCellView()
{
    return new TokenView(this);
}

void TokenField::addCellWithObject(const TableItemPtr &object)
{
    TokenView *cell = createCellView();
    // createCellView can be overridden, so the parent is set here whatever the override did. A
    // child added to a visible parent also stays hidden until show is called.
    cell->setParent(this);
    cell->setObject(object);
    cell->setLabel(labelForObject(object));
    cell->setFont(font());
    connect(cell, &TokenView::tapped, this, [this, cell] { cellTapped(cell); });
    m_cellViews.append(cell);
    cell->show();
    // Drops the search text that led to this token.
    setMarkedText(emptyMarker());
    layoutCells();
    if (TokenFieldDelegate *d = tokenDelegate())
        d->textFieldDidAddCellAtIndex(this, int(m_cellViews.size()) - 1);
}

void TokenField::removeCellWithObject(const TableItemPtr &object)
{
    for (int index = 0; index < m_cellViews.size(); ++index) {
        TokenView *cell = m_cellViews.at(index);
        if (cell->object() != object)
            continue;
        // Done while the token is still listed, so the selection marker becomes the empty one.
        // typedText below then yields an empty string instead of a stray accent.
        if (cell == m_selectedCell)
            setSelectedCell(nullptr);
        m_cellViews.removeAt(index);
        // Hidden at once but destroyed later, since the removal may have been started by a signal
        // of the token itself.
        cell->hide();
        cell->deleteLater();
        // The index is the one the token had. It has left the list by now, but the text and the
        // layout are not updated yet.
        if (TokenFieldDelegate *d = tokenDelegate())
            d->textFieldDidRemoveCellAtIndex(this, index);
        break;
    }
    // Setting the text again lays the field out anew; with no tokens left the marker goes.
    const QString typed = typedText();
    setMarkedText(m_cellViews.isEmpty() ? typed : emptyMarker() + typed);
    layoutCells();
}

void TokenField::removeAllCells()
{
    // Each pass removes the first token of the last one's object, so duplicates do not go strictly
    // from the end: A, B, A loses index 0, then 1, then 0.
    while (!m_cellViews.isEmpty())
        removeCellWithObject(m_cellViews.last()->object());
}

QString TokenField::labelForObject(const TableItemPtr &object)
{
    if (auto *source = dynamic_cast<TokenLabelSource *>(m_dataSource.get())) {
        // The table is null until something has called tableView, so a label source must cope
        // without one. An empty label that is not null is used as it is.
        const QString label = source->labelForObject(m_tableView, object);
        if (!label.isNull())
            return label;
    }
    if (auto *item = dynamic_cast<TableTextItem *>(object.get()))
        return item->text();
    return QString();
}

void TokenField::cellTapped(TokenView *cell)
{
    // Focus comes first, so that a following Backspace reaches this field.
    becomeFirstResponder();
    setSelectedCell(cell);
}

void TokenField::keyPressEvent(QKeyEvent *event)
{
    // With tokens A and B and only the empty marker, the first Backspace selects B and the second
    // removes it. With typed text and no selection, Backspace is left to the text field.
    if (event->key() == Qt::Key_Backspace) {
        if (m_selectedCell) {
            removeCellWithObject(m_selectedCell->object());
            event->accept();
            return;
        }
        const bool onlyMarker =
            text().isEmpty() || (text() == emptyMarker() && cursorPosition() <= 1);
        if (onlyMarker && !m_cellViews.isEmpty()) {
            setSelectedCell(m_cellViews.last());
            event->accept();
            return;
        }
    } else if (m_selectedCell && !event->text().isEmpty() && event->text().at(0).isPrint()) {
        // Typing while a token is selected starts new text after the tokens.
        setSelectedCell(nullptr);
        // setSelectedCell leaves other text alone, so the marker is set here in any case and the
        // typed character follows it.
        setMarkedText(emptyMarker());
    }
    TextField::keyPressEvent(event);
}

void TokenField::resizeEvent(QResizeEvent *event)
{
    TextField::resizeEvent(event);
    layoutCells();
}

void TokenField::layoutCells()
{
    const int rowStep = rowHeight();
    const int available = std::max(1, width() - 2 * padding);
    int x = padding;
    int line = 0;
    for (TokenView *cell : m_cellViews) {
        const QSize hint = cell->sizeHint();
        const int w = std::min(hint.width(), available);
        // A token already at the start of a line never wraps, so one too wide takes a line of its
        // own, cut to the available width. At width 200 the right edge is 194: tokens of 80 go to
        // 6 and 90, and a third at 174 would end at 254, so it moves down.
        if (x > padding && x + w > padding + available) {
            ++line;
            x = padding;
        }
        const int y = padding + line * rowStep + (rowStep - spacing - hint.height()) / 2;
        cell->setGeometry(x, y, w, hint.height());
        x += w + spacing;
    }
    if (x > padding && x + minimumTextWidth > padding + available) {
        ++line;
        x = padding;
    }
    // Without tokens both margins are 0. Otherwise the left one clears the tokens on the last line
    // and the top one skips the lines above it.
    setTextMargins(x - padding, line * rowStep, 0, 0);
    const int lines = line + 1;
    if (lines != m_lineCount) {
        // Stored before resize, which comes back here through resizeEvent; the nested call then
        // finds the same count and stops.
        m_lineCount = lines;
        resize(width(), sizeHint().height());
        updateGeometry();
        if (TokenFieldDelegate *d = tokenDelegate())
            d->textFieldDidResize(this);
    }
}

void TokenField::search()
{
    if (!m_dataSource)
        return;
    // Empty text is passed on too, which lets the source reset its results; hasSearchResults then
    // answers false and the table is hidden.
    m_dataSource->search(typedText().trimmed());
    if (m_tableView)
        m_tableView->reloadData();
    showSearchResults(hasSearchResults());
}

bool TokenField::hasSearchResults()
{
    if (typedText().trimmed().isEmpty() || !m_dataSource)
        return false;
    TableView *table = tableView();
    if (m_dataSource->numberOfSectionsInTableView(table) == 0)
        return false;
    // Only the first section decides whether there is anything to show.
    return m_dataSource->numberOfRowsInSection(table, 0) > 0;
}

TableView *TokenField::tableView()
{
    if (!m_tableView) {
        // As a child of the field the table would be clipped to it, so it goes into the parent
        // when there is one.
        QWidget *host = parentWidget() ? parentWidget() : this;
        m_tableView = new TableView(TableView::Style::Plain, host);
        m_tableView->setObjectName(QStringLiteral("searchResults"));
        m_tableView->setDelegate(this);
        m_tableView->setDataSource(m_dataSource);
        m_tableView->hide();
    }
    return m_tableView;
}

bool TokenField::isShowingSearchResults() const
{
    return m_tableView && m_tableView->isVisible();
}

QRect TokenField::rectForSearchResults(bool withKeyboard)
{
    QWidget *host = tableView()->parentWidget();
    // QRect::bottom is the last row inside, hence the 1: a field at y 10 with height 36 has bottom
    // 45, and the table starts at 46.
    const int top = host == this ? height() : geometry().bottom() + 1;
    int bottom = host->height();
    if (withKeyboard && Keyboard::sharedInstance().isVisible() && host->window()) {
        const QRect keyboard = Keyboard::sharedInstance().bounds();
        const int keyboardTop = host->mapFrom(host->window(), keyboard.topLeft()).y();
        bottom = std::min(bottom, keyboardTop);
    }
    // A keyboard reaching above the field's lower edge gives height 0, not a negative one.
    return {0, top, host->width(), std::max(0, bottom - top)};
}

void TokenField::showSearchResults(bool show)
{
    TableView *table = tableView();
    if (show) {
        // Worked out at each showing, because the field's height and the keyboard may have changed
        // since the last one.
        table->setGeometry(rectForSearchResults(true));
        table->reloadData();
        table->show();
        table->raise();
    } else {
        table->hide();
    }
}

void TokenField::didSelectRowAtIndexPath(TableView *table, const IndexPath &indexPath)
{
    if (!m_dataSource)
        return;
    const TableItemPtr object = m_dataSource->objectForRowAtIndexPath(table, indexPath);
    if (!object)
        return;
    addCellWithObject(object);
    showSearchResults(false);
}
