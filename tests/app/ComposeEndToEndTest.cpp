#include "Classes/app/AppDelegate.h"
#include "Classes/app/ApplicationHooks.h"
#include "Classes/app/ApplicationLaunchComponents.h"
#include "Classes/compose/ComposeController2.h"
#include "Classes/compose/RecipientItem.h"
#include "Classes/compose/pickers/ContactPickerSupport.h"
#include "Classes/compose/pickers/MultiServiceContactPicker.h"
#include "Classes/conversations/BubbleController.h"
#include "Classes/engine/EngineHooks.h"
#include "Classes/engine/Retriever.h"
#include "Classes/engine/RetrieverHooks.h"
#include "Classes/engine/ScreenHooks.h"
#include "Classes/shell/errors/ErrorHandler.h"
#include "Classes/shell/network/NetworkOperation.h"
#include "Classes/shell/screens/KolvoController.h"
#include "Classes/shell/sync/SettingsInitializerHooks.h"
#include "platform/services/AddressBook.h"
#include "platform/services/WebSocketPushService.h"
#include "platform/ui/PlatformUi.h"
#include "platform/ui/addressbook/PeopleListController.h"
#include "platform/ui/addressbook/PeoplePickerNavigationController.h"
#include "platform/ui/styles/StyledButton.h"
#include "platform/ui/text/TextEditor.h"
#include "tests/engine/EngineFixture.h"
#include "tests/support/Screenshots.h"
#include "tests/support/TempEnvironment.h"
#include "tests/ui/InputTestSupport.h"
#include "tests/ui/MouseEvents.h"
#include "tests/ui/TableTestSupport.h"
#include "tools/localservice/LocalPush.h"
#include "tools/localservice/LocalService.h"

#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Stands in for the inbox screen while the application maps none.
class InboxStandIn : public ViewController
{
};

void click(QWidget *widget)
{
    ASSERT_TRUE(widget);
    ASSERT_TRUE(widget->isVisible()) << widget->metaObject()->className();
    const QPoint middle = widget->rect().center();
    pressMouse(widget, middle);
    releaseMouse(widget, middle);
}

} // namespace

// A paired device writes to a contact of its address book and to a typed number, both accounts of
// the local service, from the compose screen of the real launch; the service gets the message for
// each. Nothing here waits for a timer beyond the application's own short send delay.
class ComposeEndToEndTest : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        markLaunchedBefore();
        NetworkOperation::resetQueueForTesting();
        Retriever::setInitialServerMessageId(0);
        service.addAccount({kMe, kMyToken, {}});
        service.addAccount({kFriend, kFriendToken, {}});
        service.addAccount({kContact, kContactToken, {}});
        ASSERT_TRUE(service.start());

        Settings &settings = Settings::sharedInstance();
        settings.setUseSsl(false);
        settings.setDefaultServer(u"127.0.0.1:%1"_s.arg(service.port()));
        settings.setDefaultApplicationPath(u"RestWeb"_s);
        settings.setTeravoxPhoneNumber(kMe);
        settings.setTeravoxAuthToken(kMyToken);
        settings.setTAndCAccepted(true);
        settings.setAway(false);

        AddressBookPerson contact;
        contact.firstName = u"Carla"_s;
        contact.lastName = u"Contact"_s;
        contact.phones.append({u"mobile"_s, u"+1 (555) 444-5555"_s});
        ASSERT_GT(AddressBook::sharedInstance().addPerson(contact), 0);
        MultiServiceContactPicker::setLastServiceId(ContactPicker::kAddressBookTag);

        bindApplicationHooks();
        WebSocketPushService::Options options;
        options.url = QUrl(service.push().url());
        options.deviceId = u"compose-test-device"_s;
        push = std::make_unique<WebSocketPushService>(options);
        delegate = std::make_unique<AppDelegate>(push.get(),
                                                 std::make_shared<ApplicationLaunchComponents>());
        KolvoController::setApplicationDelegate(delegate.get());
    }

    void TearDown() override
    {
        NetworkOperation::queue().cancelAllOperations();
        waitUntil([] { return NetworkOperation::queue().operationCount() == 0; });
        KolvoController::setApplicationDelegate(nullptr);
        delegate.reset();
        push.reset();
        service.stop();
        NetworkOperation::resetQueueForTesting();
        EngineHooks::setShared(nullptr);
        RetrieverHooks::setShared(nullptr);
        ScreenHooks::setShared(nullptr);
        SettingsInitializerHooks::setShared(nullptr);
        Settings::setOperationHooks(nullptr);
        Retriever::setInitialServerMessageId(0);
        ErrorHandler::resetSharedInstanceForTesting();
        EngineFixture::TearDown();
    }

    // The inbox of the launch: the application's own when it maps one.
    ViewController *inbox()
    {
        Navigator &navigator = Navigator::sharedInstance();
        const auto match = navigator.urlMap().match(u"tt://header"_s);
        if (!match || match->isCatchAll) {
            ViewControllerRegistry::sharedInstance().registerClass(
                u"InboxStandIn"_s, {},
                [](const QString &, const QVariantMap &) -> ViewController * {
                    return new InboxStandIn;
                });
            navigator.urlMap().fromSharedViewController(this, u"tt://header"_s, u"InboxStandIn"_s);
        }
        return navigator.openURL(u"tt://header"_s);
    }

    void tapPerson(MultiServiceContactPicker *picker, const QString &text)
    {
        PeopleListController *list = picker->peoplePicker()->peopleList();
        const auto source = list->peopleDataSource();
        for (int s = 0; s < source->numberOfSectionsInTableView(nullptr); ++s) {
            for (int r = 0; r < source->numberOfRowsInSection(nullptr, s); ++r) {
                const auto *item = dynamic_cast<const TableTextItem *>(
                    source->objectForRowAtIndexPath(nullptr, {s, r}).get());
                if (item && item->text() == text) {
                    touch::tapRow(list->tableView(), {s, r});
                    QCoreApplication::processEvents();
                    return;
                }
            }
        }
        ADD_FAILURE() << "no person " << text.toStdString();
    }

    const QString kMe = u"+15550001111"_s;
    const QString kMyToken = u"my-token"_s;
    const QString kFriend = u"+15552223333"_s;
    const QString kFriendToken = u"friend-token"_s;
    const QString kContact = u"+15554445555"_s;
    const QString kContactToken = u"contact-token"_s;
    LocalService service;
    std::unique_ptr<WebSocketPushService> push;
    std::unique_ptr<AppDelegate> delegate;
};

