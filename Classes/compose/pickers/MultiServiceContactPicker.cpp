/*
 * Builds a tab bar with the address book first and the enabled services after it, and turns picks
 * from the tabs into calls on one delegate. A tab is known by its tag, either kAddressBookTag or
 * the service id; the selected tab's tag is kept in the user defaults and chooses the tab when the
 * screen appears again. Address book picks are wrapped into an item with a recipient by
 * pickNumber, while roster picks are passed on as they come.
 */
#include "MultiServiceContactPicker.h"

#include "ChatServiceContactPicker.h"

#include "Classes/compose/RecipientItem.h"
#include "Classes/engine/ChatService.h"
#include "Classes/engine/ChatServiceManager.h"
#include "Classes/engine/Recipient.h"
#include "Classes/shell/analytics/InAppTrackingController.h"
#include "Classes/shell/settings/Settings.h"
#include "Classes/shell/styles/HiResImage.h"
#include "platform/foundation/Localizer.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/addressbook/PeoplePickerNavigationController.h"
#include "platform/ui/navigation/NavigationBar.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/navigation/NavigationItem.h"
#include "platform/ui/navigation/TabBarItem.h"
#include "platform/ui/styles/StyleSheet.h"
#include "platform/ui/tables/TableSubtitleItem.h"

const QString MultiServiceContactPicker::kLastServiceIdKey =
    QStringLiteral("multiservicecontactpicker_last_service_id");

MultiServiceContactPicker::MultiServiceContactPicker(QObject *parent) : TabBarController(parent)
{
    setTitle(QStringLiteral("Multi!"));
    connect(this, &TabBarController::selectedIndexChanged, this,
            &MultiServiceContactPicker::storeSelectedTab);
}

MultiServiceContactPickerDelegate *
MultiServiceContactPicker::multiServiceContactPickerDelegate() const
{
    return m_delegate.get();
}

void MultiServiceContactPicker::setMultiServiceContactPickerDelegate(
    MultiServiceContactPickerDelegate *delegate)
{
    m_delegate.set(delegate);
}

int MultiServiceContactPicker::lastServiceId()
{
    return int(UserDefaults::standardUserDefaults().integerForKey(kLastServiceIdKey));
}

void MultiServiceContactPicker::setLastServiceId(int serviceId)
{
    UserDefaults::standardUserDefaults().setInteger(kLastServiceIdKey, serviceId);
}

QList<int> MultiServiceContactPicker::tabTags()
{
    // The tabs are made in loadView, so the view is asked for before they are read.
    view();
    QList<int> tags;
    for (ViewController *controller : viewControllers())
        tags.append(controller->tabBarItem()->tag());
    return tags;
}

ChatServiceContactPicker *MultiServiceContactPicker::contactPickerForServiceId(int serviceId)
{
    view();
    // Looks at the first controller of each navigation stack. value(0) gives null for an empty
    // stack, and the casts drop tabs that hold some other screen. The result is null for a service
    // without a tab, such as a disabled one.
    for (ViewController *controller : viewControllers()) {
        auto *navigation = qobject_cast<NavigationController *>(controller);
        auto *picker =
            navigation
                ? qobject_cast<ChatServiceContactPicker *>(navigation->viewControllers().value(0))
                : nullptr;
        if (picker && picker->chatService() && picker->chatService()->serviceId() == serviceId)
            return picker;
    }
    return nullptr;
}

void MultiServiceContactPicker::storeSelectedTab()
{
    // With no tab selected, the stored id is left as it was.
    if (ViewController *selected = selectedViewController())
        setLastServiceId(selected->tabBarItem()->tag());
}

void MultiServiceContactPicker::loadView()
{
    TabBarController::loadView();
    buildTabs();
}

