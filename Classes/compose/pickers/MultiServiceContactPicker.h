#pragma once

#include "ChatServiceContactPickerDelegate.h"
#include "ContactPickerSupport.h"

#include "platform/ui/addressbook/PeoplePickerNavigationControllerDelegate.h"
#include "platform/ui/navigation/TabBarController.h"

class ChatService;
class MultiServiceContactPicker;
class PeoplePickerNavigationController;

// What the tabbed contact picker tells the compose screen. The picker does not retain it.
class MultiServiceContactPickerDelegate : public DelegateLifetime
{
public:
    // A picked row (a subtitle item for an address-book number, a check-mark item for a roster
    // or nearby user) whose userInfo is its Recipient; with `dismiss` the pick ends the picker.
    virtual void multiServiceContactPickerDidSelectObject(MultiServiceContactPicker *picker,
                                                          const TableItemPtr &object,
                                                          bool dismiss) = 0;
    // The end of a pick of several rows.
    virtual void multiServiceContactPickerDismiss(MultiServiceContactPicker *picker) = 0;
    virtual void multiServiceContactPickerDidCancel(MultiServiceContactPicker *picker) = 0;
};

// The modal contact picker: an address-book tab (tag 9999, first), a tab per enabled chat
// service other than 0 (its roster; tag = service id) and, while the user shares the location and
// the opener asks for it, the nearby users' "Vicina" tab (tag 0). The last tab looked at is kept
// in the user defaults and preselected next time; a stored tab that is not offered falls back to
// the address book, which is then stored.
//
// Address-book numbers become texting-service recipients; roster picks keep the chat service they
// were listed on. The tabs are built once, when the view is first asked for. Main thread only.
class MultiServiceContactPicker : public TabBarController,
                                  public PeoplePickerNavigationControllerDelegate,
                                  public ChatServiceContactPickerDelegate
{
    Q_OBJECT

public:
    static const QString kLastServiceIdKey;

    explicit MultiServiceContactPicker(QObject *parent = nullptr);

    MultiServiceContactPickerDelegate *multiServiceContactPickerDelegate() const;
    void setMultiServiceContactPickerDelegate(MultiServiceContactPickerDelegate *delegate);
    bool displayVicinaPicker() const { return m_displayVicinaPicker; }
    void setDisplayVicinaPicker(bool display) { m_displayVicinaPicker = display; }
    // The tag of the tab to preselect; 0 when never stored.
    static int lastServiceId();
    static void setLastServiceId(int serviceId);

    PeoplePickerNavigationController *peoplePicker() const { return m_peoplePicker; }
    // The tab tags in order.
    QList<int> tabTags();
    // The roster screen of a service's tab, or nullptr.
    ChatServiceContactPicker *contactPickerForServiceId(int serviceId);

    // PeoplePickerNavigationControllerDelegate
    bool peoplePickerShouldContinueAfterSelectingPerson(PeoplePickerNavigationController *picker,
                                                        const AddressBookPerson &person) override;
    bool
    peoplePickerShouldContinueAfterSelectingPersonProperty(PeoplePickerNavigationController *picker,
                                                           const AddressBookPerson &person,
                                                           int identifier) override;
    void
    peoplePickerNavigationControllerDidCancel(PeoplePickerNavigationController *picker) override;

    // ChatServiceContactPickerDelegate
    void chatServiceContactPickerDidSelectObject(ViewController *picker,
                                                 const TableItemPtr &object) override;
    void
    chatServiceMultiContactPickerDidSelectMultiObjects(ChatServiceContactPicker *picker,
                                                       const QList<TableItemPtr> &objects) override;
    void chatServiceContactPickerDidCancel(ChatServiceContactPicker *picker) override;

protected:
    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    void buildTabs();
    void pickNumber(const AddressBookPerson &person, const QString &number);
    void storeSelectedTab();

    WeakDelegate<MultiServiceContactPickerDelegate> m_delegate;
    bool m_displayVicinaPicker = false;
    PeoplePickerNavigationController *m_peoplePicker = nullptr;
};
