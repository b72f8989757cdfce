#pragma once

#include "platform/services/AddressBookPerson.h"
#include "platform/ui/app/DelegateLifetime.h"
#include "platform/ui/navigation/ViewController.h"

#include <optional>

class AddressBook;
class QLabel;
class QPushButton;
class UnknownPersonViewController;

// What the new-person screen tells its owner. The screen does not retain it.
class UnknownPersonViewControllerDelegate : public DelegateLifetime
{
public:
    // The person was stored in the address book (with its record id), or nothing was.
    virtual void unknownPersonViewControllerDidResolveToPerson(
        UnknownPersonViewController *controller,
        const std::optional<AddressBookPerson> &person) = 0;
    // Whether tapping one of the person's values does its default action; here only asked.
    virtual bool unknownPersonViewControllerShouldPerformDefaultActionForPerson(
        UnknownPersonViewController *controller, const AddressBookPerson &person, int identifier)
    {
        Q_UNUSED(controller)
        Q_UNUSED(person)
        Q_UNUSED(identifier)
        return true;
    }
};

// A person not in the address book yet (usually one phone number) with an "Add to Contacts"
// button: the button stores the person in the book (new record id, saved to the book's file)
// and tells the delegate the stored person. The button shows only while adding is allowed; a
// book that refuses the person (denied, full) resolves to nothing. Main thread only.
class UnknownPersonViewController : public ViewController
{
    Q_OBJECT

public:
    // Writes to `book` (the shared book when null); the book must outlive the screen.
    explicit UnknownPersonViewController(AddressBook *book = nullptr, QObject *parent = nullptr);

    UnknownPersonViewControllerDelegate *delegate() const;
    void setDelegate(UnknownPersonViewControllerDelegate *delegate);

    AddressBookPerson displayedPerson() const { return m_person; }
    void setDisplayedPerson(const AddressBookPerson &person);
    bool allowsAddingToAddressBook() const { return m_allowsAdding; }
    void setAllowsAddingToAddressBook(bool allows);

    QPushButton *addButton() const { return m_addButton; }
    // What the "Add to Contacts" button does.
    void addToContacts();

protected:
    void loadView() override;

private:
    void refresh();

    AddressBook *m_book;
    AddressBookPerson m_person;
    bool m_allowsAdding = false;
    UnknownPersonViewControllerDelegate *m_delegate = nullptr;
    std::weak_ptr<void> m_delegateToken;
    QLabel *m_nameLabel = nullptr;
    QLabel *m_phonesLabel = nullptr;
    QPushButton *m_addButton = nullptr;
};
