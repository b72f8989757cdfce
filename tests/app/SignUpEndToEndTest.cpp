#include "Classes/account/profile/ChangeDateOfBirthController.h"
#include "Classes/account/profile/ChangeEmailController.h"
#include "Classes/account/profile/ChangeGenderController.h"
#include "Classes/account/profile/ChangeNameController.h"
#include "Classes/account/profile/ChangeZipcodeController.h"
#include "Classes/account/signup/ChangeNumberFromCountryController2.h"
#include "Classes/account/signup/ReacceptTandCController.h"
#include "Classes/account/signup/SignUpMainController2.h"
#include "Classes/compose/pickers/CustomPickerTableItem.h"
#include "Classes/conversations/inbox/HeaderControllerExt.h"
#include "Classes/shell/network/ApiRequest.h"
#include "Classes/shell/sync/SettingsUpdater.h"
#include "Classes/shell/welcome/WelcomeViewController.h"
#include "KolvoBuildConfig.h"
#include "platform/ui/app/Animation.h"
#include "platform/ui/app/Application.h"
#include "platform/ui/app/ApplicationWindow.h"
#include "platform/ui/controls/DatePicker.h"
#include "platform/ui/controls/PickerView.h"
#include "platform/ui/controls/PickerWheel.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/navigation/Navigator.h"
#include "platform/ui/styles/StyledButton.h"
#include "platform/ui/tables/PlatformTable.h"
#include "tests/app/LocalLaunchFixture.h"
#include "tests/support/Screenshots.h"
#include "tests/ui/InputTestSupport.h"

#include <QApplication>
#include <QPushButton>
#include <QWheelEvent>
#include <QtTest/QTest>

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

// A person's hand on the application window: a click lands on whatever is drawn at the point,
// keys go to whatever holds the keyboard, and a mouse-wheel notch turns what is under the pointer.
QWidget &signUpWindow()
{
    return Application::sharedInstance().window();
}

void clickThroughWindow(QWidget *widget, const QPoint &local)
{
    QTest::mouseClick(signUpWindow().windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      widget->mapTo(&signUpWindow(), local));
    QCoreApplication::processEvents();
}

void clickThroughWindow(QWidget *widget)
{
    clickThroughWindow(widget, widget->rect().center());
}

void keyThroughWindow(Qt::Key key)
{
    QTest::keyClick(signUpWindow().windowHandle(), key);
    QCoreApplication::processEvents();
}

void typeOnKeyboard(const QString &text)
{
    for (const QChar c : text) {
        if (c == u'\n')
            QTest::keyClick(signUpWindow().windowHandle(), Qt::Key_Return);
        else
            QTest::keyClick(signUpWindow().windowHandle(), c.toLatin1());
    }
    QCoreApplication::processEvents();
}