void MultiServiceContactPicker::buildTabs()
{
    const std::shared_ptr<StyleSheet> styles = StyleSheet::globalStyleSheet();
    const QColor tint = styles ? styles->navigationBarTintColor() : QColor();
    QList<ViewController *> tabs;
    m_peoplePicker = new PeoplePickerNavigationController();
    m_peoplePicker->setPeoplePickerDelegate(this);
    m_peoplePicker->navigationBar()->setTintColor(tint);
    m_peoplePicker->setTitle(Localizer::localizedString(QStringLiteral("Contacts")));
    TabBarItem *contactsItem = m_peoplePicker->tabBarItem();
    contactsItem->setTitle(Localizer::localizedString(QStringLiteral("Contacts")));
    contactsItem->setImage(HiResImage::imageNamed(QStringLiteral("contacts-tabbar-icon.png")));
    contactsItem->setTag(ContactPicker::kAddressBookTag);
    tabs.append(m_peoplePicker);
    // Index 0 is the address book, so a stored id whose service has no tab now falls back to it.
    int selected = 0;

    const bool sharing = Settings::sharedInstance().shareMyLocation();
    for (const std::shared_ptr<ChatService> &service :
         ChatServiceManager::sharedInstance().chatServices()) {
        if (!service || service->isDisabled())
            continue;
        const int serviceId = service->serviceId();
        // Service 0 gets a tab only when the location is shared and m_displayVicinaPicker is set;
        // other services only have to be enabled.
        if (serviceId == 0 && !(sharing && m_displayVicinaPicker))
            continue;
        if (serviceId == 0) {
            // The nearby list is drawn from the roster as it stands when the tab opens.
            NotificationCenter::defaultCenter().postOnMainThread(
                ChatService::kRosterChangedNotification, service.get(),
                {{ChatService::kChatServiceKey,
                  QVariant::fromValue(ChatService::WeakRef(service))}},
                true);
        }
        auto *picker = ChatServiceContactPicker::chatServiceContactPickerWithChatService(service);
        picker->setDelegate(this);
        auto *navigation = new NavigationController(picker);
        navigation->navigationBar()->setTintColor(tint);
        navigation->setTitle(service->name());
        TabBarItem *item = navigation->tabBarItem();
        item->setTag(serviceId);
        if (serviceId == 0) {
            item->setTitle(QStringLiteral("Vicina"));
            item->setImage(HiResImage::imageNamed(QStringLiteral("vicina-tabbar-icon.png")));
        } else {
            item->setTitle(service->name());
            // A service without a picture of its own in the bundle shows the default one.
            QImage icon =
                HiResImage::imageNamed(ContactPicker::tabIconNameForServiceName(service->name()));
            if (icon.isNull())
                icon = HiResImage::imageNamed(ContactPicker::defaultTabIconName());
            item->setImage(icon);
        }
        // The size before the append is the index this tab will get: with the address book and one
        // service already in the list, it is 2. The stored id is read before the tabs are
        // installed, because a selectedIndexChanged signal would overwrite it through
        // storeSelectedTab.
        if (serviceId == lastServiceId())
            selected = int(tabs.size());
        tabs.append(navigation);
    }
    setViewControllers(tabs);
    setSelectedIndex(selected);
    // Stores the outcome even if the index did not change. If the stored id was 7 and service 7 is
    // now disabled, index 0 is selected and 9999 is stored, so viewWillAppear asks for the same
    // tab.
    storeSelectedTab();
}

void MultiServiceContactPicker::viewWillAppear(bool animated)
{
    TabBarController::viewWillAppear(animated);
    // Service tabs bring a navigation bar of their own, so the outer one is hidden to avoid two
    // bars on top of each other; viewWillDisappear shows it again for the next screen.
    if (NavigationController *navigation = navigationController())
        navigation->setNavigationBarHidden(true, animated);
    // The id is read anew at each appearance, so one stored since the tabs were built takes
    // effect.
    selectTabWithTag(lastServiceId());
}

void MultiServiceContactPicker::viewWillDisappear(bool animated)
{
    TabBarController::viewWillDisappear(animated);
    if (NavigationController *navigation = navigationController())
        navigation->setNavigationBarHidden(false, animated);
}

