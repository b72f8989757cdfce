/*
 * Turns typed numbers and picked results into tokens. An edit reaches convertTextIntoCells, which
 * builds a recipient and hands it to addCellWithObject; that asks the owner, lets the base field
 * make the cell, then starts a background read whose result relabels it. The m_pending members
 * carry the first label and mark into createCellView and labelForObject during that base call and
 * are empty outside it. Search results arrive separately through modelDidFinishLoad, and while
 * rows for the current text are listed, typed text is not converted.
 */
#include "AppPickerTextField.h"

#include "PhoneNumbersDataSource.h"
#include "RecipientItem.h"

#include "Classes/engine/ChatService.h"
#include "Classes/engine/ChatServiceManager.h"
#include "Classes/engine/EngineHooks.h"
#include "Classes/engine/Recipient.h"
#include "Classes/shell/store/SqliteConnection.h"
#include "Classes/shell/text/KolvoAdditions.h"
#include "platform/services/AddressBookPerson.h"
#include "platform/ui/tables/TableDataSource.h"
#include "platform/ui/tables/TableTextItem.h"
#include "platform/ui/tables/TableView.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollArea>

namespace {

// Climbs from the parent of `widget`, never `widget` itself, to the nearest ancestor of type T, or
// null. The dynamic_cast lets T be a plain interface such as ScrollIgnoring, which is no QObject.
template <typename T> T *enclosing(QWidget *widget)
{
    for (QWidget *parent = widget->parentWidget(); parent; parent = parent->parentWidget()) {
        if (auto *found = dynamic_cast<T *>(parent))
            return found;
    }
    return nullptr;
}

// What the stored recipient gives a token: its name, and the address-book person it is linked
// to.
struct StoredTokenValues
{
    QString name;
    // 0 stands for no linked person; only then does a typed number keep its manual-entry mark.
    int abRecordId = 0;
};

// Reads the stored row of `recipient` on a connection of the calling thread's own.
std::optional<StoredTokenValues> readTokenValues(const std::shared_ptr<Recipient> &recipient)
{
    SqliteConnection connection = SqliteConnection::open();
    // Without a connection the result is empty, and the token keeps the label and mark it was made
    // with.
    if (!connection.isOpen()) {
        EngineHooks::reportSqliteError(connection.openResult(), connection.lastError());
        return std::nullopt;
    }
    return StoredTokenValues{recipient->compositeNameWithDb(connection.handle()),
                             recipient->abRecordIdWithDb(connection.handle())};
}

} // namespace

AppPickerTextField::AppPickerTextField(QWidget *parent) : TokenField(parent)
{
    connect(this, &TextField::editingChanged, this, &AppPickerTextField::textDidChange);
    setReturnKeyType(TextInputTraits::ReturnKeyType::Default);
    setKeyboardType(TextInputTraits::KeyboardType::NamePhonePad);
}

AppPickerTextField::~AppPickerTextField()
{
    // The data source is shared and may outlive the field, so its model must not keep a pointer to
    // it.
    if (const std::shared_ptr<TableDataSource> source = dataSource())
        source->model()->removeDelegate(this);
}

AppPickerTextFieldDelegate *AppPickerTextField::pickerDelegate() const
{
    // Null when no delegate is set and also when the delegate is a plain TokenFieldDelegate, so
    // callers test the result.
    return dynamic_cast<AppPickerTextFieldDelegate *>(delegate());
}

void AppPickerTextField::setDataSource(std::shared_ptr<TableDataSource> dataSource)
{
    // Leaving the old model keeps a search still running there from reaching modelDidFinishLoad.
    if (const std::shared_ptr<TableDataSource> previous = TokenField::dataSource())
        previous->model()->removeDelegate(this);
    if (dataSource)
        dataSource->model()->addDelegate(this);
    // Comes last because the move empties `dataSource`, which the lines above still read.
    TokenField::setDataSource(std::move(dataSource));
}

void AppPickerTextField::textDidChange()
{
    convertTextIntoCells(false);
}

