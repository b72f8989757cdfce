/*
 * Turns one service's roster into lettered rows. Rebuilds go through reloadRows, which saves the
 * ticks, empties the sections, lets the virtual buildRows fill them and puts the ticks back. The
 * factory, a roster notification, a changed search text and a table loading the model lead there;
 * of these, only the notification and the search tell the delegates. The search text stays in the
 * object, so a roster change rebuilds under the current filter.
 */
#include "ChatServiceContactsDataSource.h"

#include "ChatServiceContactCell.h"
#include "ContactPickerSupport.h"
#include "CustomPickerTableItem.h"

#include "Classes/compose/RecipientItem.h"
#include "Classes/engine/ChatService.h"
#include "Classes/engine/Recipient.h"
#include "Classes/shell/styles/HiResImage.h"
#include "platform/foundation/Localizer.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/tables/ModelDelegate.h"
#include "platform/ui/tables/SectionGrouping.h"
#include "platform/ui/tables/TableView.h"

#include <QHash>

namespace {

// The style sheet's "chatServiceContactImage": a 50-point picture.
TableImageItem::ImageStyle contactImageStyle()
{
    return {QSize(50, 50), 0};
}

// Identifies a buddy across rebuilds by its recipient's phone number, which makeItem supplies from
// the roster id. An item without a recipient gives an empty key.
QString recipientKey(const TableItemPtr &item)
{
    const auto recipient = RecipientItem::recipientOfObject(item);
    return recipient ? recipient->phoneNumber() : QString();
}

} // namespace

std::shared_ptr<ChatServiceContactsDataSource>
ChatServiceContactsDataSource::chatServiceContactsDataSourceWithChatService(
    const std::shared_ptr<ChatService> &service)
{
    auto dataSource = std::make_shared<ChatServiceContactsDataSource>(service);
    // The first fill happens here because reloadRows calls the virtual buildRows, and a call from
    // the constructor would not reach an override. A source made with the constructor alone has no
    // rows until reloadRows runs.
    dataSource->reloadRows();
    return dataSource;
}

ChatServiceContactsDataSource::ChatServiceContactsDataSource(
    std::shared_ptr<ChatService> chatService)
    : m_chatService(std::move(chatService)),
      m_defaultImage(HiResImage::imageNamed(QStringLiteral("defaultPerson.png")))
{
    // The observer is registered by notification name, so rosterChanged has to sort out other
    // services. The lambda captures this, which is why the destructor must remove the observer.
    NotificationCenter::defaultCenter().addObserver(
        this, ChatService::kRosterChangedNotification,
        [this](const Notification &notification) { rosterChanged(notification); });
}

ChatServiceContactsDataSource::~ChatServiceContactsDataSource()
{
    NotificationCenter::defaultCenter().removeObserver(this);
}

void ChatServiceContactsDataSource::rosterChanged(const Notification &notification)
{
    // Compares addresses: the notification's object is expected to be the raw ChatService pointer.
    // A source without a service ignores the notice.
    if (!m_chatService || notification.object != static_cast<const void *>(m_chatService.get()))
        return;
    reloadRows();
    for (ModelDelegate *delegate : delegates())
        delegate->modelDidChange(this);
}

void ChatServiceContactsDataSource::search(const QString &text)
{
    // Compares the text exactly, so going from "an" to "An" rebuilds the rows even though
    // matchesSearch ignores case.
    if (text == m_searchText)
        return;
    m_searchText = text;
    reloadRows();
    for (ModelDelegate *delegate : delegates())
        delegate->modelDidChange(this);
}

void ChatServiceContactsDataSource::tableViewDidLoadModel(TableView *tableView)
{
    Q_UNUSED(tableView)
    reloadRows();
}

void ChatServiceContactsDataSource::reloadRows()
{
    // Ticks belong to buddies, not to row objects: a list built again keeps them.
    QHash<QString, int> ticks;
    // Must run before m_items is cleared, because a tick is stored nowhere but in the row object.
    // Rows of other types are passed over.
    for (const QList<TableItemPtr> &section : std::as_const(m_items)) {
        for (const TableItemPtr &item : section) {
            const auto *picker = dynamic_cast<const CustomPickerTableItem *>(item.get());
            if (picker && picker->isTicked())
                ticks.insert(recipientKey(item), picker->state());
        }
    }
    m_items.clear();
    m_sections.clear();
    // A missing service or a null roster becomes an empty list, so buildRows is still called and
    // the old rows do not linger.
    const ChatService::Roster roster = m_chatService ? m_chatService->rosterObjects() : nullptr;
    buildRows(roster ? *roster : QVariantList());
    if (ticks.isEmpty())
        return;
    for (const QList<TableItemPtr> &section : std::as_const(m_items)) {
        for (const TableItemPtr &item : section) {
            // The row's own state is the fallback value, so a buddy without a saved tick keeps
            // what buildRows gave it.
            if (auto *picker = dynamic_cast<CustomPickerTableItem *>(item.get()))
                picker->setState(ticks.value(recipientKey(item), picker->state()));
        }
    }
}

bool ChatServiceContactsDataSource::matchesSearch(const QString &rowText) const
{
    // Looks anywhere in the row text, so "away" finds "Ann (Away)". Trimming only decides whether
    // there is a filter at all; the comparison uses the text as typed, spaces included.
    return !hasSearchText() || rowText.toLower().contains(m_searchText.toLower());
}

