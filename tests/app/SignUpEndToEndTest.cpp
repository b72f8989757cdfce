#include "Classes/account/signup/ChangeNumberFromCountryController2.h"
#include "Classes/account/signup/ReacceptTandCController.h"
#include "Classes/account/signup/SignUpMainController2.h"
#include "Classes/conversations/inbox/HeaderControllerExt.h"
#include "Classes/shell/network/ApiRequest.h"
#include "Classes/shell/sync/SettingsUpdater.h"
#include "Classes/shell/welcome/WelcomeViewController.h"
#include "KolvoBuildConfig.h"
#include "platform/ui/app/Application.h"
#include "platform/ui/app/ApplicationWindow.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/navigation/Navigator.h"
#include "platform/ui/styles/StyledButton.h"
#include "platform/ui/tables/PlatformTable.h"
#include "tests/app/LocalLaunchFixture.h"
#include "tests/support/Screenshots.h"
#include "tests/ui/InputTestSupport.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace {

// The welcome panels fade into each other; a picture is taken once only the shown one is left.
bool signUpPanelsSettled(WelcomeViewController *welcome)
{
    for (QWidget *panel :
         {welcome->progressPanel(), welcome->notPairedPanel(), welcome->pairedPanel(),
          welcome->signInPanel(), welcome->errorPanel(), welcome->welcomePagePanel()}) {
        if (panel && panel != welcome->currentPanel() && panel->isVisible())
            return false;
    }
    return true;
}

QStringList signUpRowTexts(TableViewController *table, int section)
{
    QStringList texts;
    auto source = std::dynamic_pointer_cast<SectionedDataSource>(table->dataSource());
    if (!source || section >= source->items().size())
        return texts;
    for (const TableItemPtr &item : source->items().at(section)) {
        if (auto *text = dynamic_cast<TableTextItem *>(item.get()))
            texts.append(text->text());
    }
    return texts;
}

void tapTableRow(TableViewController *table, int section, int row)
{
    TableView *view = table->tableView();
    const IndexPath path = IndexPath::indexPathForRow(row, section);
    view->scrollToRowAtIndexPath(path, TableView::ScrollPosition::Middle, false);
    QCoreApplication::processEvents();
    const QRect rect = view->rectForRowAtIndexPath(path).translated(-view->contentOffset());
    QWidget *target = view->childAt(rect.center());
    if (!target)
        target = view;
    const QPoint point = target->mapFrom(view, rect.center());
    pressMouse(target, point);
    releaseMouse(target, point);
    QCoreApplication::processEvents();
}

} // namespace

// Signing up and accepting changed terms through the real launch against the local service.
class SignUpEndToEndTest : public LocalLaunchFixture
{
protected:
    void showWindow()
    {
        ApplicationWindow &window = Application::sharedInstance().window();
        delegate->attachToApplication(qApp, &window);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(waitUntil([] { return qApp->applicationState() == Qt::ApplicationActive; }));
    }

    void screenshot(const char *name)
    {
        QCoreApplication::processEvents();
        EXPECT_TRUE(saveScreenshot(Application::sharedInstance().window().grab().toImage(),
                                   QString::fromLatin1(name)));
    }

    HeaderControllerExt *inboxOnTop() const
    {
        auto *inbox =
            qobject_cast<HeaderControllerExt *>(Navigator::sharedInstance().topViewController());
        return inbox && inbox->navigatorURL() == u"tt://header"_s ? inbox : nullptr;
    }

    // A paired device whose account's terms changed on the service: it starts into the inbox;
    // when the person comes back to it, the settings are loaded and the welcome screen asks for
    // the terms again. Answers the terms screen.
    void launchIntoReacceptance(const QString &deviceId, ReacceptTandCController **shown)
    {
        addMeAndFriend();
        service.setTermsStale(kMe, true);
        service.setPassword(kMe, kMyPassword);
        ASSERT_NO_FATAL_FAILURE(startLaunch(deviceId, kMe, kMyToken));
        Settings &settings = Settings::sharedInstance();
        // The device was registered to the number, as every paired device is.
        settings.setPrevTeravoxPhoneNumber(kMe);
        ASSERT_TRUE(settings.needInitializeSettingsRequest());
        ASSERT_TRUE(delegate->didFinishLaunchingWithOptions());
        ASSERT_NO_FATAL_FAILURE(showWindow());
        ASSERT_TRUE(waitUntil([&] { return delegate->startupComplete() && inboxOnTop(); }, 15000));
        EXPECT_TRUE(settings.tAndCAccepted());

        // The person switches to another program and back.
        delegate->applicationWillResignActive();
        delegate->applicationDidBecomeActive();
        ReacceptTandCController *terms = nullptr;
        ASSERT_TRUE(waitUntil(
            [&] {
                terms = modalScreen<ReacceptTandCController>();
                return terms && terms->isViewVisible();
            },
            20000))
            << "gate " << delegate->evaluateStartupState() << " accepted "
            << settings.tAndCAccepted();
        EXPECT_FALSE(settings.tAndCAccepted());
        *shown = terms;
    }