// Makes an address book number look like a roster pick, an item carrying a Recipient, so that the
// delegate can treat both alike. The item shows the number as the address book has it, while the
// recipient gets the form normalized by service 0.
void MultiServiceContactPicker::pickNumber(const AddressBookPerson &person, const QString &number)
{
    // A blank name is replaced by the number, which then serves as both the row's title and the
    // recipient's composite name.
    QString name = person.compositeName();
    if (name.trimmed().isEmpty())
        name = number;
    auto item = TableSubtitleItem::itemWithText(name, number);
    const std::shared_ptr<ChatService> texting =
        ChatServiceManager::sharedInstance().chatServiceByServiceId(0);
    // If there is no service 0, the number is used unchanged and the recipient is created with a
    // null service.
    auto recipient = Recipient::recipientWithPhoneNumber(
        texting ? texting->normalizedPhoneNumber(number) : number, texting);
    recipient->setCompositeName(name);
    RecipientItem::setRecipient(*item, recipient);
    // The last argument is true for a single pick; a multiple pick passes false for each object
    // and sends a separate dismiss at the end.
    if (MultiServiceContactPickerDelegate *target = m_delegate.get())
        target->multiServiceContactPickerDidSelectObject(this, item, true);
}

// A person with exactly one number leaves nothing to choose, so that number is picked at once and
// false stops the people picker from going further. With no number or several, true lets it
// continue.
bool MultiServiceContactPicker::peoplePickerShouldContinueAfterSelectingPerson(
    PeoplePickerNavigationController *picker, const AddressBookPerson &person)
{
    Q_UNUSED(picker)
    if (person.phones.size() != 1)
        return true;
    pickNumber(person, person.phones.first().value);
    return false;
}

bool MultiServiceContactPicker::peoplePickerShouldContinueAfterSelectingPersonProperty(
    PeoplePickerNavigationController *picker, const AddressBookPerson &person, int identifier)
{
    Q_UNUSED(picker)
    for (const AddressBookStringValue &phone : person.phones) {
        // The number is found by its identifier, not by its position in the list. If no phone has
        // the identifier, nothing is picked; false is returned either way.
        if (phone.identifier == identifier) {
            pickNumber(person, phone.value);
            break;
        }
    }
    return false;
}

void MultiServiceContactPicker::peoplePickerNavigationControllerDidCancel(
    PeoplePickerNavigationController *picker)
{
    Q_UNUSED(picker)
    dismissModalViewControllerAnimated(true);
}

void MultiServiceContactPicker::chatServiceContactPickerDidSelectObject(ViewController *picker,
                                                                        const TableItemPtr &object)
{
    Q_UNUSED(picker)
    if (MultiServiceContactPickerDelegate *target = m_delegate.get())
        target->multiServiceContactPickerDidSelectObject(this, object, true);
}

void MultiServiceContactPicker::chatServiceMultiContactPickerDidSelectMultiObjects(
    ChatServiceContactPicker *picker, const QList<TableItemPtr> &objects)
{
    Q_UNUSED(picker)
    QPointer<MultiServiceContactPicker> self(this);
    for (const TableItemPtr &object : objects) {
        MultiServiceContactPickerDelegate *target = self ? m_delegate.get() : nullptr;
        if (!target)
            return;
        target->multiServiceContactPickerDidSelectObject(this, object, false);
    }
    // Sent once, after the last object. An empty list skips the loop and comes straight here, so
    // pressing Compose with nothing ticked still dismisses.
    if (MultiServiceContactPickerDelegate *target = self ? m_delegate.get() : nullptr)
        target->multiServiceContactPickerDismiss(this);
}

void MultiServiceContactPicker::chatServiceContactPickerDidCancel(ChatServiceContactPicker *picker)
{
    // Only a cancel on service 0's tab is counted, and this is done before the delegate is told,
    // as the delegate may close the screens.
    if (picker && picker->chatService() && picker->chatService()->serviceId() == 0)
        InAppTrackingController::sharedInstance().trackInAppStatsWithAttribute(
            QStringLiteral("Vicina"), QStringLiteral("Clicked"), QStringLiteral("Cancel"));
    if (MultiServiceContactPickerDelegate *target = m_delegate.get())
        target->multiServiceContactPickerDidCancel(this);
}