bool AppPickerTextField::isListingResults()
{
    if (!isShowingSearchResults() || !hasSearchResults())
        return false;
    // Rows of an earlier text, still listed while the search for what was typed since runs, do
    // not hold up the number the person has just ended.
    if (const auto live = std::dynamic_pointer_cast<PhoneNumbersDataSource>(dataSource()))
        return live->resultsText() == trimmedText();
    // Other kinds of source are not asked which text their rows belong to, so any listed rows
    // count as current.
    return true;
}

QString AppPickerTextField::trimmedText() const
{
    const QString separators = separatorCharacters();
    const QString typed = text();
    qsizetype begin = 0;
    qsizetype end = typed.size();
    // Only the ends are stripped: ";555 12," gives "555 12", while a separator between other
    // characters stays where it is.
    while (begin < end && separators.contains(typed.at(begin)))
        ++begin;
    while (end > begin && separators.contains(typed.at(end - 1)))
        --end;
    return typed.mid(begin, end - begin).trimmed();
}

void AppPickerTextField::convertTextIntoCells(bool force)
{
    // The user is choosing among the results.
    if (isListingResults())
        return;
    // After a token the text is the one-character marker; typed characters follow it.
    const QString typed = text();
    if (typed.size() <= 1)
        return;
    // "5551234" waits here until a separator such as "," follows it; the Return key passes `force`
    // and skips this test.
    if (!force && !separatorCharacters().contains(typed.back()))
        return;
    const QString number = trimmedText();
    // Text the check rejects stays as typed, and a later edit tries again.
    if (number.isEmpty() || !KolvoAdditions::isPhoneNumberWithMinLength(number, 3))
        return;
    const std::shared_ptr<ChatService> texting =
        ChatServiceManager::sharedInstance().chatServiceByServiceId(0);
    // Without the texting service a typed number cannot be addressed; the text stays.
    if (!texting)
        return;
    auto recipient = Recipient::recipientWithPhoneNumber(number, texting);
    recipient->setManualEntry(true);
    // addCellWithObject returns nothing, so the count shows whether a token was made. On a refusal
    // it has already reset the text to the marker unless the owner asked to keep it, so the text
    // tells those two cases apart.
    const qsizetype before = cells().size();
    addCellWithObject(RecipientItem::itemWithRecipient(number, number, recipient));
    // A refused number the owner keeps stays as typed, without its separator.
    if (cells().size() == before && text() != emptyMarker()) {
        // "555," becomes "555" after the marker. As it no longer ends in a separator, an edit
        // signal raised by this change converts nothing and does not ask the owner again.
        setText(emptyMarker() + number);
        setCursorPosition(int(text().size()));
        return;
    }
    setText(emptyMarker());
    setCursorPosition(int(emptyMarker().size()));
}

QString AppPickerTextField::tokenLabel(const TableItemPtr &object)
{
    const std::shared_ptr<Recipient> recipient = RecipientItem::recipientOfObject(object);
    // An object without a recipient, or one that is no text item, is left to the base rule.
    if (!recipient || !dynamic_cast<TableTextItem *>(object.get()))
        return TokenField::labelForObject(object);
    QString name = recipient->compositeName();
    const std::shared_ptr<ChatService> service = recipient->getChatService();
    // Service id 0 is the texting service, the only one whose address is formatted as a phone
    // number here.
    if (name.isEmpty() && service && service->serviceId() == 0)
        name = KolvoAdditions::stringAsPhoneNumber(recipient->phoneNumber());
    return name.isEmpty() ? TokenField::labelForObject(object) : name;
}

bool AppPickerTextField::isManualEntry(const TableItemPtr &object)
{
    const std::shared_ptr<Recipient> recipient = RecipientItem::recipientOfObject(object);
    return recipient && recipient->manualEntry();
}