// Notches of the mouse wheel over a point of `widget`; a positive count turns up.
void turnMouseWheel(QWidget *widget, const QPoint &local, int notches)
{
    QWidget &window = signUpWindow();
    const QPoint point = widget->mapTo(&window, local);
    QWidget *under = window.childAt(point);
    if (!under)
        under = &window;
    const QPointF at = under->mapFrom(&window, point);
    for (int notch = 0; notch < std::abs(notches); ++notch) {
        QWheelEvent event(at, under->mapToGlobal(at), QPoint(), QPoint(0, notches > 0 ? 120 : -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(under, &event);
    }
    QCoreApplication::processEvents();
}

void clickRowThroughWindow(TableViewController *table, int section, int row)
{
    TableView *view = table->tableView();
    const IndexPath path = IndexPath::indexPathForRow(row, section);
    view->scrollToRowAtIndexPath(path, TableView::ScrollPosition::Middle, false);
    QCoreApplication::processEvents();
    clickThroughWindow(
        view, view->rectForRowAtIndexPath(path).translated(-view->contentOffset()).center());
}

// The title of the row resting in a wheel's band, once it has come to rest there.
QString wheelTitleInBand(PickerView *picker, int component)
{
    PickerWheel *wheel = picker->wheelForComponent(component);
    if (!wheel->isSettled())
        return {};
    const QRect band = wheel->bandRect();
    const int row = wheel->rowAt(band.center());
    return row == wheel->selectedRow() ? wheel->title(row) : QString();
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

    template <typename Screen> Screen *waitForScreenOnTop()
    {
        Screen *screen = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            screen = qobject_cast<Screen *>(Navigator::sharedInstance().topViewController());
            return screen && screen->isViewVisible();
        })) << Screen::staticMetaObject.className();
        return screen;
    }

    // The alert in front once it has faded in fully, or nullptr.
    static AlertView *shownAlert()
    {
        AlertView *alert = nullptr;
        waitUntil([&] {
            alert = AlertView::visibleAlert();
            return alert && Animation::alpha(alert) >= 1.0;
        });
        return alert;
    }

    // AGREE AND CONTINUE, scrolled into view first.
    static void clickAgree(SignUpMainController2 *table)
    {
        table->tableView()->scrollToRowAtIndexPath(IndexPath::indexPathForRow(1, 1),
                                                   TableView::ScrollPosition::Middle, false);
        QCoreApplication::processEvents();
        clickThroughWindow(table->agreeButton());
    }

    // Clicks the button of the alert in front, by its title.
    static void answerAlert(const QString &buttonTitle)
    {
        AlertView *alert = AlertView::visibleAlert();
        ASSERT_TRUE(alert);
        QPushButton *button = nullptr;
        for (int index = 0; index < alert->numberOfButtons(); ++index) {
            if (alert->buttonTitleAtIndex(index) == buttonTitle)
                button = alert->button(index);
        }
        ASSERT_TRUE(button) << buttonTitle.toStdString();
        QPointer<AlertView> shown(alert);
        clickThroughWindow(button);
        // Gone from the window, its fade over.
        ASSERT_TRUE(waitUntil([&] { return !shown || !shown->isVisible(); }));
    }

    // A new device taps Join Now. Answers the sign-up table.
    void joinNow(const QString &deviceId, SignUpMainController2 **shown)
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
        clickThroughWindow(welcome->joinNowButton());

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
        screenshot("SignUpEndToEnd-01-SignUpTable");

        // Agreeing at once asks for the name first.
        clickAgree(table);
        ASSERT_TRUE(shownAlert());
        EXPECT_EQ(AlertView::visibleAlert()->title(), u"Name Missing"_s);
        screenshot("SignUpEndToEnd-02-NameMissing");
        ASSERT_NO_FATAL_FAILURE(answerAlert(u"OK"_s));
    }

    // From the sign-up table, taps Name and fills every step of the wizard with clicks and keys:
    // Ann Lee, ann@example.com, born 4 July 1985, female, in the United States at 90210; the
    // number's country is the flag row `countryRow` of `countries`. Ends back on the table.
    void walkTheWizard(SignUpMainController2 *table, int countryRow, const QStringList &countries)
    {
        clickRowThroughWindow(table, 0, 0);

        // Name: the first field has the keyboard; return moves to the last name, and there
        // return goes on to the next step.
        auto *name = waitForScreenOnTop<ChangeNameController>();
        ASSERT_TRUE(name);
        ASSERT_TRUE(waitUntil([&] { return name->firstNameItem()->isFirstResponder(); }));
        typeOnKeyboard(u"Ann\n"_s);
        ASSERT_TRUE(name->lastNameItem()->isFirstResponder());
        typeOnKeyboard(u"Lee"_s);
        screenshot("SignUpEndToEnd-03-Name");
        typeOnKeyboard(u"\n"_s);

        // E-mail and its confirmation.
        auto *email = waitForScreenOnTop<ChangeEmailController>();
        ASSERT_TRUE(email);
        ASSERT_TRUE(waitUntil([&] { return email->emailItem()->isFirstResponder(); }));
        typeOnKeyboard(u"ann@example.com\n"_s);
        ASSERT_TRUE(email->confirmationItem()->isFirstResponder());
        typeOnKeyboard(u"ann@example.com"_s);
        screenshot("SignUpEndToEnd-04-Email");
        typeOnKeyboard(u"\n"_s);

        // The date wheels: the month by a click on its wheel and the keys, the day by the mouse
        // wheel, the year by typing it.
        auto *birth = waitForScreenOnTop<ChangeDateOfBirthController>();
        ASSERT_TRUE(birth);
        DatePicker *date = birth->newAccountBirthdatePicker();
        PickerView *wheels = date->pickerView();
        PickerWheel *months = wheels->wheelForComponent(DatePicker::MonthComponent);
        clickThroughWindow(months, months->bandRect().center());
        ASSERT_TRUE(months->hasFocus());
        keyThroughWindow(Qt::Key_Home);
        for (int step = 0; step < 6; ++step)
            keyThroughWindow(Qt::Key_Down);
        ASSERT_TRUE(waitUntil([&] { return date->date().date().month() == 7; }));
        PickerWheel *days = wheels->wheelForComponent(DatePicker::DayComponent);
        turnMouseWheel(days, days->bandRect().center(), date->date().date().day() - 4);
        ASSERT_TRUE(waitUntil([&] { return date->date().date().day() == 4; }));
        PickerWheel *years = wheels->wheelForComponent(DatePicker::YearComponent);
        clickThroughWindow(years, years->bandRect().center());
        typeOnKeyboard(u"1985"_s);
        ASSERT_TRUE(waitUntil([&] { return date->date().date() == QDate(1985, 7, 4); }))
            << date->date().date().toString().toStdString();
        ASSERT_TRUE(waitUntil([&] {
            return wheelTitleInBand(wheels, DatePicker::MonthComponent) ==
                       wheels->titleForRow(6, DatePicker::MonthComponent) &&
                   wheelTitleInBand(wheels, DatePicker::DayComponent) == u"4"_s &&
                   wheelTitleInBand(wheels, DatePicker::YearComponent) == u"1985"_s;
        }));
        screenshot("SignUpEndToEnd-05-DateOfBirth");
        clickThroughWindow(birth->saveButton());

        // Gender: the Female row, then Next.
        auto *gender = waitForScreenOnTop<ChangeGenderController>();
        ASSERT_TRUE(gender);
        clickRowThroughWindow(gender, 0, 1);
        ASSERT_TRUE(gender->femaleItem()->isTicked());
        screenshot("SignUpEndToEnd-06-Gender");
        clickThroughWindow(gender->saveButton());

        // Location: "U" turns the wheel to the United States; a click on the next row and the
        // Up key turn it away and back, the hidden field keeping the keyboard all along.
        auto *location = waitForScreenOnTop<ChangeZipcodeController>();
        ASSERT_TRUE(location);
        ASSERT_TRUE(waitUntil([&] { return location->zipcodeItem()->isFirstResponder(); }));
        PickerView *countryWheel = location->pickerView();
        typeOnKeyboard(u"U"_s);
        ASSERT_TRUE(
            waitUntil([&] { return wheelTitleInBand(countryWheel, 0) == u"United States"_s; }));
        PickerWheel *countries0 = countryWheel->wheelForComponent(0);
        const int unitedStates = countries0->selectedRow();
        clickThroughWindow(countries0, countries0->rectForRow(unitedStates + 1).center());
        ASSERT_TRUE(waitUntil([&] {
            return wheelTitleInBand(countryWheel, 0) ==
                   location->countryArray().at(unitedStates + 1).countryName();
        }));
        ASSERT_TRUE(location->zipcodeItem()->isFirstResponder());
        keyThroughWindow(Qt::Key_Up);
        ASSERT_TRUE(
            waitUntil([&] { return wheelTitleInBand(countryWheel, 0) == u"United States"_s; }));
        screenshot("SignUpEndToEnd-07-LocationCountry");
        typeOnKeyboard(u"\n"_s);
        ASSERT_FALSE(location->showCountryWheel());
        // A zip code with a letter where the country wants digits is refused and can be mended.
        typeOnKeyboard(u"9021O\n"_s);
        ASSERT_TRUE(shownAlert());
        EXPECT_EQ(AlertView::visibleAlert()->message(),
                  u"Zip/Postal codes of this country are numbers only."_s);
        screenshot("SignUpEndToEnd-08-ZipcodeRefused");
        ASSERT_NO_FATAL_FAILURE(answerAlert(u"OK"_s));
        ASSERT_TRUE(waitUntil([&] { return location->zipcodeItem()->isFirstResponder(); }));
        keyThroughWindow(Qt::Key_Backspace);
        typeOnKeyboard(u"0"_s);
        screenshot("SignUpEndToEnd-09-Zipcode");
        typeOnKeyboard(u"\n"_s);

        // The number's country, chosen by its flag; the wizard ends on the table.
        auto *choice = waitForScreenOnTop<ChangeNumberFromCountryController2>();
        ASSERT_TRUE(choice);
        EXPECT_EQ(signUpRowTexts(choice, 0), countries);
        screenshot("SignUpEndToEnd-10-NumberCountry");
        clickRowThroughWindow(choice, 0, countryRow);
        ASSERT_TRUE(waitUntil([&] {
            return Navigator::sharedInstance().topViewController() == table &&
                   table->isViewVisible();
        }));
        EXPECT_FALSE(Settings::sharedInstance().wizardMode());
        screenshot("SignUpEndToEnd-11-SignUpTableFilled");
    }

    // Joins with the whole wizard filled in and agrees.
    void joinNowAndAgree(const QString &deviceId, int countryRow, const QStringList &countries)
    {
        SignUpMainController2 *table = nullptr;
        ASSERT_NO_FATAL_FAILURE(joinNow(deviceId, &table));
        ASSERT_NO_FATAL_FAILURE(walkTheWizard(table, countryRow, countries));
        clickAgree(table);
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
    ASSERT_NO_FATAL_FAILURE(
        joinNowAndAgree(u"join-now-device"_s, 0, {u"United Kingdom"_s, u"United States"_s}));
    Settings &settings = Settings::sharedInstance();
    ASSERT_TRUE(waitUntil([&] { return delegate->startupComplete() && inboxOnTop(); }, 20000))
        << "gate " << delegate->evaluateStartupState() << " error "
        << (welcome ? welcome->errorHtml().toStdString() : std::string());
    EXPECT_EQ(settings.numberFromCountry(), u"GB"_s);
    EXPECT_EQ(settings.teravoxPhoneNumber(), u"+447700900101"_s);
    EXPECT_TRUE(settings.tAndCAccepted());
    // The service holds the profile the wizard collected.
    const QMap<QString, QString> stored = service.storedProfile(u"+447700900101"_s);
    const QList<std::pair<QString, QString>> expected{
        {u"first_name"_s, u"Ann"_s},
        {u"last_name"_s, u"Lee"_s},
        {u"email_address"_s, u"ann@example.com"_s},
        {u"birth_date"_s, u"07/04/1985"_s},
        {u"gender"_s, u"F"_s},
        {u"country"_s, u"US"_s},
        {u"zip_code"_s, u"90210"_s},
        {u"number_from_country"_s, u"GB"_s},
    };
    for (const auto &[field, value] : expected)
        EXPECT_EQ(stored.value(field), value) << field.toStdString();
    ASSERT_TRUE(waitUntil([] { return NetworkOperation::queue().operationCount() == 0; }, 20000));
    screenshot("SignUpEndToEnd-12-Inbox");
}

