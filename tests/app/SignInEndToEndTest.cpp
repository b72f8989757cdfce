#include "Classes/conversations/inbox/HeaderCell.h"
#include "Classes/conversations/inbox/HeaderControllerExt.h"
#include "Classes/conversations/inbox/HeaderItem.h"
#include "Classes/shell/welcome/WelcomeViewController.h"
#include "KolvoBuildConfig.h"
#include "platform/ui/app/Application.h"
#include "platform/ui/app/ApplicationWindow.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/navigation/Navigator.h"
#include "platform/ui/styles/StyledButton.h"
#include "platform/ui/tables/TableView.h"
#include "platform/ui/text/TextField.h"
#include "tests/app/LocalLaunchFixture.h"
#include "tests/support/Screenshots.h"
#include "tests/ui/InputTestSupport.h"

#include <QApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace {

// The demo account that the README gives a newcomer, from the local service's own accounts file.
const QString kDemoNumber = QStringLiteral("+15550000001");
const QString kDemoPassword = QStringLiteral("demo-pass-1");
// The other account of that file, on another device.
const QString kFriendNumber = QStringLiteral("+15550000002");
const QString kFriendAuthToken = QStringLiteral("local-token-2");

// The panels fade into each other; a picture is taken once only the shown one is left.
bool panelsSettled(WelcomeViewController *welcome)
{
    for (QWidget *panel :
         {welcome->progressPanel(), welcome->notPairedPanel(), welcome->pairedPanel(),
          welcome->signInPanel(), welcome->errorPanel(), welcome->welcomePagePanel()}) {
        if (panel && panel != welcome->currentPanel() && panel->isVisible())
            return false;
    }
    return true;
}

void typeInto(QWidget *field, const QString &text)
{
    field->setFocus();
    input::type(field, text);
}

} // namespace

// A fresh device meets the welcome screen of the real launch, signs in with the demo account as
// a user would, and ends paired with the inbox opened. Nothing here waits for a timer: every step
// moves because the service answered or pushed.
class SignInEndToEndTest : public LocalLaunchFixture
{
protected:
    void SetUp() override
    {
        LocalLaunchFixture::SetUp();
        ASSERT_TRUE(service.addAccountsFromFile(
            QStringLiteral(KOLVO_RESOURCES_DIR "/../tools/localservice/accounts.json")));
        Settings &settings = Settings::sharedInstance();
        ASSERT_TRUE(settings.teravoxPhoneNumber().isEmpty());
        ASSERT_TRUE(settings.teravoxAuthToken().isEmpty());
        ASSERT_NO_FATAL_FAILURE(startLaunch(u"sign-in-test-device"_s));

        // The window in front, as the user sees it: the application follows its state.
        ApplicationWindow &window = Application::sharedInstance().window();
        delegate->attachToApplication(qApp, &window);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(waitUntil([] { return qApp->applicationState() == Qt::ApplicationActive; }));
        activeSince.start();
    }

    void screenshot(QWidget *view, const char *name)
    {
        ASSERT_TRUE(view);
        EXPECT_TRUE(saveScreenshot(view->window()->grab().toImage(), QString::fromLatin1(name)));
    }

    // What an inbox row shows: its title, its text and the unread count of its thread (the unread
    // dot is shown exactly when that count is not 0).
    struct ShownRow
    {
        QString title;
        QString text;
        int unread = 0;
        bool operator==(const ShownRow &) const = default;
    };
    QList<ShownRow> shownRows(HeaderControllerExt *inbox) const
    {
        QList<ShownRow> rows;
        TableView *table = inbox->tableView();
        for (int row = 0; row < table->numberOfRowsInSection(0); ++row) {
            auto *cell = qobject_cast<HeaderCell *>(table->cellForRowAtIndexPath({0, row}));
            if (!cell)
                continue;
            auto item = std::dynamic_pointer_cast<HeaderItem>(cell->object());
            const int unread = item ? item->unreadMessageCount() : -1;
            EXPECT_EQ(cell->blueDotView()->isVisible(), unread > 0) << row;
            rows.append({cell->titleLabel()->text(), item ? item->text() : QString(), unread});
        }
        return rows;
    }

    QElapsedTimer activeSince;
};

