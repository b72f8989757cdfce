/*
 * Lists the people of an address book in letter sections and, for one person, the phone numbers to
 * choose from. The data source turns the book's snapshot into rows that carry record ids, and the
 * list screen has it rebuild them before each appearance and on each change notification. A tap
 * hands the id kept in the row to the picker, which decides what follows. The picker's first list
 * also creates a second one for search results, with its own data source and search text.
 */
#include "PeopleListController.h"

#include "PeoplePickerNavigationController.h"

#include "platform/foundation/Localizer.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/services/AddressBook.h"
#include "platform/ui/navigation/BarButtonItem.h"
#include "platform/ui/navigation/NavigationItem.h"
#include "platform/ui/tables/SearchBar.h"
#include "platform/ui/tables/SearchDisplayController.h"
#include "platform/ui/tables/SectionGrouping.h"
#include "platform/ui/tables/TableSubtitleItem.h"
#include "platform/ui/tables/TableView.h"

namespace {

QString sortKeyOfPerson(const AddressBookPerson &person)
{
    // A part holding only spaces is passed over: a blank last name with first name "Ann" gives
    // "Ann". The part is returned untrimmed, so the caller trims it.
    for (const QString &part : {person.lastName, person.firstName, person.organization}) {
        if (!part.trimmed().isEmpty())
            return part;
    }
    return person.phones.isEmpty() ? QString() : person.phones.first().value;
}

} // namespace

PeopleDataSource::PeopleDataSource(AddressBook *book) : m_book(book)
{}

QString PeopleDataSource::rowTextForPerson(const AddressBookPerson &person)
{
    const QString name = person.compositeName();
    if (!name.trimmed().isEmpty())
        return name;
    // A blank first number is passed over as well, and later numbers are not tried.
    if (!person.phones.isEmpty() && !person.phones.first().value.trimmed().isEmpty())
        return person.phones.first().value;
    return Localizer::localizedString(QStringLiteral("No Name"));
}

void PeopleDataSource::reload()
{
    // The local pointer keeps this snapshot alive while its people are read.
    const std::shared_ptr<const AddressBookSnapshot> snapshot = m_book->snapshot();
    QList<AddressBookPerson> people = m_searchText.trimmed().isEmpty()
                                          ? snapshot->allPeople()
                                          : snapshot->peopleWithNamePrefix(m_searchText.trimmed());
    // Sorting comes before grouping because rows join their sections in this order.
    AddressBookPerson::sortByLastName(people);
    SectionGrouping sections;
    for (const AddressBookPerson &person : std::as_const(people)) {
        // Last name " adams" gives section "A"; a person with nothing but the number 555 0100 goes
        // under "5". A key that is blank throughout leaves the title empty, and "#" takes its
        // place.
        QString section =
            SectionGrouping::firstWholeCharacter(sortKeyOfPerson(person).trimmed()).toUpper();
        if (section.isEmpty())
            section = QStringLiteral("#");
        // Several numbers leave the subtitle empty, since none stands for the person. Someone with
        // one number and no name shows it as both text and subtitle.
        const QString subtitle =
            person.phones.size() == 1 ? person.phones.first().value : QString();
        auto item = TableSubtitleItem::itemWithText(rowTextForPerson(person), subtitle);
        // The row keeps only the record id, so a tap looks the person up in the book again.
        item->setUserInfo(person.recordId);
        sections.add(section, item);
    }
    sections.sort(SectionGrouping::Order::LocaleAware);
    setItems(sections.items(), sections.titles());
}

void PeopleDataSource::search(const QString &text)
{
    if (text == m_searchText)
        return;
    // The filter in reload reads m_searchText, so the text is stored first; didChange follows once
    // the new rows are in place.
    m_searchText = text;
    reload();
    didChange();
}

QStringList PeopleDataSource::sectionIndexTitlesForTableView(TableView *tableView)
{
    Q_UNUSED(tableView)
    return lettersForSectionsWithSearch(true);
}

QString PeopleDataSource::titleForEmpty()
{
    // Text of spaces alone counts as no search, as it does in reload, so an empty list then means
    // the book has no people.
    if (m_searchText.trimmed().isEmpty())
        return Localizer::localizedString(QStringLiteral("No Contacts"));
    return Localizer::localizedString(QStringLiteral("No names found"));
}

