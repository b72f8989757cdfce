#pragma once

#include "ComposeFixture.h"

#include "Classes/compose/ComposeController2.h"
#include "Classes/compose/pickers/ContactPickerSupport.h"
#include "Classes/conversations/thread/BubbleController.h"
#include "Classes/engine/Sender.h"
#include "Classes/shell/network/NetworkOperation.h"
#include "Classes/shell/sync/SettingsUpdater.h"
#include "Classes/shell/text/KolvoAdditions.h"
#include "platform/ui/addressbook/PeopleListController.h"
#include "platform/ui/addressbook/PeoplePickerNavigationController.h"
#include "platform/ui/styles/StyledButton.h"
#include "platform/ui/text/TextEditor.h"
#include "tests/conversations/UserInput.h"
#include "tests/ui/TableTestSupport.h"

#include <QPushButton>
#include <QTemporaryDir>

// The inbox the compose screen pushes a thread onto: a plain screen at "tt://header".
class InboxStandIn : public ViewController
{
};

// The compose screen opened by URL as the application opens it, over an inbox stand-in at the
// root of the window, with the thread screen mapped as the application maps it.
class ComposeScreenFixture : public ComposeFixture
{
protected:
    void SetUp() override
    {
        ComposeFixture::SetUp();
        NetworkOperation::resetQueueForTesting();
        // Queued operations stay to be counted; nothing is sent.
        NetworkOperation::queue().setSuspended(true);
        Settings::sharedInstance().setAway(false);
        mapScreens();
    }

    void mapScreens()
    {
        registerScreen<ComposeController2>(this, u"tt://compose/(initWithName:)"_s,
                                           &ComposeController2::initWithName,
                                           {ScreenKind::Modal, {}});
        ViewControllerRegistry::sharedInstance().registerClass(
            u"InboxStandIn"_s, {}, [](const QString &, const QVariantMap &) -> ViewController * {
                return new InboxStandIn;
            });
        navigator().urlMap().fromSharedViewController(this, u"tt://header"_s, u"InboxStandIn"_s);
        registerScreen<BubbleController>(this, u"tt://thread/(initWithThreadIdString:)"_s,
                                         [](const QString &id, const QVariantMap &) {
                                             return BubbleController::initWithThreadIdString(id);
                                         },
                                         {ScreenKind::Shared, u"tt://header"_s});
        Application::sharedInstance().window().makeKeyAndVisible();
    }

    void TearDown() override
    {
        NetworkOperation::queue().cancelAllOperations();
        NetworkOperation::resetQueueForTesting();
        ComposeFixture::TearDown();
    }

    InboxStandIn *openInbox()
    {
        auto *inbox = dynamic_cast<InboxStandIn *>(navigator().openURL(u"tt://header"_s));
        EXPECT_NE(inbox, nullptr);
        EXPECT_TRUE(waitUntil([&] { return inbox && inbox->isViewVisible(); }));
        return inbox;
    }

    ComposeController2 *openCompose(const QString &url)
    {
        auto *compose = qobject_cast<ComposeController2 *>(navigator().openURL(url));
        EXPECT_NE(compose, nullptr) << url.toStdString();
        EXPECT_TRUE(waitUntil([&] { return compose && compose->isViewVisible(); }));
        return compose;
    }

    // Whether the screen has gone: a closed screen is destroyed once the loop comes round, which
    // a test that turns the loop by hand has to ask for.
    static bool closed(const QPointer<ComposeController2> &compose)
    {
        return waitUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return compose.isNull();
        });
    }

    static Navigator &navigator() { return Navigator::sharedInstance(); }

    // Types into the "To:" field as a user does, Return ending the number.
    static void typeRecipient(ComposeController2 *compose, const QString &number)
    {
        AppPickerTextField *field = compose->recipientPickerTextField();
        field->setFocus();
        input::type(field, number);
        input::key(field, Qt::Key_Return);
    }

    static void typeMessage(ComposeController2 *compose, const QString &text)
    {
        TextEditor *editor = compose->sendBar()->textEditor();
        editor->setFocus();
        input::type(editor, text);
    }

    // The tokens as "destination@service".
    static QStringList tokens(ComposeController2 *compose)
    {
        QStringList result;
        for (const TableItemPtr &object : compose->recipientPickerTextField()->cells()) {
            const auto recipient = RecipientItem::recipientOfObject(object);
            const auto service = recipient->getChatService();
            result << recipient->phoneNumber() + u'@' +
                          (service ? QString::number(service->serviceId()) : u"-"_s);
        }
        return result;
    }

    static std::shared_ptr<TableSubtitleItem>
    rosterItem(const std::shared_ptr<ChatService> &service, const QString &id, const QString &name)
    {
        return RecipientItem::itemWithRecipient(name, service->name(),
                                                Recipient::recipientWithPhoneNumber(id, service));
    }

    static int sendersQueued()
    {
        int count = 0;
        for (const auto &operation : NetworkOperation::queue().operations())
            count += dynamic_cast<Sender *>(operation.get()) != nullptr;
        return count;
    }
};
