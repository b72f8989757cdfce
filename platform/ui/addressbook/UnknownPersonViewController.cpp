/*
 * Adds an "Add to Contacts" button to the person card for someone not yet in the book. The button
 * opens the inherited form, and the base class does the saving and cancelling. Its hooks come back
 * here to update the button and, after a save, to tell this screen's own delegate.
 */
#include "UnknownPersonViewController.h"

#include "platform/foundation/Localizer.h"

#include <QPushButton>
#include <QVBoxLayout>

UnknownPersonViewController::UnknownPersonViewController(AddressBook *book, QObject *parent)
    : PersonViewController(book, parent)
{}

UnknownPersonViewControllerDelegate *UnknownPersonViewController::delegate() const
{
    return m_delegate.get();
}

void UnknownPersonViewController::setDelegate(UnknownPersonViewControllerDelegate *delegate)
{
    m_delegate.set(delegate);
}

UnknownPersonViewController *
UnknownPersonViewController::forPhoneNumber(const QString &phone,
                                            UnknownPersonViewControllerDelegate *delegate)
{
    AddressBookPerson person;
    person.phones.append({QStringLiteral("mobile"), phone});
    // Created without a parent and on the shared book, so the caller has to take ownership.
    auto *screen = new UnknownPersonViewController;
    screen->setDelegate(delegate);
    screen->setDisplayedPerson(person);
    screen->setAllowsAddingToAddressBook(true);
    return screen;
}

void UnknownPersonViewController::setAllowsAddingToAddressBook(bool allows)
{
    m_allowsAdding = allows;
    refreshAddButton();
}

void UnknownPersonViewController::loadView()
{
    // The base call comes first because it creates the layout the button is added to.
    PersonViewController::loadView();
    m_addButton = new QPushButton(Localizer::localizedString(QStringLiteral("Add to Contacts")));
    m_addButton->setMinimumHeight(40);
    connect(m_addButton, &QPushButton::clicked, this, &UnknownPersonViewController::addToContacts);
    cardActionsLayout()->addSpacing(8);
    cardActionsLayout()->addWidget(m_addButton);
    refreshAddButton();
}

void UnknownPersonViewController::refreshAddButton()
{
    // The button may not exist yet, since adding can be allowed before the view is loaded;
    // loadView() calls this again.
    if (m_addButton)
        m_addButton->setVisible(m_allowsAdding && displayedPerson().recordId == 0);
}

void UnknownPersonViewController::addToContacts()
{
    if (!m_allowsAdding || displayedPerson().recordId != 0)
        return;
    setEditing(true);
}

void UnknownPersonViewController::didSavePerson(const AddressBookPerson &person)
{
    // The person now has a record id, so the button goes away. The base class's delegate is told
    // first, then this one.
    refreshAddButton();
    PersonViewController::didSavePerson(person);
    if (UnknownPersonViewControllerDelegate *target = delegate())
        target->unknownPersonViewControllerDidResolveToPerson(this, person);
}

void UnknownPersonViewController::didCancelEditing()
{
    refreshAddButton();
}
