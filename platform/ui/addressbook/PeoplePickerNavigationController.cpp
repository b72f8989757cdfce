/*
 * Leads from a list of people to one person's phone numbers and reports the outcome to a delegate.
 * The list calls selectPerson, which may push the number screen; that screen calls selectPhone,
 * which passes the chosen number on. Both look the record id up in the book again and do nothing
 * when it is not found. Nothing here closes the picker after a choice or a cancel: the delegate is
 * only told.
 */
#include "PeoplePickerNavigationController.h"

#include "PeopleListController.h"

#include "platform/services/AddressBook.h"

#include <algorithm>

// The list is built from m_book, so m_book must stay declared before m_list. The list receives a
// picker still under construction, and its constructor only stores the pointer.
PeoplePickerNavigationController::PeoplePickerNavigationController(AddressBook *book,
                                                                   QObject *parent)
    : NavigationController(nullptr, parent), m_book(book ? book : &AddressBook::sharedInstance()),
      m_list(new PeopleListController(this, m_book))
{
    pushViewController(m_list, false);
}

PeoplePickerNavigationController::~PeoplePickerNavigationController() = default;

PeoplePickerNavigationControllerDelegate *
PeoplePickerNavigationController::peoplePickerDelegate() const
{
    return m_delegate.get();
}

void PeoplePickerNavigationController::setPeoplePickerDelegate(
    PeoplePickerNavigationControllerDelegate *delegate)
{
    m_delegate.set(delegate);
}

PersonPhonesController *PeoplePickerNavigationController::phonesController() const
{
    // Gives null whenever another kind of screen is on top.
    return qobject_cast<PersonPhonesController *>(topViewController());
}

void PeoplePickerNavigationController::selectPerson(int recordId)
{
    const std::optional<AddressBookPerson> person = m_book->personWithRecordId(recordId);
    if (!person)
        return;
    // Without a delegate the number list opens; a delegate that answers false keeps the current
    // screen.
    PeoplePickerNavigationControllerDelegate *delegate = peoplePickerDelegate();
    if (delegate && !delegate->peoplePickerShouldContinueAfterSelectingPerson(this, *person))
        return;
    pushViewController(new PersonPhonesController(this, recordId), true);
}

void PeoplePickerNavigationController::selectPhone(int recordId, int identifier)
{
    const std::optional<AddressBookPerson> person = m_book->personWithRecordId(recordId);
    if (!person)
        return;
    // The identifier is checked against the person as the book has it now, so a number removed
    // since the list was built is not reported.
    const bool known = std::any_of(person->phones.begin(), person->phones.end(),
                                   [identifier](const AddressBookStringValue &phone) {
                                       return phone.identifier == identifier;
                                   });
    if (!known)
        return;
    if (PeoplePickerNavigationControllerDelegate *delegate = peoplePickerDelegate())
        delegate->peoplePickerShouldContinueAfterSelectingPersonProperty(this, *person, identifier);
}

void PeoplePickerNavigationController::cancel()
{
    if (PeoplePickerNavigationControllerDelegate *delegate = peoplePickerDelegate())
        delegate->peoplePickerNavigationControllerDidCancel(this);
}
