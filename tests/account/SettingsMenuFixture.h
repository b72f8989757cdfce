/*
 * Opens the settings menu and its sub-screens in a window, acts on them through taps and reads
 * their tables back as plain texts. SetUp prepares the queue, the usage recorder, the settings and
 * the fake service before it registers the screens, so that a screen finds them in place when it
 * is made. What a tap causes can then be read in three places: the suspended queue through
 * settingsUploadsQueued, the recorder through menuEvents, and the service, whose answers are
 * prepared with reply. rowTexts and tapRowWithText belong together, since the second finds its row
 * by position in the list the first builds.
 */
#pragma once

#include "UsageEventRecorder.h"

#include "Classes/account/settings/AboutController.h"
#include "Classes/account/settings/AppTableSubtitleItem.h"
#include "Classes/account/settings/ChangePasswordController.h"
#include "Classes/account/settings/InternationalCoverageController.h"
#include "Classes/account/settings/LegalSettingsController.h"
#include "Classes/account/settings/LegalWebController.h"
#include "Classes/account/settings/SettingsController.h"
#include "Classes/account/settings/SignatureSettingsController.h"
#include "Classes/shell/analytics/InAppTrackingController.h"
#include "Classes/shell/errors/ErrorHandler.h"
#include "Classes/shell/network/NetworkOperation.h"
#include "Classes/shell/sync/SettingsUpdater.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/services/AnalyticsClient.h"
#include "platform/ui/PlatformUi.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/ScreenReset.h"
#include "tests/support/Screenshots.h"
#include "tests/support/TrustedAuthority.h"
#include "tests/ui/InputTestSupport.h"
#include "tests/ui/TableTestSupport.h"
#include "tools/fakeservice/FakeService.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <QPushButton>

#include <mutex>

// The root of the window's navigation, as the inbox is in the application.
class SettingsRootStandIn : public ViewController
{
};

// The settings screens opened by URL over a root screen, registered as the application registers
// them; the settings uploads they queue stay in a suspended queue to be counted, and the password
// change goes to a fake service over HTTPS with every check on.
class SettingsMenuFixture : public ShellFixture
{
protected:
    // Shared by the settings and by pathOf, so that a prepared reply lies under the same path the
    // application is told to use.
    static inline const QString kApplicationPath = u"RestWeb"_s;

    void SetUp() override
    {
        ShellFixture::SetUp();
        markLaunchedBefore();
        // Numbers show in the North American form, as on a phone set to the United States.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        resetScreens();
        // The reset comes before the suspension, which has to be set on the queue the test will
        // use. Left running, that queue could send off uploads before a test has counted them.
        NetworkOperation::resetQueueForTesting();
        NetworkOperation::queue().setSuspended(true);
        ErrorHandler::resetSharedInstanceForTesting();
        usage = std::make_shared<UsageEventRecorder>(u" "_s);
        // The shared controller is renewed first and then given the recorder, so that the recorder
        // sits in the instance the screens will use.
        InAppTrackingController::resetSharedInstanceForTesting();
        InAppTrackingController::sharedInstance().setClientForTesting(usage);
        Settings &settings = Settings::sharedInstance();
        settings.setEnableInAppTracking(true);
        settings.setTeravoxPhoneNumber(u"16175550123"_s);
        settings.setTeravoxAuthToken(u"auth"_s);
        ASSERT_TRUE(service.startWithCertificate(authority.serverIdentity()));
        // Has to follow the start of the service, which is what settles the port.
        settings.setDefaultServer(u"127.0.0.1:%1"_s.arg(service.port()));
        settings.setDefaultApplicationPath(kApplicationPath);
        mapScreens();
    }

