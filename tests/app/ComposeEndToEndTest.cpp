/*
 * Follows one message from the inbox's compose button to the service's store, with one recipient
 * picked from the address book and one typed by hand. SetUp prepares the accounts, the contact and
 * the picker's choice of service before the launch, and the test then works through the screens
 * alone. The thread screen and the service are checked separately, and both must name the same two
 * numbers. Those lists are sorted before comparing, because the order of parties or deliveries
 * does not matter.
 */
#include "Classes/compose/ComposeController2.h"
#include "Classes/compose/RecipientItem.h"
#include "Classes/compose/pickers/ContactPickerSupport.h"
#include "Classes/compose/pickers/MultiServiceContactPicker.h"
#include "Classes/conversations/inbox/HeaderControllerExt.h"
#include "Classes/conversations/thread/BubbleController.h"
#include "platform/services/AddressBook.h"
#include "platform/ui/PlatformUi.h"
#include "platform/ui/addressbook/PeopleListController.h"
#include "platform/ui/addressbook/PeoplePickerNavigationController.h"
#include "platform/ui/styles/StyledButton.h"
#include "platform/ui/text/TextEditor.h"
#include "tests/app/LocalLaunchFixture.h"
#include "tests/compose/PeopleListTaps.h"
#include "tests/support/Screenshots.h"
#include "tests/ui/InputTestSupport.h"
#include "tests/ui/TableTestSupport.h"

#include <QPushButton>

#include <gtest/gtest.h>

// A paired device writes to a contact of its address book and to a typed number, both accounts of
// the local service, from the compose screen of the real launch; the service gets the message for
// each. Nothing here waits for a timer beyond the application's own short send delay.
class ComposeEndToEndTest : public LocalLaunchFixture
{
protected:
    void SetUp() override
    {
        LocalLaunchFixture::SetUp();
        markLaunchedBefore();
        addMeAndFriend();
        service.addAccount({kContact, kContactToken, {}});
        Settings::sharedInstance().setAway(false);

        AddressBookPerson contact;
        contact.firstName = u"Carla"_s;
        contact.lastName = u"Contact"_s;
        // The phone is written with spaces and brackets while the account is kContact, so the
        // final checks also need the number brought to plain form: "+1 (555) 444-5555" has to
        // arrive as "+15554445555".
        contact.phones.append({u"mobile"_s, u"+1 (555) 444-5555"_s});
        ASSERT_GT(AddressBook::sharedInstance().addPerson(contact), 0);
        // The test taps Carla in the picker straight away, so the address book is stored as the
        // last used service before the picker opens.
        MultiServiceContactPicker::setLastServiceId(ContactPicker::kAddressBookTag);
        ASSERT_NO_FATAL_FAILURE(startLaunch(u"compose-test-device"_s, kMe, kMyToken));
    }

    const QString kContact = u"+15554445555"_s;
    const QString kContactToken = u"contact-token"_s;
};

TEST_F(ComposeEndToEndTest, ContactAndTypedNumberBothGetTheMessage)
{
    ASSERT_NO_FATAL_FAILURE(launchUntilPaired(kMe));
    auto *inboxScreen =
        qobject_cast<HeaderControllerExt *>(Navigator::sharedInstance().topViewController());
    ASSERT_NE(inboxScreen, nullptr);
    ASSERT_TRUE(waitUntil([&] { return inboxScreen->isViewVisible(); }));

    // The inbox's compose button.
    ASSERT_NE(inboxScreen->composeButton(), nullptr);
    inboxScreen->composeButton()->trigger();
    ComposeController2 *compose = nullptr;
    ASSERT_TRUE(
        waitUntil([&] { return (compose = modalScreen<ComposeController2>()) != nullptr; }));
    // The compose screen is destroyed after sending. The QPointer turns null then, while the raw
    // pointer would dangle, so compose is not used after the wait for !alive.
    QPointer<ComposeController2> alive(compose);
    ASSERT_TRUE(waitUntil([&] { return compose->isViewVisible(); }));

    tap(compose->contactAddButton());
    MultiServiceContactPicker *picker = compose->recipientPicker();
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(waitUntil([&] { return picker->isViewVisible(); }));
    tapPerson(picker, u"Carla Contact"_s);
    // The compose screen being visible again shows that picking a person closed the picker.
    ASSERT_TRUE(waitUntil([&] { return compose->isViewVisible(); }));

    AppPickerTextField *field = compose->recipientPickerTextField();
    field->setFocus();
    input::type(field, kFriend);
    // Return turns the typed number into a cell, which makes two with Carla's.
    input::key(field, Qt::Key_Return);
    ASSERT_EQ(field->cells().size(), 2);

    TextEditor *editor = compose->sendBar()->textEditor();
    editor->setFocus();
    input::type(editor, u"Dinner at eight?"_s);
    saveScreenshot(Application::sharedInstance().window().grab().toImage(),
                   u"Compose-end-to-end"_s);
    tap(compose->sendBar()->sendButton());

    // The thread screen opens on the inbox's stack with both parties; the compose screen goes.
    ASSERT_TRUE(waitUntil([&] { return !alive; }));
    // The thread is looked for on the inbox's own navigation stack, which proves that it was
    // opened there and not inside the compose screen.
    auto *thread =
        qobject_cast<BubbleController *>(inboxScreen->navigationController()->topViewController());
    ASSERT_NE(thread, nullptr);
    ASSERT_TRUE(waitUntil([&] { return thread->parties().size() == 2; }));
    QStringList parties;
    for (const ThreadParty &party : thread->parties())
        parties << party.phoneNumber;
    parties.sort();
    // The expected list is written in sorted order, the friend's number before the contact's.
    EXPECT_EQ(parties, (QStringList{kFriend, kContact}));

    // One send to two recipients is held as two messages, one for each destination, with the same
    // source and text.
    ASSERT_TRUE(waitUntil([&] { return service.messages().size() == 2; }, 15000));
    QStringList delivered;
    for (const LocalService::StoredMessage &message : service.messages()) {
        EXPECT_EQ(message.source, kMe);
        EXPECT_EQ(message.text, u"Dinner at eight?"_s);
        delivered << message.destination;
    }
    delivered.sort();
    EXPECT_EQ(delivered, (QStringList{kFriend, kContact}));
}
