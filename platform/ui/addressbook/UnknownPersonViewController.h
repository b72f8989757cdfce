#pragma once

#include "PersonViewController.h"
#include "platform/ui/app/DelegateLifetime.h"

#include <optional>

class QPushButton;
class UnknownPersonViewController;

// What the new-person screen tells its owner. The screen does not retain it.
class UnknownPersonViewControllerDelegate : public DelegateLifetime
{
public:
    // The person was stored in the address book (with its record id and the name typed).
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

// A person not in the address book yet (usually one phone number): the person screen's card
// with an "Add to Contacts" button, shown only while adding is allowed. The button opens the
// person screen's form for a new person filled with what is known (the number), where the user
// types the name; Save stores the person and writes the book's file, and the delegate hears of
// the stored person. Cancel closes the form and stores nothing; a book that refuses the person
// keeps the form open under an alert. Main thread only.
class UnknownPersonViewController : public PersonViewController
{
    Q_OBJECT

public:
    // Writes to `book` (the shared book when null); the book must outlive the screen.
    explicit UnknownPersonViewController(AddressBook *book = nullptr, QObject *parent = nullptr);
    // The screen for a number not in the book, with "Add to Contacts": its one phone value is
    // `phone` (already in its display form) under the label "mobile".
    static UnknownPersonViewController *
    forPhoneNumber(const QString &phone, UnknownPersonViewControllerDelegate *delegate);

    UnknownPersonViewControllerDelegate *delegate() const;
    void setDelegate(UnknownPersonViewControllerDelegate *delegate);

    bool allowsAddingToAddressBook() const { return m_allowsAdding; }
    void setAllowsAddingToAddressBook(bool allows);

    QPushButton *addButton() const { return m_addButton; }
    // What the "Add to Contacts" button does: opens the form of the new person.
    void addToContacts();

protected:
    void loadView() override;
    void didSavePerson(const AddressBookPerson &person) override;
    void didCancelEditing() override;

private:
    void refreshAddButton();

    bool m_allowsAdding = false;
    WeakDelegate<UnknownPersonViewControllerDelegate> m_delegate;
    QPushButton *m_addButton = nullptr;
};