TEST_F(ComposeEndToEndTest, ContactAndTypedNumberBothGetTheMessage)
{
    Settings &settings = Settings::sharedInstance();
    ASSERT_TRUE(delegate->didFinishLaunchingWithOptions());
    ASSERT_TRUE(
        waitUntil([&] { return !settings.encodedPushNotificationToken().isEmpty(); }, 15000));
    ASSERT_TRUE(waitUntil([&] { return delegate->startupComplete(); }));
    ASSERT_TRUE(waitUntil([] { return NetworkOperation::queue().operationCount() == 0; }));

    ViewController *inboxScreen = inbox();
    ASSERT_NE(inboxScreen, nullptr);
    ASSERT_TRUE(waitUntil([&] { return inboxScreen->isViewVisible(); }));

    // The inbox's compose button.
    auto *compose = qobject_cast<ComposeController2 *>(
        Navigator::sharedInstance().openURL(u"tt://compose/new"_s));
    ASSERT_NE(compose, nullptr);
    QPointer<ComposeController2> alive(compose);
    ASSERT_TRUE(waitUntil([&] { return compose->isViewVisible(); }));

    click(compose->contactAddButton());
    MultiServiceContactPicker *picker = compose->recipientPicker();
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(waitUntil([&] { return picker->isViewVisible(); }));
    tapPerson(picker, u"Carla Contact"_s);
    ASSERT_TRUE(waitUntil([&] { return compose->isViewVisible(); }));

    AppPickerTextField *field = compose->recipientPickerTextField();
    field->setFocus();
    input::type(field, kFriend);
    input::key(field, Qt::Key_Return);
    ASSERT_EQ(field->cells().size(), 2);

    TextEditor *editor = compose->sendBar()->textEditor();
    editor->setFocus();
    input::type(editor, u"Dinner at eight?"_s);
    saveScreenshot(Application::sharedInstance().window().grab().toImage(),
                   u"Compose-end-to-end"_s);
    click(compose->sendBar()->sendButton());

    // The thread screen opens on the inbox's stack with both parties; the compose screen goes.
    ASSERT_TRUE(waitUntil([&] { return !alive; }));
    auto *thread =
        qobject_cast<BubbleController *>(inboxScreen->navigationController()->topViewController());
    ASSERT_NE(thread, nullptr);
    QStringList parties;
    for (const auto &recipient : thread->recipients())
        parties << recipient->phoneNumberWithDb(nullptr);
    parties.sort();
    EXPECT_EQ(parties, (QStringList{kFriend, kContact}));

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