    // A new device taps Join Now, chooses the number's country (row `countryRow` of the choice),
    // has the profile that the editors store, and agrees. Answers the sign-up table.
    void joinNowAndAgree(const QString &deviceId, int countryRow, const QStringList &countries,
                         SignUpMainController2 **shown)
    {
        ASSERT_NO_FATAL_FAILURE(startLaunch(deviceId));
        Settings &settings = Settings::sharedInstance();
        ASSERT_TRUE(delegate->didFinishLaunchingWithOptions());
        ASSERT_NO_FATAL_FAILURE(showWindow());

        ASSERT_TRUE(waitUntil(
            [&] {
                welcome = modalScreen<WelcomeViewController>();
                return welcome && welcome->currentPanel() == welcome->notPairedPanel() &&
                       welcome->notPairedPanel()->isVisible();
            },
            20000));
        ASSERT_TRUE(waitUntil([&] { return signUpPanelsSettled(welcome); }));
        tap(welcome->joinNowButton());

        // The service offers two countries, so the table has the number's row.
        SignUpMainController2 *table = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            table = modalScreen<SignUpMainController2>();
            return table && table->isViewVisible();
        }));
        *shown = table;
        EXPECT_EQ(signUpRowTexts(table, 0),
                  (QStringList{u"Name"_s, u"Email Address"_s, u"Date of Birth"_s, u"Gender"_s,
                               u"Location"_s, u"Kolvo Phone Number"_s}));
        EXPECT_TRUE(settings.wizardMode());
        screenshot("SignUpEndToEnd-1-SignUpTable");

        // Agreeing at once asks for the name first.
        tap(table->agreeButton());
        ASSERT_TRUE(AlertView::visibleAlert());
        EXPECT_EQ(AlertView::visibleAlert()->title(), u"Name Missing"_s);
        screenshot("SignUpEndToEnd-2-NameMissing");
        AlertView::visibleAlert()->pressButtonWithTitle(u"OK"_s);

        // The number's country, chosen by its flag.
        tapTableRow(table, 0, 5);
        ChangeNumberFromCountryController2 *choice = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            choice = qobject_cast<ChangeNumberFromCountryController2 *>(
                Navigator::sharedInstance().topViewController());
            return choice && choice->isViewVisible();
        }));
        EXPECT_EQ(signUpRowTexts(choice, 0), countries);
        screenshot("SignUpEndToEnd-3-NumberCountry");
        tapTableRow(choice, 0, countryRow);
        ASSERT_TRUE(waitUntil([&] {
            return Navigator::sharedInstance().topViewController() == table &&
                   table->isViewVisible();
        }));

        // The profile the editors store (their screens are another part of the wizard).
        settings.setFirstName(u"Ann"_s);
        settings.setLastName(u"Lee"_s);
        settings.setEmail(u"ann@example.com"_s);
        settings.setGender(u"F"_s);
        settings.setCountry(u"GB"_s);
        tap(table->agreeButton());
    }

    QPointer<WelcomeViewController> welcome;
    const QString kMyPassword = u"my-pass-1"_s;

    // The application quits and starts again on this device: what lives in memory only (the
    // push token, the screens, the queue) is gone; the stored settings stay.
    void relaunch(const QString &deviceId)
    {
        NetworkOperation::queue().cancelAllOperations();
        ASSERT_TRUE(waitUntil([] { return NetworkOperation::queue().operationCount() == 0; }));
        resetScreens();
        KolvoController::setApplicationDelegate(nullptr);
        delegate.reset();
        push.reset();
        NetworkOperation::resetQueueForTesting();
        HeaderDataSource::resetSharedInstanceForTesting();
        Settings::resetSharedInstanceForTesting();
        WebSocketPushService::Options options;
        options.url = pushEndpoint(QUrl(service.push().url()));
        options.deviceId = deviceId;
        push = std::make_unique<WebSocketPushService>(options);
        delegate = std::make_unique<AppDelegate>(push.get(),
                                                 std::make_shared<ApplicationLaunchComponents>());
        KolvoController::setApplicationDelegate(delegate.get());
    }
};

