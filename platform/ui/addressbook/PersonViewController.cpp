/*
 * Shows one person as a read-only card and swaps it for an edit form in the same scroll area, with
 * only one of the two visible at a time. Both are drawn from a private copy of the person. The
 * form's fields are read back into a fresh copy and never change the displayed person directly.
 * Saving passes that copy to the address book, writes the book, reads the record back and only
 * then closes the form, while cancelling just discards the fields. The editing flag drives the bar
 * buttons, the visible half and whether the fields exist, and it may be set before the view is
 * loaded.
 */
#include "PersonViewController.h"

#include "platform/foundation/Localizer.h"
#include "platform/services/AddressBook.h"
#include "platform/ui/app/AlertView.h"
#include "platform/ui/navigation/BarButtonItem.h"
#include "platform/ui/navigation/NavigationItem.h"
#include "platform/ui/text/TextField.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

const QString kDefaultPhoneLabel = u"mobile"_s;
const QString kDefaultEmailLabel = u"home"_s;
// Shared by the card's labels and the form's label fields, so values start at the same x in both.
constexpr int kPersonLabelColumnWidth = 90;

// A white rounded group of rows, as the grouped tables draw them.
QFrame *personGroup(QWidget *parent)
{
    // The selector names the object because QLabel is itself a QFrame: a bare QFrame rule would
    // draw the border and background around the labels inside the group too.
    auto *group = new QFrame(parent);
    group->setObjectName(u"personGroup"_s);
    group->setStyleSheet(u"QFrame#personGroup { background: white; border: 1px solid #b4b9c4;"
                         " border-radius: 8px; }"_s);
    return group;
}

QLabel *personSectionTitle(const QString &text, QWidget *parent)
{
    auto *title = new QLabel(text, parent);
    title->setStyleSheet(u"color: #4c566c; font-weight: bold;"_s);
    return title;
}

// The values the form's rows hold, in order; an emptied row drops its value, a row that was
// there keeps the identifier of its value, the spare row adds a value.
QList<AddressBookStringValue> valuesOfRows(const QList<PersonViewController::ValueRow> &rows,
                                           const QList<AddressBookStringValue> &original,
                                           const QString &defaultLabel)
{
    // Rows and original values are matched by row index, not by position in the result, so
    // dropping a row does not shift the identifiers after it. With original identifiers 7 and 9
    // and row values "", "123", "456", the first row is skipped, "123" keeps 9, and "456" at index
    // 2 is past the originals and gets no old identifier. This relies on buildForm() having made
    // one row per original value, in the same order, with the spare row last.
    QList<AddressBookStringValue> values;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QString value = rows[i].value->text().trimmed();
        if (value.isEmpty())
            continue;
        // A blank label alone does not drop a value; it falls back to the default, "mobile" for
        // phones or "home" for addresses.
        QString label = rows[i].label->text().trimmed();
        if (label.isEmpty())
            label = defaultLabel;
        AddressBookStringValue item{label, value};
        if (i < original.size())
            item.identifier = original[i].identifier;
        values.append(item);
    }
    return values;
}

} // namespace

// The three bar items are created before updateBar() runs, since it installs them in the
// navigation item according to the mode.
PersonViewController::PersonViewController(AddressBook *book, QObject *parent)
    : ViewController(parent), m_book(book ? book : &AddressBook::sharedInstance())
{
    setTitle(Localizer::localizedString(u"Info"_s));
    m_editItem = BarButtonItem::systemItem(BarButtonItem::SystemItem::Edit, this);
    connect(m_editItem, &BarButtonItem::triggered, this, [this] { setEditing(true); });
    m_saveItem =
        new BarButtonItem(Localizer::localizedString(u"Save"_s), BarButtonItem::Style::Done, this);
    connect(m_saveItem, &BarButtonItem::triggered, this, [this] { save(); });
    m_cancelItem = BarButtonItem::systemItem(BarButtonItem::SystemItem::Cancel, this);
    connect(m_cancelItem, &BarButtonItem::triggered, this, &PersonViewController::cancelEditing);
    updateBar();
}

PersonViewController::~PersonViewController() = default;