TEST_F(SignInEndToEndTest, NewDeviceSignsInWithTheDemoAccountAndLandsOnTheInbox)
{
    // The account already has a conversation on the service before this device signs in.
    EXPECT_TRUE(sendFromOtherDevice(service, kFriendNumber, kFriendAuthToken, kDemoNumber,
                                    u"Welcome aboard"_s)
                    .contains("delivered"));
    Settings &settings = Settings::sharedInstance();
    ASSERT_TRUE(delegate->didFinishLaunchingWithOptions());

    // The token arrives by push, the settings load, and the welcome screen offers its choices.
    WelcomeViewController *welcome = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            welcome = modalScreen<WelcomeViewController>();
            return welcome && welcome->currentPanel() &&
                   welcome->currentPanel() == welcome->notPairedPanel() &&
                   welcome->notPairedPanel()->isVisible();
        },
        20000))
        << "welcome state " << (welcome ? welcome->evaluateWelcomeState() : -1);
    EXPECT_FALSE(settings.teravoxAuthToken().isEmpty());
    EXPECT_TRUE(settings.teravoxPhoneNumber().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return panelsSettled(welcome); }));
    screenshot(welcome->view(), "SignIn-1-Welcome");

    // "I already have one" leads to the sign-in panel; its OK waits for both texts.
    tap(welcome->alreadyHaveOneButton());
    ASSERT_EQ(welcome->currentPanel(), welcome->signInPanel());
    EXPECT_FALSE(welcome->signInOkButton()->isEnabled());
    typeInto(welcome->signInNumberField(), kDemoNumber);
    EXPECT_FALSE(welcome->signInOkButton()->isEnabled());
    typeInto(welcome->signInPasswordField(), kDemoPassword);
    ASSERT_TRUE(welcome->signInOkButton()->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return panelsSettled(welcome); }));
    screenshot(welcome->view(), "SignIn-2-SignInPanel");
    tap(welcome->signInOkButton());

    // The service knows the number and password: the device takes the account's number (the
    // terms were agreed by signing in), the welcome screen closes, start-up runs and the inbox's
    // address is opened.
    ASSERT_TRUE(waitUntil([&] { return delegate->startupComplete(); }, 15000))
        << "number " << settings.teravoxPhoneNumber().toStdString() << " gate "
        << delegate->evaluateStartupState() << " welcome "
        << (modalScreen<WelcomeViewController>()
                ? modalScreen<WelcomeViewController>()->evaluateWelcomeState()
                : -1)
        << " error " << welcome->errorHtml().toStdString();
    EXPECT_TRUE(settings.tAndCAccepted());
    EXPECT_EQ(settings.teravoxPhoneNumber(), kDemoNumber);
    EXPECT_EQ(delegate->evaluateStartupState(), 0);
    EXPECT_EQ(modalScreen<WelcomeViewController>(), nullptr);
    // The inbox is the screen on top, and the account's conversation is fetched into its row.
    HeaderControllerExt *inbox = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        inbox =
            qobject_cast<HeaderControllerExt *>(Navigator::sharedInstance().topViewController());
        return inbox && inbox->navigatorURL() == u"tt://header"_s;
    }));
    // The service now routes the account's pushes to this device.
    ASSERT_TRUE(waitUntil([&] {
        return service.push().accountOfToken(settings.encodedPushNotificationToken()) ==
               kDemoNumber;
    }));
    ASSERT_TRUE(waitUntil([&] { return shownRows(inbox).size() == 1; }));
    EXPECT_EQ(shownRows(inbox).first(), (ShownRow{kFriendNumber, u"Welcome aboard"_s, 1}));
    screenshot(inbox->view(), "SignIn-3-Inbox");

    // A message pushed from the other account lands in the same row, with its unread count. (A
    // push within a second of waking up opens its thread instead, as one the user just tapped.)
    ASSERT_TRUE(waitUntil([&] { return activeSince.elapsed() > 1100; }));
    EXPECT_TRUE(sendFromOtherDevice(service, kFriendNumber, kFriendAuthToken, kDemoNumber,
                                    u"Are you there?"_s)
                    .contains("delivered"));
    ASSERT_TRUE(waitUntil([&] {
        const QList<ShownRow> rows = shownRows(inbox);
        return rows.size() == 1 && rows.first().unread == 2;
    })) << shownRows(inbox).value(0).text.toStdString()
        << " " << shownRows(inbox).value(0).unread;
    EXPECT_EQ(shownRows(inbox).first(), (ShownRow{kFriendNumber, u"Are you there?"_s, 2}));
    screenshot(inbox->view(), "SignIn-4-InboxPushed");
}