void AppPickerTextField::addCellWithObject(const TableItemPtr &object)
{
    // The owner is asked before anything is made, so a refused object leaves no cell and starts no
    // read.
    if (AppPickerTextFieldDelegate *owner = pickerDelegate();
        owner && !owner->shouldAddCellWithObject(object)) {
        if (!owner->pickerTextFieldDidRefuseObject(this, object)) {
            setText(emptyMarker());
            setCursorPosition(int(emptyMarker().size()));
        }
        return;
    }
    // Set before the base call and cleared after it, so only the overrides reached during that
    // call see these values; a later labelForObject for the same object follows the base rule.
    m_pendingLabel = tokenLabel(object);
    m_pendingManualEntry = isManualEntry(object);
    m_pendingObject = object;
    const qsizetype before = cellViews().size();
    TokenField::addCellWithObject(object);
    m_pendingObject.reset();
    m_pendingLabel.clear();
    m_pendingManualEntry = false;
    // The new cell is looked up at the old count: with three cells before, it is at index 3. If
    // the count did not grow, there is nothing to read for.
    const std::shared_ptr<Recipient> recipient = RecipientItem::recipientOfObject(object);
    if (recipient && cellViews().size() > before)
        readStoredRecipient(qobject_cast<AppPickerViewCell *>(cellViews().at(before)), recipient);
}

void AppPickerTextField::readStoredRecipient(AppPickerViewCell *cell,
                                             const std::shared_ptr<Recipient> &recipient)
{
    if (!cell)
        return;
    // A copy is read: reading may swap the service for the registry's entry of the same id, or
    // for none once the service was removed, and the token stays on the service it was picked
    // on.
    auto stored = std::make_shared<Recipient>();
    stored->setRecipientId(recipient->recipientId());
    stored->setPhoneNumber(recipient->phoneNumber());
    stored->setChatService(recipient->getChatService());
    stored->setCompositeName(recipient->compositeName());
    // The copy is not given this flag, so the callback carries it by value.
    const bool manualEntry = recipient->manualEntry();
    // Lowered first in the callback, ahead of its early return, so a failed read or a vanished
    // cell does not leave isReadingRecipients true.
    ++m_readsUnderWay;
    m_reader.run([stored] { return readTokenValues(stored); }, m_alive.watch(),
                 [this, cell = QPointer<AppPickerViewCell>(cell),
                  manualEntry](const std::optional<StoredTokenValues> &read) {
                     --m_readsUnderWay;
                     // While the read ran, the cell may have been deleted, or have left the field
                     // though it still exists; either way the result is dropped.
                     if (!read || !cell || !cellViews().contains(cell.data()))
                         return;
                     const TableItemPtr object = cell->object();
                     const bool named =
                         !read->name.isEmpty() && dynamic_cast<TableTextItem *>(object.get());
                     // The mark survives only for a typed number with no linked person: a manual
                     // entry with record id 7 loses it, one with 0 keeps it. Without a stored name
                     // the label is the base field's.
                     cell->setStoredLabel(named ? read->name : TokenField::labelForObject(object),
                                          manualEntry && read->abRecordId == 0);
                     // A new label can change the cell's width, so the cells are placed again.
                     layoutCells();
                 });
}

QString AppPickerTextField::labelForObject(const TableItemPtr &object)
{
    if (m_pendingObject && object == m_pendingObject)
        return m_pendingLabel;
    return TokenField::labelForObject(object);
}

TokenView *AppPickerTextField::createCellView()
{
    auto *cell = new AppPickerViewCell(this);
    cell->setDelegate(this);
    // False for a cell made outside addCellWithObject, as no object is pending then.
    cell->setManualEntry(m_pendingObject && m_pendingManualEntry);
    return cell;
}

void AppPickerTextField::showSearchResults(bool show)
{
    if (AppPickerTextFieldDelegate *owner = pickerDelegate())
        owner->pickerTextFieldExtWillShowSearchResultsWindow(this, show);
    TokenField::showSearchResults(show);
}

bool AppPickerTextField::isBeingEdited()
{
    // Asks the window for its own focus widget, not the application, so the answer holds while
    // another window is active.
    const QWidget *top = window();
    const QWidget *focused = top ? top->focusWidget() : nullptr;
    if (!focused)
        return false;
    if (focused == this || isAncestorOf(focused))
        return true;
    // The person may be moving through the listed rows.
    if (!isShowingSearchResults())
        return false;
    const TableView *results = tableView();
    return focused == results || results->isAncestorOf(focused);
}