TEST_F(SignUpEndToEndTest, StaleTermsAreAcceptedAgainAndTheNextLaunchGoesToTheInbox)
{
    ReacceptTandCController *terms = nullptr;
    ASSERT_NO_FATAL_FAILURE(launchIntoReacceptance(u"terms-device"_s, &terms));
    Settings &settings = Settings::sharedInstance();
    screenshot("SignUpEndToEnd-ReacceptTerms");

    tap(terms->agreeButton());
    EXPECT_TRUE(settings.tAndCAccepted());
    // The upload carries the acceptance; the service records it and no longer calls the terms
    // stale, and its reply ends the pending acceptance.
    ASSERT_TRUE(waitUntil([&] { return !service.termsAcceptDate(kMe).isEmpty(); }, 15000));
    EXPECT_FALSE(service.termsStale(kMe));
    EXPECT_EQ(service.termsAcceptDate(kMe), QDate::currentDate().toString(u"MM/d/yyyy"_s));
    ASSERT_TRUE(waitUntil([&] { return !settings.pendingTAndCReaccepted(); }));
    // The welcome screen then asks for the account's password on its re-pairing panel, and the
    // device comes back to the inbox with its number.
    WelcomeViewController *pairing = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            pairing = modalScreen<WelcomeViewController>();
            return pairing && pairing->currentPanel() == pairing->pairedPanel() &&
                   pairing->pairedPanel()->isVisible() && signUpPanelsSettled(pairing);
        },
        15000));
    screenshot("SignUpEndToEnd-PasswordAfterTerms");
    pairing->pairedPasswordField()->setFocus();
    input::type(pairing->pairedPasswordField(), kMyPassword);
    tap(pairing->continueButton());
    ASSERT_TRUE(
        waitUntil([&] { return inboxOnTop() && !modalScreen<WelcomeViewController>(); }, 15000))
        << (modalScreen<WelcomeViewController>()
                ? modalScreen<WelcomeViewController>()->errorHtml().toStdString()
                : std::string());
    EXPECT_EQ(settings.teravoxPhoneNumber(), kMe);
    EXPECT_TRUE(settings.tAndCAccepted());

    // The next launch goes straight to the inbox.
    ASSERT_NO_FATAL_FAILURE(relaunch(u"terms-device"_s));
    ASSERT_TRUE(delegate->didFinishLaunchingWithOptions());
    ASSERT_NO_FATAL_FAILURE(showWindow());
    bool welcomeShown = false;
    ASSERT_TRUE(waitUntil(
        [&] {
            welcomeShown = welcomeShown || modalScreen<WelcomeViewController>() ||
                           modalScreen<ReacceptTandCController>();
            return delegate->startupComplete() && inboxOnTop();
        },
        15000));
    ASSERT_TRUE(waitUntil([&] {
        welcomeShown = welcomeShown || modalScreen<WelcomeViewController>() ||
                       modalScreen<ReacceptTandCController>();
        return NetworkOperation::queue().operationCount() == 0;
    }));
    EXPECT_FALSE(welcomeShown);
    EXPECT_TRUE(Settings::sharedInstance().tAndCAccepted());
    screenshot("SignUpEndToEnd-InboxAfterTerms");
}