    void TearDown() override
    {
        // The screens go first, while the queue, the service and the recorder they may still use
        // are in place. The queue is emptied before the service stops.
        resetScreens();
        NetworkOperation::queue().cancelAllOperations();
        NetworkOperation::resetQueueForTesting();
        service.stop();
        InAppTrackingController::resetSharedInstanceForTesting();
        ErrorHandler::resetSharedInstanceForTesting();
        // Tests register observers with the fixture as the owner, and their handlers may refer to
        // a test's local variables, so they must not stay behind in the shared centre.
        NotificationCenter::defaultCenter().removeObserver(this);
        // The default locale holds for the whole process, so the North American form set in SetUp
        // would otherwise reach later tests.
        QLocale::setDefault(QLocale::c());
        ShellFixture::TearDown();
    }

    void mapScreens()
    {
        // The root takes two steps: the class is registered under a name, and then a URL is mapped
        // to that name with the fixture as the mapping's owner.
        ViewControllerRegistry::sharedInstance().registerClass(
            u"SettingsRootStandIn"_s, {},
            [](const QString &, const QVariantMap &) -> ViewController * {
                return new SettingsRootStandIn;
            });
        navigator().urlMap().fromSharedViewController(this, u"tt://header"_s,
                                                      u"SettingsRootStandIn"_s);
        registerScreen<SettingsController>(
            this, SettingsController::kURL,
            [](const QString &, const QVariantMap &) { return new SettingsController(); });
        // From here on classes are registered without a URL. Their patterns come from the menu,
        // which maps them while it lives, so opening such a URL with no menu alive finds nothing
        // in this map.
        registerScreenClass<SignatureSettingsController>(
            {},
            [](const QString &, const QVariantMap &) { return new SignatureSettingsController(); });
        registerScreenClass<ChangePasswordController>({}, [](const QString &, const QVariantMap &) {
            return new ChangePasswordController();
        });
        registerScreenClass<LegalSettingsController>(
            {}, [](const QString &, const QVariantMap &) { return new LegalSettingsController(); });
        // The factories above ignore their two arguments; this screen's initializer is passed in
        // directly and receives them.
        registerScreenClass<LegalWebController>(u"initWithType:"_s,
                                                &LegalWebController::initWithType);
        registerScreenClass<InternationalCoverageController>(
            {}, [](const QString &, const QVariantMap &) {
                return new InternationalCoverageController();
            });
        registerScreenClass<AboutController>(
            {}, [](const QString &, const QVariantMap &) { return new AboutController(); });
        Application::sharedInstance().window().makeKeyAndVisible();
    }

    static Navigator &navigator() { return Navigator::sharedInstance(); }

    void openRoot()
    {
        ViewController *root = navigator().openURL(u"tt://header"_s);
        ASSERT_NE(root, nullptr);
        ASSERT_TRUE(waitUntil([&] { return root->isViewVisible(); }));
    }

    // Opens a URL over the root and waits until the screen of class T is on show.
    template <typename T> T *open(const QString &url)
    {
        // The root is opened just when the navigation is empty. Otherwise the new screen goes over
        // whatever is on top, so calls can be stacked.
        if (!navigator().topViewController())
            openRoot();
        // The cast gives null both when the URL opened nothing and when it opened a screen of
        // another class. The checks are EXPECT and not ASSERT because a fatal assertion cannot be
        // used in a function that returns a value.
        auto *screen = qobject_cast<T *>(navigator().openURL(url));
        EXPECT_NE(screen, nullptr) << url.toStdString();
        if (!screen)
            return nullptr;
        EXPECT_TRUE(waitUntil([&] { return screen->isViewVisible(); })) << url.toStdString();
        return screen;
    }

    // Opens a sub-screen's URL from the settings menu, which maps it while it lives.
    template <typename T> T *openFromMenu(const QString &url)
    {
        // Looks at the top screen alone: with a sub-screen in front, the menu's URL is opened
        // again before the wanted one.
        if (!qobject_cast<SettingsController *>(navigator().topViewController()))
            open<SettingsController>(SettingsController::kURL);
        return open<T>(url);
    }