void AppPickerTextField::modelDidFinishLoad(Model *model)
{
    Q_UNUSED(model)
    // The person has moved on (to the message, most often): late results of what was typed
    // here would cover the screen and push the send bar away under the typing.
    if (!isBeingEdited()) {
        if (isShowingSearchResults())
            showSearchResults(false);
        return;
    }
    const bool show = hasSearchResults();
    // An empty result goes on only when a list is open, so that the rows of an earlier search are
    // closed.
    if (!show && !isShowingSearchResults())
        return;
    // Reloaded before showing, so the list does not appear with the previous rows.
    tableView()->reloadData();
    showSearchResults(show);
}

void AppPickerTextField::setSelectedCell(TokenView *cell)
{
    TokenField::setSelectedCell(cell);
    if (!cell)
        return;
    // Margins of 0 scroll just far enough to bring the token into view; a field outside a scroll
    // area needs nothing.
    if (auto *scrollArea = enclosing<QScrollArea>(this))
        scrollArea->ensureWidgetVisible(cell, 0, 0);
}

bool AppPickerTextField::becomeFirstResponder()
{
    ScrollIgnoring *scrollView = enclosing<ScrollIgnoring>(this);
    if (scrollView)
        scrollView->startIgnoringScroll();
    // The result is held until the scroll view listens again, so stopIgnoringScroll runs whether
    // or not the focus was taken.
    const bool focused = TokenField::becomeFirstResponder();
    if (scrollView)
        scrollView->stopIgnoringScroll();
    return focused;
}

void AppPickerTextField::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::SelectAll)) {
        // Accepting the event keeps the shortcut from travelling on to the parent widgets.
        event->accept();
        return;
    }
    // The base field handles the key first, so the conversion works on the text it leaves.
    TokenField::keyPressEvent(event);
    // Return ends a number as a typed line break would.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        convertTextIntoCells(true);
}

void AppPickerTextField::contextMenuEvent(QContextMenuEvent *event)
{
    std::unique_ptr<QMenu> menu(createStandardContextMenu());
    // actions() returns a separate list, so removing from the menu does not disturb the loop.
    // Object names are compared because the visible texts can be translated.
    for (QAction *action : menu->actions()) {
        const QString name = action->objectName();
        if (name == u"edit-undo" || name == u"edit-redo" || name == u"select-all")
            menu->removeAction(action);
    }
    menu->exec(event->globalPos());
}

void AppPickerTextField::pickerCellDoAction(AppPickerViewCell *cell, int action)
{
    // Remembered before the owner is called, because updateInfoForPressedCell relies on it, even
    // if it comes during addContact.
    m_pressedCell = cell;
    AppPickerTextFieldDelegate *owner = pickerDelegate();
    if (!owner || !cell)
        return;
    if (action == AppPickerViewCell::AddToContacts)
        owner->addContact(cell->object());
    else if (action == AppPickerViewCell::ShowContact)
        owner->showContact(cell->object());
}

void AppPickerTextField::updateInfoForPressedCell(const std::optional<AddressBookPerson> &person)
{
    // Taken out and cleared before any check, so every way out forgets the token. It is null if
    // the cell was deleted meanwhile, and a missing person changes no label.
    AppPickerViewCell *cell = m_pressedCell;
    m_pressedCell = nullptr;
    if (!cell || !person)
        return;
    const QString name = person->compositeName();
    const std::shared_ptr<Recipient> recipient = RecipientItem::recipientOfObject(cell->object());
    if (name.isEmpty() || !recipient)
        return;
    const std::shared_ptr<ChatService> texting =
        ChatServiceManager::sharedInstance().chatServiceByServiceId(0);
    const QString destination = recipient->phoneNumber();
    for (const AddressBookStringValue &phone : person->phones) {
        // The texting service brings the person's number into its normalized form before the
        // comparison. Without that service the raw text is compared, so "555-1234" would not match
        // "5551234".
        const QString number = texting ? texting->normalizedPhoneNumber(phone.value) : phone.value;
        if (number == destination) {
            // The first matching number relabels the token and ends the search; with no match the
            // label stays.
            cell->setLabelForManualEntry(name);
            layoutCells();
            return;
        }
    }
}
