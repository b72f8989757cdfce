/*
 * Lists the contacts of one chat service and reports picks to a delegate. Service 0 gets its own
 * data source with a Compose row; other services get the plain roster source. A tap takes one of
 * three ways: it runs Compose, toggles a tick when the service allows several picks and the source
 * offers check marks, or reports the row at once. Ticks live in the items, and composeMulti
 * gathers them into the list that the delegate receives.
 */
#include "ChatServiceContactPicker.h"

#include "ChatServiceContactSearchController.h"
#include "ChatServiceContactsDataSource.h"
#include "CustomPickerTableCell.h"
#include "CustomPickerTableItem.h"
#include "ZURUZServiceContactsDataSource.h"

#include "Classes/engine/ChatService.h"
#include "Classes/shell/settings/Settings.h"
#include "platform/ui/navigation/BarButtonItem.h"
#include "platform/ui/navigation/NavigationItem.h"
#include "platform/ui/tables/SearchBar.h"
#include "platform/ui/tables/SearchDisplayController.h"
#include "platform/ui/tables/TableStyledButtonItem.h"

ChatServiceContactPicker *ChatServiceContactPicker::chatServiceContactPickerWithChatService(
    const std::shared_ptr<ChatService> &service)
{
    return new ChatServiceContactPicker(service);
}

ChatServiceContactPicker::ChatServiceContactPicker(std::shared_ptr<ChatService> chatService,
                                                   QObject *parent)
    : TableViewController(TableView::Style::Plain, parent), m_chatService(std::move(chatService))
{
    // A missing service is accepted: it counts as not nearby, leaves the title empty and gets the
    // plain roster source.
    const bool nearby = m_chatService && m_chatService->serviceId() == 0;
    setTitle(nearby ? QStringLiteral("Vicina") : m_chatService ? m_chatService->name() : QString());
    if (nearby)
        setDataSource(ZURUZServiceContactsDataSource::chatServiceContactsDataSourceWithChatService(
            m_chatService));
    else
        setDataSource(ChatServiceContactsDataSource::chatServiceContactsDataSourceWithChatService(
            m_chatService));
    setVariableHeightRows(true);
}

std::shared_ptr<ChatServiceContactsDataSource> ChatServiceContactPicker::contactsDataSource() const
{
    // Null when the current data source is of another type, so callers check the result.
    return std::dynamic_pointer_cast<ChatServiceContactsDataSource>(dataSource());
}

void ChatServiceContactPicker::setDelegate(ChatServiceContactPickerDelegate *delegate)
{
    m_delegate.set(delegate);
    // The search screen holds a delegate of its own. If it already exists it must follow the
    // change here; if not, loadView hands it the delegate then set.
    if (auto *search = qobject_cast<ChatServiceContactSearchController *>(searchViewController()))
        search->setDelegate(delegate);
}

bool ChatServiceContactPicker::isMultiSelect() const
{
    // The mode is compared ignoring case, so "Multi" counts too. Any other mode, or no service,
    // means single picks.
    return m_chatService && m_chatService->selectMode().toLower() == QLatin1String("multi");
}

void ChatServiceContactPicker::loadView()
{
    TableViewController::loadView();
    BarButtonItem *cancelItem = BarButtonItem::systemItem(BarButtonItem::SystemItem::Cancel, this);
    connect(cancelItem, &BarButtonItem::triggered, this, &ChatServiceContactPicker::cancel);
    navigationItem()->setRightBarButtonItem(cancelItem);
    // The full roster is requested only for service 0, and only while the user shares the
    // location.
    if (m_chatService && m_chatService->serviceId() == 0 &&
        Settings::sharedInstance().shareMyLocation())
        m_chatService->getFullRoster();
    // A view loaded again starts with an empty gathered list; the ticks in the items are not
    // touched here.
    m_multiSelect.clear();
    // The search lists plain roster rows, also for the nearby users.
    auto *search = new ChatServiceContactSearchController(this);
    search->setDelegate(m_delegate.get());
    // The search has a source of its own, so filtering it leaves the main list's rows as they are.
    search->setDataSource(
        ChatServiceContactsDataSource::chatServiceContactsDataSourceWithChatService(m_chatService));
    setSearchViewController(search);
    if (SearchDisplayController *display = searchDisplayController())
        tableView()->setTableHeaderView(display->searchBar());
}

void ChatServiceContactPicker::cancel()
{
    if (ChatServiceContactPickerDelegate *target = m_delegate.get())
        target->chatServiceContactPickerDidCancel(this);
}

void ChatServiceContactPicker::didSelectObject(const TableItemPtr &object,
                                               const IndexPath &atIndexPath)
{
    const auto source = contactsDataSource();
    // Only the nearby source has a Compose row, so the cast decides whether to look for one.
    if (const auto nearby = std::dynamic_pointer_cast<ZURUZServiceContactsDataSource>(source)) {
        // The Compose row does what its button does.
        if (object && object == nearby->composeItem()) {
            // Returning here keeps the Compose row from being ticked or reported as a contact.
            nearby->compose();
            return;
        }
    }
    // Only rows that show a tick toggle; a roster row of a several-at-once service has no tick
    // to show and no Compose row, so it is picked as a single row.
    if (isMultiSelect() && source && source->offersCheckMarks() &&
        dynamic_cast<const CustomPickerTableItem *>(object.get())) {
        toggle(object, atIndexPath);
        return;
    }
    if (ChatServiceContactPickerDelegate *target = m_delegate.get())
        target->chatServiceContactPickerDidSelectObject(this, object);
}

void ChatServiceContactPicker::toggle(const TableItemPtr &object, const IndexPath &atIndexPath)
{
    // The static cast relies on didSelectObject, which has already checked the item's type; a new
    // caller must do the same.
    auto *item = static_cast<CustomPickerTableItem *>(object.get());
    const int next = item->isTicked() ? 0 : 1;
    // There may be no cell for the row, for example when it is scrolled out of view.
    auto *cell =
        qobject_cast<CustomPickerTableCell *>(tableView()->cellForRowAtIndexPath(atIndexPath));
    // Cells are reused, so the state goes through the cell only while it shows this very object.
    // Otherwise it is set on the item directly, and another row's tick is not changed.
    if (cell && cell->object() == object)
        cell->setState(next);
    else
        item->setState(next);
    tableView()->reloadData();
}

// Gathers the ticked rows afresh instead of tracking each toggle, so the list follows the items'
// present state, in table order. For a single-pick service it returns before touching the list.
void ChatServiceContactPicker::loadMultiSelectionArray()
{
    if (!isMultiSelect())
        return;
    // Without this, a second call would add the same rows again.
    m_multiSelect.clear();
    const auto source = contactsDataSource();
    if (!source)
        return;
    for (const QList<TableItemPtr> &section : source->items()) {
        for (const TableItemPtr &item : section) {
            // Rows of other types give null here and are passed over.
            const auto *picker = dynamic_cast<const CustomPickerTableItem *>(item.get());
            if (picker && picker->isTicked())
                m_multiSelect.append(item);
        }
    }
}

// The list is gathered just before reporting, so it holds the latest ticks. The delegate is called
// even when nothing is ticked and must accept an empty list.
void ChatServiceContactPicker::composeMulti()
{
    loadMultiSelectionArray();
    if (ChatServiceContactPickerDelegate *target = m_delegate.get())
        target->chatServiceMultiContactPickerDidSelectMultiObjects(this, m_multiSelect);
}