TEST_F(SignUpEndToEndTest, AFailedUploadKeepsTheAcceptanceUntilTheServiceConfirmsIt)
{
    ReacceptTandCController *terms = nullptr;
    ASSERT_NO_FATAL_FAILURE(launchIntoReacceptance(u"terms-device-2"_s, &terms));
    Settings &settings = Settings::sharedInstance();
    ASSERT_TRUE(waitUntil([] { return NetworkOperation::queue().operationCount() == 0; }));

    // The service is gone when the person agrees: the upload fails.
    service.stop();
    tap(terms->agreeButton());
    ASSERT_TRUE(waitUntil([] { return NetworkOperation::queue().operationCount() == 0; }, 70000));
    EXPECT_TRUE(settings.tAndCAccepted());
    EXPECT_TRUE(settings.pendingTAndCReaccepted());
    EXPECT_TRUE(service.termsAcceptDate(kMe).isEmpty());

    // Back on line, the next upload carries the acceptance again.
    ASSERT_TRUE(service.start(authority.serverIdentity()));
    settings.setDefaultServer(u"127.0.0.1:%1"_s.arg(service.port()));
    ApiRequest::setDefaultServer(settings.defaultServer());
    SettingsUpdater::settingsUpdaterWithDb(nullptr)->addToQueue();
    ASSERT_TRUE(waitUntil([&] { return !service.termsAcceptDate(kMe).isEmpty(); }, 15000));
    ASSERT_TRUE(waitUntil([&] { return !settings.pendingTAndCReaccepted(); }));
    EXPECT_FALSE(service.termsStale(kMe));
}

TEST_F(SignUpEndToEndTest, JoinNowChoosesTheNumbersCountryAndRegistersWithTheProfile)
{
    ASSERT_TRUE(service.addAccountsFromFile(
        QStringLiteral(KOLVO_RESOURCES_DIR "/../tools/localservice/accounts.json")));
    SignUpMainController2 *table = nullptr;
    ASSERT_NO_FATAL_FAILURE(joinNowAndAgree(u"join-now-device"_s, 0,
                                            {u"United Kingdom"_s, u"United States"_s}, &table));
    Settings &settings = Settings::sharedInstance();
    ASSERT_TRUE(waitUntil([&] { return delegate->startupComplete() && inboxOnTop(); }, 20000))
        << "gate " << delegate->evaluateStartupState() << " error "
        << (welcome ? welcome->errorHtml().toStdString() : std::string());
    EXPECT_EQ(settings.numberFromCountry(), u"GB"_s);
    EXPECT_EQ(settings.teravoxPhoneNumber(), u"+447700900101"_s);
    EXPECT_TRUE(settings.tAndCAccepted());
    const QMap<QString, QString> stored = service.storedProfile(u"+447700900101"_s);
    EXPECT_EQ(stored.value(u"first_name"_s), u"Ann"_s);
    EXPECT_EQ(stored.value(u"last_name"_s), u"Lee"_s);
    EXPECT_EQ(stored.value(u"gender"_s), u"F"_s);
    EXPECT_EQ(stored.value(u"birth_date"_s), u"01/01/1900"_s);
    EXPECT_EQ(stored.value(u"zip_code"_s), u"00000"_s);
    EXPECT_EQ(stored.value(u"email_address"_s), u"ann@example.com"_s);
    EXPECT_EQ(stored.value(u"number_from_country"_s), u"GB"_s);
    screenshot("SignUpEndToEnd-4-Inbox");
}

TEST_F(SignUpEndToEndTest, ACountryWithoutFreeNumbersIsRefusedAndTheProfileStays)
{
    service.setNumberFromCountry(QString(), u"US,GB"_s);
    service.addFreeNumber(u"+15550000101"_s);
    SignUpMainController2 *table = nullptr;
    ASSERT_NO_FATAL_FAILURE(joinNowAndAgree(u"no-numbers-device"_s, 0,
                                            {u"United Kingdom"_s, u"United States"_s}, &table));
    Settings &settings = Settings::sharedInstance();
    ASSERT_TRUE(waitUntil(
        [&] {
            return welcome && welcome->currentPanel() == welcome->errorPanel() &&
                   welcome->errorPanel()->isVisible();
        },
        20000));
    EXPECT_TRUE(welcome->errorHtml().contains(u"No number is free right now."_s));
    EXPECT_TRUE(settings.waitingForNumber());
    EXPECT_TRUE(settings.teravoxPhoneNumber().isEmpty());
    // Nothing the person gave is lost: the profile and the choice are still stored.
    EXPECT_EQ(settings.firstName(), u"Ann"_s);
    EXPECT_EQ(settings.email(), u"ann@example.com"_s);
    EXPECT_EQ(settings.numberFromCountry(), u"GB"_s);
    ASSERT_TRUE(waitUntil([&] { return signUpPanelsSettled(welcome); }));
    screenshot("SignUpEndToEnd-NoNumbers");
}