    // The usage events of the settings menu's rows and switches.
    QStringList menuEvents() const
    {
        QStringList events;
        for (const QString &event : usage->events()) {
            // The trailing space is part of the test: "Settings Clicked=Photos" passes, while an
            // event whose text starts in another way is left out.
            if (event.startsWith(u"Settings "_s))
                events << event;
        }
        return events;
    }

    template <typename T> static T *top()
    {
        return qobject_cast<T *>(Navigator::sharedInstance().topViewController());
    }

    // The Back button of the bar, as a person uses it; waits until `screen` has gone.
    static bool goBack(QPointer<ViewController> screen)
    {
        // Callers hand over a QPointer, which turns null when the screen is deleted, so success
        // means deleted and not merely hidden. Deferred deletes are sent explicitly because
        // processing events by hand does not reliably deliver them, and the wait could then run
        // out with the screen still alive.
        Navigator::sharedInstance().goBack();
        return waitUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return screen.isNull();
        });
    }

    static SettingsController *menu() { return top<SettingsController>(); }

    // The texts of a table's rows as a person reads them ("Caption: value", "Text [subtitle]",
    // "Caption (on)").
    static QStringList rowTexts(TableViewController *screen);

    static int settingsUploadsQueued()
    {
        int count = 0;
        // The comparison adds 1 for an operation that is a SettingsUpdater and 0 for another kind.
        // Cancelled uploads count until they have left the queue, so a test that cancels has to
        // wait for zero.
        for (const auto &operation : NetworkOperation::queue().operations())
            count += dynamic_cast<SettingsUpdater *>(operation.get()) != nullptr;
        return count;
    }

    static void tapRowWithText(TableViewController *screen, const QString &text);

    // Flips the switch of the row with this caption with a tap on the switch.
    static void toggleSwitch(TableViewController *screen, const QString &caption);

    static AlertView *frontAlert() { return AlertView::visibleAlert(); }

    static void pressAlertButton(const QString &title)
    {
        AlertView *alert = AlertView::visibleAlert();
        ASSERT_NE(alert, nullptr);
        for (int i = 0; i < alert->numberOfButtons(); ++i) {
            if (alert->buttonTitleAtIndex(i) == title) {
                QPushButton *button = alert->button(i);
                ASSERT_NE(button, nullptr);
                touch::tapWidget(button);
                QCoreApplication::processEvents();
                // Returns at once, since the tap may close the alert the loop is reading and the
                // end of the loop counts as a failure.
                return;
            }
        }
        FAIL() << "no button " << title.toStdString();
    }

    static void shoot(const QString &name)
    {
        // Pending layout and paint work is handled first, so that the picture shows the screen as
        // it has settled.
        QCoreApplication::processEvents();
        EXPECT_TRUE(saveScreenshot(Application::sharedInstance().window().grab().toImage(), name));
    }

    static QString pathOf(const QString &methodName)
    {
        // With the method name "Example" this gives "/RestWeb/Example.aspx".
        return u"/%1/%2.aspx"_s.arg(kApplicationPath, methodName);
    }

    void reply(const QString &methodName, const QByteArray &body, int delayMs = 0)
    {
        FakeService::Reply answer;
        answer.body = body;
        answer.delayMs = delayMs;
        service.setReply(pathOf(methodName), answer);
    }

    std::shared_ptr<UsageEventRecorder> usage;
    // Declared before the service, so it is destroyed after the service that was started with its
    // identity.
    TrustedAuthority authority;
    FakeService service;
};

#include "platform/ui/tables/TableCaptionItem.h"
#include "platform/ui/tables/TableControlItem.h"
#include "platform/ui/tables/TableLinkItem.h"
#include "platform/ui/tables/TableLongTextItem.h"