TEST_F(SignUpEndToEndTest, ACountryWithoutFreeNumbersIsRefusedAndTheProfileStays)
{
    service.setNumberFromCountry(QString(), u"US,GB"_s);
    service.addFreeNumber(u"+15550000101"_s);
    SignUpMainController2 *table = nullptr;
    ASSERT_NO_FATAL_FAILURE(joinNow(u"no-numbers-device"_s, &table));
    Settings &settings = Settings::sharedInstance();
    // The profile as the wizard stores it (the test above walks every step); the number's
    // country chosen by its row of the table.
    settings.setFirstName(u"Ann"_s);
    settings.setLastName(u"Lee"_s);
    settings.setEmail(u"ann@example.com"_s);
    settings.setBirthdate(u"07/04/1985"_s);
    settings.setGender(u"F"_s);
    settings.setCountry(u"US"_s);
    settings.setZipcode(u"90210"_s);
    clickRowThroughWindow(table, 0, 5);
    auto *choice = waitForScreenOnTop<ChangeNumberFromCountryController2>();
    ASSERT_TRUE(choice);
    clickRowThroughWindow(choice, 0, 0);
    ASSERT_TRUE(waitUntil([&] {
        return Navigator::sharedInstance().topViewController() == table && table->isViewVisible();
    }));
    clickAgree(table);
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
    EXPECT_EQ(settings.lastName(), u"Lee"_s);
    EXPECT_EQ(settings.email(), u"ann@example.com"_s);
    EXPECT_EQ(settings.birthdate(), u"07/04/1985"_s);
    EXPECT_EQ(settings.gender(), u"F"_s);
    EXPECT_EQ(settings.country(), u"US"_s);
    EXPECT_EQ(settings.zipcode(), u"90210"_s);
    EXPECT_EQ(settings.numberFromCountry(), u"GB"_s);
    ASSERT_TRUE(waitUntil([&] { return signUpPanelsSettled(welcome); }));
    screenshot("SignUpEndToEnd-NoNumbers");
}