bool ChatServiceContactsDataSource::isListable(const QVariantMap &rosterItem) const
{
    return ChatService::isPresencePickable(rosterItem.value(QStringLiteral("presence"))) &&
           m_chatService && m_chatService->isReady();
}

QString ChatServiceContactsDataSource::displayName(const QVariantMap &rosterItem)
{
    const QString name = rosterItem.value(QStringLiteral("display_name")).toString();
    // Trimming serves the test only: a name of blanks gives the id, while " Ann" is returned with
    // its space.
    return name.trimmed().isEmpty() ? rosterItem.value(QStringLiteral("id")).toString() : name;
}

std::shared_ptr<CustomPickerTableItem>
ChatServiceContactsDataSource::makeItem(const QVariantMap &rosterItem, const QString &text) const
{
    // Each row starts unticked; reloadRows restores an earlier state afterwards through
    // recipientKey.
    auto item = CustomPickerTableItem::itemWithText(text, 0);
    item->setImageURL(rosterItem.value(QStringLiteral("pic_url")).toString());
    item->setDefaultImage(m_defaultImage);
    item->setImageStyle(contactImageStyle());
    // The recipient stays on the service it was listed on, even when the roster item's own
    // reference has gone.
    std::shared_ptr<ChatService> service = ChatService::rosterItemService(rosterItem);
    if (!service)
        service = m_chatService;
    auto recipient = Recipient::recipientWithPhoneNumber(
        rosterItem.value(QStringLiteral("id")).toString(), service);
    // The roster's name labels the token until the stored one is read.
    const QString rosterName = rosterItem.value(QStringLiteral("display_name")).toString();
    // Tests the roster name rather than displayName, so that a buddy without a name does not get
    // its id set as the composite name.
    if (!rosterName.trimmed().isEmpty())
        recipient->setCompositeName(rosterName);
    RecipientItem::setRecipient(*item, recipient);
    return item;
}

void ChatServiceContactsDataSource::buildRows(const QVariantList &roster)
{
    SectionGrouping sections;
    for (const QVariant &entry : roster) {
        const QVariantMap rosterItem = entry.toMap();
        // With the name "Ann", no "presence_display", the presence "away" and the proximity "1
        // km", the text grows from "Ann (away)" to "Ann (away) (1 km)". The two-argument arg fills
        // both places in one pass, so a "%2" inside a name stays plain text.
        QString presence = rosterItem.value(QStringLiteral("presence_display")).toString();
        if (presence.isEmpty())
            presence = rosterItem.value(QStringLiteral("presence")).toString();
        // An empty presence adds no empty brackets.
        QString text = presence.isEmpty()
                           ? displayName(rosterItem)
                           : QStringLiteral("%1 (%2)").arg(displayName(rosterItem), presence);
        const QString proximity = rosterItem.value(QStringLiteral("proximity")).toString();
        if (!proximity.isEmpty())
            text = QStringLiteral("%1 (%2)").arg(text, proximity);
        // Tested before makeItem, so a row that is left out costs no recipient. The search sees
        // the finished text, presence and proximity included.
        if (!isListable(rosterItem) || !matchesSearch(text))
            continue;
        sections.add(SectionGrouping::firstWholeCharacter(text), makeItem(rosterItem, text));
    }
    sections.sort(SectionGrouping::Order::CaseFolded);
    // The groups go into the lists that reloadRows has emptied; buildRows does not clear them
    // itself.
    sections.appendTo(m_sections, m_items);
}

TableCellClass ChatServiceContactsDataSource::cellClassForObject(TableView *tableView,
                                                                 const TableItemPtr &object)
{
    // TableImageItem is the base of CustomPickerTableItem, so roster rows get this cell instead of
    // the check-mark cell. The fallback goes past CustomPickerDataSource straight to
    // SectionedDataSource.
    if (dynamic_cast<const TableImageItem *>(object.get()))
        return TableCellClass::of<ChatServiceContactCell>();
    return SectionedDataSource::cellClassForObject(tableView, object);
}

QStringList ChatServiceContactsDataSource::sectionIndexTitlesForTableView(TableView *tableView)
{
    Q_UNUSED(tableView)
    return lettersForSectionsWithSearch(true);
}

QString ChatServiceContactsDataSource::titleForEmpty()
{
    // A search without matches does not mean an empty roster, so the "no contacts" title is held
    // back; the subtitle and the picture follow the same rule.
    if (hasSearchText())
        return {};
    return Localizer::localizedFormat(QStringLiteral("no_contacts_available"),
                                      {m_chatService ? m_chatService->name() : QString()});
}

QString ChatServiceContactsDataSource::subtitleForEmpty()
{
    return hasSearchText()
               ? QString()
               : Localizer::localizedString(QStringLiteral("no_contacts_available_subtitle"));
}

QImage ChatServiceContactsDataSource::imageForEmpty()
{
    return hasSearchText() ? QImage() : HiResImage::imageNamed(QStringLiteral("noContacts.png"));
}

QString ChatServiceContactsDataSource::titleForNoData()
{
    return Localizer::localizedString(QStringLiteral("No names found"));
}

QString ChatServiceContactsDataSource::titleForLoading(bool reloading)
{
    Q_UNUSED(reloading)
    return Localizer::localizedString(QStringLiteral("Searching..."));
}
