#pragma once

#include "platform/services/AddressBookPerson.h"
#include "platform/ui/tables/PlatformTable.h"
#include "platform/ui/tables/SectionedDataSource.h"
#include "platform/ui/tables/TableViewController.h"

#include <QPointer>

class AddressBook;
class AddressBookSnapshot;
class PeoplePickerNavigationController;

// The people of an address-book snapshot in letter sections, filtered by a name prefix as the
// book's search defines it. A section is titled by the first whole character of the last name
// (else the first name, organisation or first phone number), upper-cased. Main thread only.
class PeopleDataSource : public SectionedDataSource
{
public:
    explicit PeopleDataSource(AddressBook *book);

    // Reads the book's current snapshot again.
    void reload();
    void search(const QString &text) override;
    QString searchText() const { return m_searchText; }
    QStringList sectionIndexTitlesForTableView(TableView *tableView) override;
    QString titleForEmpty() override;

    // The text a person's row shows: the composite name, or the first number, or a placeholder.
    static QString rowTextForPerson(const AddressBookPerson &person);

private:
    AddressBook *m_book;
    QString m_searchText;
};

// The list screen of the people picker (its root), with a search bar over the rows.
class PeopleListController : public TableViewController
{
    Q_OBJECT

public:
    PeopleListController(PeoplePickerNavigationController *picker, AddressBook *book);
    ~PeopleListController() override;

    std::shared_ptr<PeopleDataSource> peopleDataSource() const;
    void didSelectObject(const TableItemPtr &object, const IndexPath &atIndexPath) override;

protected:
    void loadView() override;
    void viewWillAppear(bool animated) override;

private:
    QPointer<PeoplePickerNavigationController> m_picker;
    AddressBook *m_book;
};

// The phone numbers of one person: "label" over the number.
class PersonPhonesController : public TableViewController
{
    Q_OBJECT

public:
    PersonPhonesController(PeoplePickerNavigationController *picker, int recordId);

    int recordId() const { return m_recordId; }
    void didSelectObject(const TableItemPtr &object, const IndexPath &atIndexPath) override;

private:
    QPointer<PeoplePickerNavigationController> m_picker;
    int m_recordId;
};
