#include "UnknownPersonViewController.h"

#include "platform/foundation/Localizer.h"
#include "platform/services/AddressBook.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

UnknownPersonViewController::UnknownPersonViewController(AddressBook *book, QObject *parent)
    : ViewController(parent), m_book(book ? book : &AddressBook::sharedInstance())
{
    setTitle(Localizer::localizedString(QStringLiteral("Info")));
}

UnknownPersonViewControllerDelegate *UnknownPersonViewController::delegate() const
{
    return m_delegateToken.expired() ? nullptr : m_delegate;
}

void UnknownPersonViewController::setDelegate(UnknownPersonViewControllerDelegate *delegate)
{
    m_delegate = delegate;
    m_delegateToken = delegate ? delegate->lifetimeToken() : std::weak_ptr<void>();
}

void UnknownPersonViewController::setDisplayedPerson(const AddressBookPerson &person)
{
    m_person = person;
    refresh();
}

void UnknownPersonViewController::setAllowsAddingToAddressBook(bool allows)
{
    m_allowsAdding = allows;
    refresh();
}

void UnknownPersonViewController::loadView()
{
    auto *container = new QWidget;
    container->setAutoFillBackground(true);
    QPalette palette = container->palette();
    palette.setColor(QPalette::Window, Qt::white);
    container->setPalette(palette);
    auto *layout = new QVBoxLayout(container);
    layout->setContentsMargins(20, 20, 20, 20);
    m_nameLabel = new QLabel(container);
    QFont bold = m_nameLabel->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    m_nameLabel->setFont(bold);
    m_phonesLabel = new QLabel(container);
    m_phonesLabel->setTextFormat(Qt::PlainText);
    m_addButton =
        new QPushButton(Localizer::localizedString(QStringLiteral("Add to Contacts")), container);
    connect(m_addButton, &QPushButton::clicked, this, &UnknownPersonViewController::addToContacts);
    layout->addWidget(m_nameLabel);
    layout->addWidget(m_phonesLabel);
    layout->addSpacing(20);
    layout->addWidget(m_addButton);
    layout->addStretch();
    setView(container);
    refresh();
}

void UnknownPersonViewController::refresh()
{
    if (!m_nameLabel)
        return;
    const QString name = m_person.compositeName();
    m_nameLabel->setText(name.isEmpty() ? Localizer::localizedString(QStringLiteral("No Name"))
                                        : name);
    QStringList lines;
    for (const AddressBookStringValue &phone : std::as_const(m_person.phones)) {
        const QString label = phone.label.isEmpty()
                                  ? Localizer::localizedString(QStringLiteral("phone"))
                                  : phone.label;
        lines.append(label + QStringLiteral("  ") + phone.value);
    }
    m_phonesLabel->setText(lines.join(u'\n'));
    m_addButton->setVisible(m_allowsAdding);
}

void UnknownPersonViewController::addToContacts()
{
    if (!m_allowsAdding)
        return;
    std::optional<AddressBookPerson> stored;
    const int recordId = m_book->addPerson(m_person);
    if (recordId > 0) {
        m_book->save();
        stored = m_book->personWithRecordId(recordId);
    }
    if (UnknownPersonViewControllerDelegate *target = delegate())
        target->unknownPersonViewControllerDidResolveToPerson(this, stored);
}
