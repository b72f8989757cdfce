#pragma once

#include "PeoplePickerNavigationControllerDelegate.h"
#include "platform/ui/app/DelegateLifetime.h"

#include "platform/ui/navigation/NavigationController.h"

#include <memory>

class AddressBook;
class PeopleListController;
class PersonPhonesController;

// The address book's people picker: a searchable list of the people (in letter sections by
// last name, a person without a name under the first phone number), a Cancel button, and for a
// person the owner lets through, the list of that person's phone numbers to choose one.
//
// Only phone numbers are offered. The picker reads the book's current snapshot whenever it
// shows the list, and again when the book posts its change notification; people without names
// or numbers are listed (a person without numbers leads to an empty number list). The people
// are rows of TableSubtitleItem whose userInfo is the record id; number rows carry the value
// identifier. Main thread only.
class PeoplePickerNavigationController : public NavigationController
{
    Q_OBJECT

public:
    // Reads `book` (the shared book when null); the book must outlive the picker.
    explicit PeoplePickerNavigationController(AddressBook *book = nullptr,
                                              QObject *parent = nullptr);
    ~PeoplePickerNavigationController() override;

    PeoplePickerNavigationControllerDelegate *peoplePickerDelegate() const;
    void setPeoplePickerDelegate(PeoplePickerNavigationControllerDelegate *delegate);
    AddressBook &addressBook() const { return *m_book; }

    PeopleListController *peopleList() const { return m_list; }
    // The number list on show, or nullptr.
    PersonPhonesController *phonesController() const;

    // What a tap on a person does; also for tests and screens that pick by record id.
    void selectPerson(int recordId);
    // What a tap on a phone number of the person does.
    void selectPhone(int recordId, int identifier);
    void cancel();

private:
    AddressBook *m_book;
    PeopleListController *m_list;
    WeakDelegate<PeoplePickerNavigationControllerDelegate> m_delegate;
};