PeopleListController::PeopleListController(PeoplePickerNavigationController *picker,
                                           AddressBook *book)
    : m_picker(picker), m_book(book)
{
    setTitle(Localizer::localizedString(QStringLiteral("All Contacts")));
    auto source = std::make_shared<PeopleDataSource>(book);
    // The source is filled before the screen receives it.
    source->reload();
    setDataSource(source);
    // The callback captures this, so the registration must not outlive the screen; the destructor
    // removes it. The reload keeps the source's current search text.
    NotificationCenter::defaultCenter().addObserver(this, AddressBook::kChangedNotification,
                                                    [this](const Notification &) {
                                                        peopleDataSource()->reload();
                                                        invalidateView();
                                                    });
}

PeopleListController::~PeopleListController()
{
    NotificationCenter::defaultCenter().removeObserver(this);
}

std::shared_ptr<PeopleDataSource> PeopleListController::peopleDataSource() const
{
    // The cast is unchecked: whatever replaces the source set in the constructor must also be a
    // PeopleDataSource.
    return std::static_pointer_cast<PeopleDataSource>(dataSource());
}

void PeopleListController::loadView()
{
    TableViewController::loadView();
    // Only the picker's own list has the Cancel button and the search; its results list is a
    // second list of the same kind.
    if (!m_picker || m_picker->viewControllers().value(0) != this)
        return;
    BarButtonItem *cancelItem = BarButtonItem::systemItem(BarButtonItem::SystemItem::Cancel, this);
    connect(cancelItem, &BarButtonItem::triggered, this, [this] {
        if (m_picker)
            m_picker->cancel();
    });
    navigationItem()->setRightBarButtonItem(cancelItem);
    // The results list has its own PeopleDataSource, so searching leaves the rows of this list
    // alone. It is not the picker's first screen and stops at the test above, which keeps it from
    // creating yet another list.
    setSearchViewController(new PeopleListController(m_picker, m_book));
    if (SearchDisplayController *display = searchDisplayController())
        tableView()->setTableHeaderView(display->searchBar());
}

void PeopleListController::viewWillAppear(bool animated)
{
    // Rows are rebuilt before the base class handles the appearance.
    peopleDataSource()->reload();
    invalidateView();
    TableViewController::viewWillAppear(animated);
}

void PeopleListController::didSelectObject(const TableItemPtr &object, const IndexPath &atIndexPath)
{
    Q_UNUSED(atIndexPath)
    if (m_picker && object)
        m_picker->selectPerson(object->userInfo().toInt());
}

PersonPhonesController::PersonPhonesController(PeoplePickerNavigationController *picker,
                                               int recordId)
    : m_picker(picker), m_recordId(recordId)
{
    // Stays empty when the record id is not found or the person has no numbers; the screen then
    // shows one section without rows.
    QList<TableItemPtr> rows;
    // The picker is used directly here and must not be null, whereas a later tap checks that it
    // still exists.
    const std::optional<AddressBookPerson> person =
        picker->addressBook().personWithRecordId(recordId);
    if (person) {
        setTitle(PeopleDataSource::rowTextForPerson(*person));
        for (const AddressBookStringValue &phone : person->phones) {
            // A label is the book's own text, shown as it stands.
            const QString label = phone.label.isEmpty()
                                      ? Localizer::localizedString(QStringLiteral("phone"))
                                      : phone.label;
            auto item = TableSubtitleItem::itemWithText(phone.value, label);
            // The value's identifier, not its position, tells the picker which number was tapped.
            item->setUserInfo(phone.identifier);
            rows.append(item);
        }
    }
    setDataSource(SectionedDataSource::dataSourceWithItems({rows}, {QString()}));
}

void PersonPhonesController::didSelectObject(const TableItemPtr &object,
                                             const IndexPath &atIndexPath)
{
    Q_UNUSED(atIndexPath)
    if (m_picker && object)
        m_picker->selectPhone(m_recordId, object->userInfo().toInt());
}