PersonViewControllerDelegate *PersonViewController::personDelegate() const
{
    // The token expires together with the delegate, so a destroyed delegate reads as null here
    // instead of leaving a dangling pointer. Code in this class should reach the delegate through
    // this getter and not through m_personDelegate.
    return m_personDelegateToken.expired() ? nullptr : m_personDelegate;
}

void PersonViewController::setPersonDelegate(PersonViewControllerDelegate *delegate)
{
    m_personDelegate = delegate;
    m_personDelegateToken = delegate ? delegate->lifetimeToken() : std::weak_ptr<void>();
}

void PersonViewController::setDisplayedPerson(const AddressBookPerson &person)
{
    // While the form is open it is rebuilt from the new person, which discards whatever was typed.
    // The rebuild is needed because valuesOfRows() pairs the rows with m_person's values by index.
    m_person = person;
    refreshCard();
    if (m_editing)
        buildForm();
}

void PersonViewController::setAllowsEditing(bool allows)
{
    // Only decides whether the Edit button is offered. setEditing() does not check it, so a
    // subclass can open the form from its own button while this stays false.
    m_allowsEditing = allows;
    updateBar();
}

void PersonViewController::loadView()
{
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    content->setObjectName(u"personContent"_s);
    content->setStyleSheet(u"QWidget#personContent { background: #c5ccd4; }"_s);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(12, 16, 12, 16);

    // The card and the form sit one above the other in the same column; hiding one lets the other
    // take its place.
    m_card = new QWidget(content);
    auto *cardLayout = new QVBoxLayout(m_card);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    cardLayout->setSpacing(12);
    m_nameLabel = new QLabel(m_card);
    // Plain text keeps a name containing something like "<b>" from being interpreted as rich text,
    // which QLabel would otherwise detect by itself.
    m_nameLabel->setTextFormat(Qt::PlainText);
    m_nameLabel->setWordWrap(true);
    QFont bold = m_nameLabel->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    m_nameLabel->setFont(bold);
    cardLayout->addWidget(m_nameLabel);
    QFrame *values = personGroup(m_card);
    m_cardValues = new QVBoxLayout(values);
    m_cardValues->setContentsMargins(10, 8, 10, 8);
    m_cardValues->setSpacing(6);
    cardLayout->addWidget(values);
    // This layout is inside the card, so buttons a subclass adds to it disappear together with the
    // card while the form is open.
    m_cardActions = new QVBoxLayout;
    cardLayout->addLayout(m_cardActions);
    layout->addWidget(m_card);

    m_form = new QWidget(content);
    m_formLayout = new QVBoxLayout(m_form);
    m_formLayout->setContentsMargins(0, 0, 0, 0);
    m_formLayout->setSpacing(8);
    layout->addWidget(m_form);
    layout->addStretch();

    scroll->setWidget(content);
    setView(scroll);
    // The person and the editing flag may have been set before the view existed, when
    // refreshCard() and buildForm() return without doing anything. Both are caught up with here.
    refreshCard();
    if (m_editing)
        buildForm();
    m_card->setVisible(!m_editing);
    m_form->setVisible(m_editing);
}

