#pragma once

#include "platform/services/AddressBookPerson.h"
#include "platform/ui/app/DelegateLifetime.h"
#include "platform/ui/navigation/BarButtonItem.h"
#include "platform/ui/navigation/ViewController.h"

#include <QList>
#include <QPointer>

class AddressBook;
class QBoxLayout;
class QLabel;
class QVBoxLayout;
class QWidget;
class TextField;
class PersonViewController;

// What the person screen tells its owner. The screen does not retain it.
class PersonViewControllerDelegate : public DelegateLifetime
{
public:
    // Save stored the person in the address book (with its record id) and wrote the book's file.
    virtual void personViewControllerDidSavePerson(PersonViewController *controller,
                                                   const AddressBookPerson &person)
    {
        Q_UNUSED(controller)
        Q_UNUSED(person)
    }
    // Whether tapping one of the person's values does its default action; here only asked.
    virtual bool personViewControllerShouldPerformDefaultActionForPerson(
        PersonViewController *controller, const AddressBookPerson &person, int identifier)
    {
        Q_UNUSED(controller)
        Q_UNUSED(person)
        Q_UNUSED(identifier)
        return true;
    }
};

// The address book's person screen: a card with the person's name, phone numbers and e-mail
// addresses with their labels, and, while editing is allowed, an Edit button that turns the card
// into a form (first and last name, each number and each address with its label, and one empty
// number row and one empty address row for a new value). In the form, Cancel puts the card back
// as it was and leaves the book unchanged; Save stores the person (a person without a record id
// is added) and writes the book's file, then shows the stored person. An emptied value row
// removes that value; values keep their identifiers. Save stays off while the form holds no
// name, number or address. When the book refuses the person or cannot write its file, an alert
// says so, the book is put back as it was and the form stays open.
//
// The displayed person is a copy: what the form does not show (organisation, postal addresses,
// URLs, picture) is kept as it was. Main thread only.
class PersonViewController : public ViewController
{
    Q_OBJECT

public:
    // One value row of the form: its label and its value.
    struct ValueRow
    {
        TextField *label = nullptr;
        TextField *value = nullptr;
    };

    // Writes to `book` (the shared book when null); the book must outlive the screen.
    explicit PersonViewController(AddressBook *book = nullptr, QObject *parent = nullptr);
    ~PersonViewController() override;

    PersonViewControllerDelegate *personDelegate() const;
    void setPersonDelegate(PersonViewControllerDelegate *delegate);

    AddressBookPerson displayedPerson() const { return m_person; }
    void setDisplayedPerson(const AddressBookPerson &person);
    bool allowsEditing() const { return m_allowsEditing; }
    void setAllowsEditing(bool allows);

    bool isEditing() const { return m_editing; }
    // Opens the form (filled from the displayed person) or closes it without saving.
    void setEditing(bool editing);
    // What the form's Save and Cancel buttons do.
    bool save();
    void cancelEditing();

    // The person as the form says now (the displayed person while the form is closed).
    AddressBookPerson editedPerson() const;

    // The card.
    QLabel *nameLabel() const { return m_nameLabel; }
    // "label  value" of each number, then of each address, as the card shows them.
    QStringList cardLines() const;
    // The form (null until the view is loaded).
    TextField *firstNameField() const { return m_firstName; }
    TextField *lastNameField() const { return m_lastName; }
    QList<ValueRow> phoneRows() const { return m_phoneRows; }
    QList<ValueRow> emailRows() const { return m_emailRows; }
    BarButtonItem *editItem() const { return m_editItem; }
    BarButtonItem *saveItem() const { return m_saveItem; }
    BarButtonItem *cancelItem() const { return m_cancelItem; }

protected:
    void loadView() override;
    // A layout under the card for a subclass's own buttons.
    QVBoxLayout *cardActionsLayout() const { return m_cardActions; }
    // The person was stored (before the delegate hears it).
    virtual void didSavePerson(const AddressBookPerson &person);
    // Cancel closed the form.
    virtual void didCancelEditing() {}
    void refreshCard();

private:
    void buildForm();
    ValueRow addValueRow(QBoxLayout *section, const AddressBookStringValue &value,
                         const QString &valuePlaceholder);
    void updateBar();
    void updateSaveEnabled();
    bool formHoldsAnything() const;
    void refuse(const QString &what);

    AddressBook *m_book;
    AddressBookPerson m_person;
    bool m_allowsEditing = false;
    bool m_editing = false;
    PersonViewControllerDelegate *m_personDelegate = nullptr;
    std::weak_ptr<void> m_personDelegateToken;

    QWidget *m_card = nullptr;
    QLabel *m_nameLabel = nullptr;
    QVBoxLayout *m_cardValues = nullptr;
    QVBoxLayout *m_cardActions = nullptr;
    QWidget *m_form = nullptr;
    QVBoxLayout *m_formLayout = nullptr;
    TextField *m_firstName = nullptr;
    TextField *m_lastName = nullptr;
    QList<ValueRow> m_phoneRows;
    QList<ValueRow> m_emailRows;
    QPointer<BarButtonItem> m_editItem;
    QPointer<BarButtonItem> m_saveItem;
    QPointer<BarButtonItem> m_cancelItem;
};