// Reads the items from the data source and not the cells, so rows scrolled out of sight are listed
// too. A row adds exactly one text, "?" if its kind is unknown, which keeps positions in the list
// equal to positions in the table. A null screen, or one without a source or table, gives an empty
// list.
inline QStringList SettingsMenuFixture::rowTexts(TableViewController *screen)
{
    QStringList texts;
    auto source = screen ? screen->dataSource() : nullptr;
    TableView *table = screen ? screen->tableView() : nullptr;
    if (!source || !table)
        return texts;
    for (int section = 0; section < source->numberOfSectionsInTableView(table); ++section) {
        for (int row = 0; row < source->numberOfRowsInSection(table, section); ++row) {
            const TableItemPtr item = source->objectForRowAtIndexPath(table, {section, row});
            // The more specific kinds are tried before TableTextItem, so that an item which is
            // also a text item still shows its caption or subtitle. A control without a switch
            // gives its caption with nothing after it.
            if (const auto *caption = dynamic_cast<const TableCaptionItem *>(item.get()))
                texts << caption->caption() + u": "_s + caption->text();
            else if (const auto *subtitle = dynamic_cast<const AppTableSubtitleItem *>(item.get()))
                texts << subtitle->text() + u" ["_s + subtitle->subtitle() + u"]"_s;
            else if (const auto *control = dynamic_cast<const TableControlItem *>(item.get()))
                texts << control->caption() +
                             (control->switchControl()
                                  ? (control->switchControl()->isOn() ? u" (on)"_s : u" (off)"_s)
                                  : QString());
            else if (const auto *text = dynamic_cast<const TableTextItem *>(item.get()))
                texts << text->text();
            else
                texts << u"?"_s;
        }
    }
    return texts;
}

// Takes the first row whose text equals the given one or continues it with a space or a colon.
// "Signature" thus finds "Signature [Mine]", and "Kolvo Number" finds "Kolvo Number: N/A". Since
// the first match wins, a bare "Show" would hit "Show Preview (on)" and never reach "Show Pictures
// (off)".
inline void SettingsMenuFixture::tapRowWithText(TableViewController *screen, const QString &text)
{
    ASSERT_NE(screen, nullptr);
    const QStringList texts = rowTexts(screen);
    TableView *table = screen->tableView();
    int index = 0;
    for (int section = 0; section < table->numberOfSections(); ++section) {
        // The index runs on across sections, as the list from rowTexts does. The size check below
        // covers a table that has more rows than the source listed.
        for (int row = 0; row < table->numberOfRowsInSection(section); ++row, ++index) {
            if (index < texts.size() &&
                (texts.at(index) == text || texts.at(index).startsWith(text + u' ') ||
                 texts.at(index).startsWith(text + u':'))) {
                // Scrolls without animation and lets events run, so that the row has its final
                // place before the tap is aimed at it.
                table->scrollToRowAtIndexPath({section, row}, TableView::ScrollPosition::Middle,
                                              false);
                QCoreApplication::processEvents();
                touch::tapRow(table, {section, row});
                QCoreApplication::processEvents();
                return;
            }
        }
    }
    FAIL() << "no row " << text.toStdString() << " in " << texts.join(u" | "_s).toStdString();
}

inline void SettingsMenuFixture::toggleSwitch(TableViewController *screen, const QString &caption)
{
    ASSERT_NE(screen, nullptr);
    // Takes the bare caption, without the "(on)" or "(off)" that rowTexts adds, so a call works
    // whatever state the switch is in.
    Switch *control = touch::switchOfRow(screen, caption);
    ASSERT_NE(control, nullptr) << "no switch " << caption.toStdString();
    ASSERT_TRUE(control->isVisible()) << caption.toStdString();
    touch::tapWidget(control);
    QCoreApplication::processEvents();
}

// Lets the event loop run for `ms` milliseconds.
inline void UserInputWait(int ms)
{
    // Events keep running during the wait, so timers and animations go on, which a plain sleep
    // would hold up. The time is checked between rounds, so the wait can last slightly longer than
    // asked.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}