void PersonViewController::refreshCard()
{
    // The labels exist only after loadView(); until then m_person alone holds the state.
    if (!m_nameLabel)
        return;
    const QString name = m_person.compositeName();
    m_nameLabel->setText(name.isEmpty() ? Localizer::localizedString(u"No Name"_s) : name);
    // Deleting a layout item does not delete its widget, so each row widget is deleted first and
    // its item after it.
    while (QLayoutItem *item = m_cardValues->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const auto addLines = [this](const QList<AddressBookStringValue> &items,
                                 const QString &defaultLabel) {
        for (const AddressBookStringValue &item : items) {
            auto *row = new QWidget;
            auto *rowLayout = new QHBoxLayout(row);
            rowLayout->setContentsMargins(0, 0, 0, 0);
            auto *label = new QLabel(item.label.isEmpty() ? defaultLabel : item.label, row);
            label->setTextFormat(Qt::PlainText);
            label->setFixedWidth(kPersonLabelColumnWidth);
            label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            label->setStyleSheet(u"color: #526c99; font-weight: bold;"_s);
            auto *value = new QLabel(item.value, row);
            value->setTextFormat(Qt::PlainText);
            value->setTextInteractionFlags(Qt::TextSelectableByMouse);
            rowLayout->addWidget(label);
            rowLayout->addSpacing(8);
            rowLayout->addWidget(value, 1);
            m_cardValues->addWidget(row);
        }
    };
    addLines(m_person.phones, Localizer::localizedString(u"phone"_s));
    addLines(m_person.emails, Localizer::localizedString(u"email"_s));
    // parentWidget() is the rounded group the layout is installed on. It is hidden when there are
    // no values, so that no empty white box remains under the name.
    m_cardValues->parentWidget()->setVisible(!m_person.phones.isEmpty() ||
                                             !m_person.emails.isEmpty());
}

QStringList PersonViewController::cardLines() const
{
    QStringList lines;
    if (!m_cardValues)
        return lines;
    for (int i = 0; i < m_cardValues->count(); ++i) {
        // Children are found in creation order, and refreshCard() creates the label before the
        // value, so index 0 is the label. A row with label "mobile" and value "123" gives "mobile
        // 123". Adding another QLabel to a row would make the size check skip it.
        const QList<QLabel *> labels = m_cardValues->itemAt(i)->widget()->findChildren<QLabel *>();
        if (labels.size() == 2)
            lines << labels[0]->text() + u"  "_s + labels[1]->text();
    }
    return lines;
}

PersonViewController::ValueRow
PersonViewController::addValueRow(QBoxLayout *section, const AddressBookStringValue &value,
                                  const QString &valuePlaceholder)
{
    auto *row = new QWidget;
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    ValueRow fields{new TextField(row), new TextField(row)};
    fields.label->setText(value.label);
    fields.label->setPlaceholder(Localizer::localizedString(u"label"_s));
    fields.label->setFixedWidth(kPersonLabelColumnWidth);
    fields.label->setAutocapitalizationType(TextInputTraits::AutocapitalizationType::None);
    fields.value->setText(value.value);
    fields.value->setPlaceholder(valuePlaceholder);
    fields.value->setAutocapitalizationType(TextInputTraits::AutocapitalizationType::None);
    fields.value->setAutocorrectionType(TextInputTraits::AutocorrectionType::No);
    // Connected after the text is set, so filling the row does not trigger the Save check while
    // the form is only half built. Label edits are not watched, because a label alone never makes
    // the form worth saving.
    connect(fields.value, &TextField::editingChanged, this,
            &PersonViewController::updateSaveEnabled);
    rowLayout->addWidget(fields.label);
    rowLayout->addWidget(fields.value, 1);
    section->addWidget(row);
    return fields;
}

void PersonViewController::buildForm()
{
    if (!m_formLayout)
        return;
    // The layout is reused for each form, so the previous one is removed completely before new
    // fields are added.
    while (QLayoutItem *item = m_formLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The lists hold plain pointers to the fields just deleted, and must be emptied before rows
    // are appended again.
    m_phoneRows.clear();
    m_emailRows.clear();

    QFrame *names = personGroup(m_form);
    auto *namesLayout = new QVBoxLayout(names);
    namesLayout->setContentsMargins(10, 8, 10, 8);
    m_firstName = new TextField(names);
    m_firstName->setPlaceholder(Localizer::localizedString(u"First"_s));
    m_firstName->setText(m_person.firstName);
    m_firstName->setAutocapitalizationType(TextInputTraits::AutocapitalizationType::Words);
    m_lastName = new TextField(names);
    m_lastName->setPlaceholder(Localizer::localizedString(u"Last"_s));
    m_lastName->setText(m_person.lastName);
    m_lastName->setAutocapitalizationType(TextInputTraits::AutocapitalizationType::Words);
    for (TextField *field : {m_firstName, m_lastName}) {
        connect(field, &TextField::editingChanged, this, &PersonViewController::updateSaveEnabled);
        namesLayout->addWidget(field);
    }
    m_formLayout->addWidget(names);

    m_formLayout->addWidget(personSectionTitle(Localizer::localizedString(u"Phone"_s), m_form));
    QFrame *phones = personGroup(m_form);
    auto *phonesLayout = new QVBoxLayout(phones);
    phonesLayout->setContentsMargins(10, 8, 10, 8);
    // One row per stored value, in the person's own order, including any with an empty value:
    // skipping one here would give the later rows the wrong identifiers in valuesOfRows().
    for (const AddressBookStringValue &phone : std::as_const(m_person.phones))
        m_phoneRows << addValueRow(phonesLayout, phone, Localizer::localizedString(u"Phone"_s));
    // The spare row comes after the stored values, so its index lies past them and its text
    // becomes a new value. Its prefilled label does not count as content, since rows are judged by
    // their value.
    m_phoneRows << addValueRow(phonesLayout, {kDefaultPhoneLabel, QString()},
                               Localizer::localizedString(u"Phone"_s));
    m_phoneRows.last().value->setKeyboardType(TextInputTraits::KeyboardType::PhonePad);
    m_formLayout->addWidget(phones);

    m_formLayout->addWidget(personSectionTitle(Localizer::localizedString(u"Email"_s), m_form));
    QFrame *emails = personGroup(m_form);
    auto *emailsLayout = new QVBoxLayout(emails);
    emailsLayout->setContentsMargins(10, 8, 10, 8);
    for (const AddressBookStringValue &email : std::as_const(m_person.emails))
        m_emailRows << addValueRow(emailsLayout, email, Localizer::localizedString(u"Email"_s));
    m_emailRows << addValueRow(emailsLayout, {kDefaultEmailLabel, QString()},
                               Localizer::localizedString(u"Email"_s));
    m_emailRows.last().value->setKeyboardType(TextInputTraits::KeyboardType::EmailAddress);
    m_formLayout->addWidget(emails);

    // The keyboard's Tab goes down the form in reading order.
    QList<TextField *> order{m_firstName, m_lastName};
    for (const ValueRow &row : std::as_const(m_phoneRows))
        order << row.label << row.value;
    for (const ValueRow &row : std::as_const(m_emailRows))
        order << row.label << row.value;
    // setTabOrder() links two widgets at a time, so the chain is built front to back: first to
    // last name, last name to the first phone label, that label to its value, and so on into the
    // addresses.
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
    // Nothing has been typed yet to trigger the check, so the initial state of Save is set here,
    // once all the fields exist.
    updateSaveEnabled();
}

void PersonViewController::setEditing(bool editing)
{
    if (editing == m_editing)
        return;
    // Set before buildForm(), because updateSaveEnabled() at its end reads the flag and would
    // otherwise leave Save off.
    m_editing = editing;
    // Without a loaded view only the flag and the bar change; loadView() builds the form later if
    // the flag is still set.
    if (isViewLoaded()) {
        if (editing)
            buildForm();
        m_card->setVisible(!editing);
        m_form->setVisible(editing);
        // Focus goes to the first name only after the form has been built and shown.
        if (editing)
            m_firstName->becomeFirstResponder();
    }
    // The field pointers are cleared before their widgets are deleted. From then on editedPerson()
    // returns m_person, and firstNameField() and lastNameField() return null.
    if (!editing) {
        m_firstName = nullptr;
        m_lastName = nullptr;
        m_phoneRows.clear();
        m_emailRows.clear();
        if (m_formLayout) {
            while (QLayoutItem *item = m_formLayout->takeAt(0)) {
                delete item->widget();
                delete item;
            }
        }
        // After a save m_person is already the stored person, and after a cancel it is still the
        // old one, so the same redraw serves both.
        refreshCard();
    }
    updateBar();
}

void PersonViewController::updateBar()
{
    NavigationItem *item = navigationItem();
    if (m_editing) {
        // A positive record id means the person is already in the book. save() uses the same test
        // to choose between editing and adding.
        setTitle(m_person.recordId > 0 ? Localizer::localizedString(u"Edit Contact"_s)
                                       : Localizer::localizedString(u"New Contact"_s));
        item->setHidesBackButton(true);
        item->setLeftBarButtonItem(m_cancelItem);
        item->setRightBarButtonItem(m_saveItem);
        updateSaveEnabled();
    } else {
        setTitle(Localizer::localizedString(u"Info"_s));
        item->setHidesBackButton(false);
        item->setLeftBarButtonItem(nullptr);
        // data() turns the QPointer into a plain pointer so that both branches of the conditional
        // have matching types.
        item->setRightBarButtonItem(m_allowsEditing ? m_editItem.data() : nullptr);
    }
}

bool PersonViewController::formHoldsAnything() const
{
    // Goes through editedPerson() so that Save is judged by the same trimmed values it would
    // store: a first name of only spaces counts as empty. Parts the form does not show, such as a
    // picture, do not count.
    const AddressBookPerson person = editedPerson();
    return !person.firstName.isEmpty() || !person.lastName.isEmpty() || !person.phones.isEmpty() ||
           !person.emails.isEmpty();
}

void PersonViewController::updateSaveEnabled()
{
    if (m_saveItem)
        m_saveItem->setEnabled(m_editing && formHoldsAnything());
}

AddressBookPerson PersonViewController::editedPerson() const
{
    // Starting from a copy carries over the record id and everything the form does not show. With
    // no fields, as when editing began before the view was loaded, the copy is returned unchanged.
    AddressBookPerson person = m_person;
    if (!m_editing || !m_firstName)
        return person;
    person.firstName = m_firstName->text().trimmed();
    person.lastName = m_lastName->text().trimmed();
    person.phones = valuesOfRows(m_phoneRows, m_person.phones, kDefaultPhoneLabel);
    person.emails = valuesOfRows(m_emailRows, m_person.emails, kDefaultEmailLabel);
    return person;
}

bool PersonViewController::save()
{
    // Checked again here because save() is public and can be called without the Save button, whose
    // enabled state would otherwise guard it.
    if (!m_editing || !formHoldsAnything())
        return false;
    const AddressBookPerson edited = editedPerson();
    std::optional<AddressBookPerson> stored;
    if (edited.recordId > 0) {
        // The old record is fetched before editPerson() replaces it in the book, since it is what
        // gets put back if the file cannot be written. A missing record means the contact is gone,
        // and nothing is changed.
        const std::optional<AddressBookPerson> before = m_book->personWithRecordId(edited.recordId);
        if (!before || !m_book->editPerson(edited)) {
            refuse(Localizer::localizedString(u"This contact is no longer in the address book."_s));
            return false;
        }
        if (!m_book->save()) {
            m_book->editPerson(*before);
            refuse(Localizer::localizedString(u"The address book could not be saved."_s));
            return false;
        }
        stored = m_book->personWithRecordId(edited.recordId);
    } else {
        // A result of zero or less means the book refused the person. Otherwise the new id is used
        // to take the person out again if writing fails, so that a retry does not add a second
        // copy.
        const int recordId = m_book->addPerson(edited);
        if (recordId <= 0) {
            refuse(Localizer::localizedString(u"The address book does not take new contacts."_s));
            return false;
        }
        if (!m_book->save()) {
            m_book->removePerson(recordId);
            refuse(Localizer::localizedString(u"The address book could not be saved."_s));
            return false;
        }
        // Read back from the book so that the screen holds the new id. If addPerson() returned 12,
        // m_person then carries 12, and the next save takes the editing branch instead of adding
        // the person again.
        stored = m_book->personWithRecordId(recordId);
    }
    if (!stored)
        return false;
    // m_person is replaced before the form closes, because setEditing(false) redraws the card from
    // it. The hook runs last, so the delegate finds the screen already showing the stored person.
    m_person = *stored;
    setEditing(false);
    didSavePerson(m_person);
    return true;
}

void PersonViewController::didSavePerson(const AddressBookPerson &person)
{
    // A subclass that overrides this must call it, or the person delegate is not told about the
    // save.
    if (PersonViewControllerDelegate *target = personDelegate())
        target->personViewControllerDidSavePerson(this, person);
}

void PersonViewController::cancelEditing()
{
    if (!m_editing)
        return;
    // The form never wrote to m_person, so closing it is the whole undo. The cancel hook runs only
    // from here; calling setEditing(false) directly closes the form without it.
    setEditing(false);
    didCancelEditing();
}

void PersonViewController::refuse(const QString &what)
{
    // Leaves the editing state alone, so after a refused save the form stays open with the typed
    // values still in it.
    qWarning().noquote() << "PersonViewController:" << what;
    auto *alert = new AlertView(Localizer::localizedString(u"Not Saved"_s), what, nullptr,
                                Localizer::localizedString(u"OK"_s));
    alert->show();
}
