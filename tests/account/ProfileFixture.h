#pragma once

#include "UsageEventRecorder.h"

#include "tests/shell/ShellFixture.h"
#include "tests/support/ScreenReset.h"
#include "tests/support/Screenshots.h"

#include "Classes/account/profile/ChangeDateOfBirthController.h"
#include "Classes/account/profile/ChangeEmailController.h"
#include "Classes/account/profile/ChangeGenderController.h"
#include "Classes/account/profile/ChangeNameController.h"
#include "Classes/account/profile/ChangeZipcodeController.h"
#include "Classes/account/signup/SignUpProfile.h"
#include "Classes/account/signup/SignUpSettingsController.h"
#include "Classes/shell/analytics/InAppTrackingController.h"
#include "Classes/shell/network/NetworkOperation.h"
#include "Classes/shell/styles/GlobalStyleSheet.h"
#include "Classes/shell/sync/SettingsUpdater.h"
#include "platform/foundation/Device.h"
#include "platform/services/AnalyticsClient.h"
#include "platform/ui/PlatformUi.h"
#include "platform/ui/controls/DatePicker.h"
#include "platform/ui/controls/PickerView.h"
#include "platform/ui/controls/PickerWheel.h"
#include "platform/ui/navigation/ScreenRegistration.h"
#include "platform/ui/styles/StyledButton.h"

#include <QElapsedTimer>
#include <QLocale>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QtTest/QTest>

#include <mutex>

// The table that opens the editors in the application: a plain grouped table at the root of the
// window, mapping the editors' patterns by class name as the sign-up and profile tables do.
class ProfileTableStandIn : public TableViewController
{
public:
    ProfileTableStandIn() : TableViewController(TableView::Style::Grouped)
    {
        setTitle(QStringLiteral("Sign Up"));
    }
};

// The editors registered by class as the launch registers them, the patterns mapped by a table
// at the root of the shown window, the network queue held (queued uploads wait to be counted),
// and usage events recorded. Texts come from the application's own bundle.
class ProfileFixture : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        m_savedLocale = QLocale();
        QLocale::setDefault(QLocale(u"en_US"_s));
        markLaunchedBefore();
        Animation::setDurationsDisabled(true);
        resetScreens();
        Device::current().setFacts(Device::phoneFacts());
        Device::current().setOrientation(Device::Orientation::Portrait);
        // The application's style sheet, as the launch installs it.
        GlobalStyleSheet::install();
        NetworkOperation::resetQueueForTesting();
        NetworkOperation::queue().setSuspended(true);
        events = std::make_shared<UsageEventRecorder>(u"|"_s);
        InAppTrackingController::sharedInstance().setClientForTesting(events);
        Settings::sharedInstance().setEnableInAppTracking(true);
        registerEditors();
        mapPatterns();
    }

    void TearDown() override
    {
        NetworkOperation::queue().cancelAllOperations();
        NetworkOperation::queue().setSuspended(false);
        waitUntil([] { return NetworkOperation::queue().operationCount() == 0; });
        NetworkOperation::resetQueueForTesting();
        resetScreens();
        InAppTrackingController::resetSharedInstanceForTesting();
        StyleSheet::resetForTesting();
        Device::current().setFacts(Device::phoneFacts());
        Device::current().setOrientation(Device::Orientation::Portrait);
        QLocale::setDefault(m_savedLocale);
        ShellFixture::TearDown();
    }

    static void registerEditors()
    {
        registerScreenClass<ChangeNameController>(
            {}, [](const QString &, const QVariantMap &) { return new ChangeNameController(); });
        registerScreenClass<ChangeEmailController>(
            {}, [](const QString &, const QVariantMap &) { return new ChangeEmailController(); });
        registerScreenClass<ChangeDateOfBirthController>(
            {},
            [](const QString &, const QVariantMap &) { return new ChangeDateOfBirthController(); });
        registerScreenClass<ChangeGenderController>(
            {}, [](const QString &, const QVariantMap &) { return new ChangeGenderController(); });
        registerScreenClass<ChangeZipcodeController>(
            {}, [](const QString &, const QVariantMap &) { return new ChangeZipcodeController(); });
        ViewControllerRegistry::sharedInstance().registerClass(
            u"ProfileTableStandIn"_s, {},
            [](const QString &, const QVariantMap &) -> ViewController * {
                return new ProfileTableStandIn();
            });
    }

    // As a sign-up table maps them while it lives; the number-country step is a plain screen of
    // the test's.
    void mapPatterns()
    {
        URLMap &map = Navigator::sharedInstance().urlMap();
        map.fromSharedViewController(this, u"tt://signUpTable"_s, u"ProfileTableStandIn"_s);
        SignUpProfile::mapEditors(this, SignUpSettingsController::editorPatterns());
        map.fromSharedViewController(this, u"tt://changeNumberFromCountry"_s,
                                     u"ProfileTableStandIn"_s);
    }

    // The window shown and active, with the table at its root.
    ProfileTableStandIn *openTable()
    {
        ApplicationWindow &window = Application::sharedInstance().window();
        window.makeKeyAndVisible();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        auto *table = dynamic_cast<ProfileTableStandIn *>(
            Navigator::sharedInstance().openURL(u"tt://signUpTable"_s));
        EXPECT_NE(table, nullptr);
        EXPECT_TRUE(waitUntil([&] { return table && table->isViewVisible(); }));
        return table;
    }

    // Opens an editor from the table, as a row of it does.
    template <typename Editor> Editor *openEditor(const QString &url)
    {
        openTable();
        return showEditor<Editor>(url);
    }

    template <typename Editor> Editor *showEditor(const QString &url)
    {
        auto *editor = qobject_cast<Editor *>(Navigator::sharedInstance().openURL(url));
        EXPECT_NE(editor, nullptr) << url.toStdString();
        EXPECT_TRUE(waitUntil([&] { return editor && editor->isViewVisible(); }));
        settle();
        return editor;
    }

    // The screen the person sees.
    static ViewController *top() { return Navigator::sharedInstance().topViewController(); }
    template <typename Screen> static Screen *topAs() { return dynamic_cast<Screen *>(top()); }

    static void settle(int ms = 30)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static QWindow *windowHandle() { return Application::sharedInstance().window().windowHandle(); }

    // Keys typed on the desktop keyboard, to whatever holds the focus.
    static void typeKeys(const QString &text)
    {
        for (const QChar c : text)
            QTest::keyClick(windowHandle(), c.toLatin1());
        settle(10);
    }
    static void pressKey(Qt::Key key)
    {
        QTest::keyClick(windowHandle(), key);
        settle(10);
    }

    // A click through the window on what is shown at the middle of `widget` (or at `at` of it).
    static void click(QWidget *widget, QPoint at = QPoint(-1, -1))
    {
        ASSERT_NE(widget, nullptr);
        ASSERT_TRUE(widget->isVisible());
        QWidget *window = &Application::sharedInstance().window();
        const QPoint local = at.x() < 0 ? widget->rect().center() : at;
        const QPoint inWindow = widget->mapTo(window, local);
        QTest::mousePress(windowHandle(), Qt::LeftButton, Qt::NoModifier, inWindow);
        settle(10);
        QTest::mouseRelease(windowHandle(), Qt::LeftButton, Qt::NoModifier, inWindow);
        settle(20);
    }

    // The mouse wheel turned over `widget` by `notches` (positive: towards the top rows).
    static void scrollWheel(QWidget *widget, int notches)
    {
        const QPointF at(widget->rect().center());
        QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(widget, &event);
        settle(20);
    }

    // The alert in front, or nullptr.
    static AlertView *alert()
    {
        QCoreApplication::processEvents();
        return AlertView::visibleAlert();
    }

    static int queuedUploads() { return NetworkOperation::queue().operationCount(); }

    // The window's picture, saved for people to look at.
    static QImage saveWindow(const QString &name)
    {
        settle(50);
        const QImage image = Application::sharedInstance().window().grab().toImage();
        EXPECT_TRUE(saveScreenshot(image, name)) << name.toStdString();
        return image;
    }

    static void makeAccount()
    {
        Settings::sharedInstance().setTeravoxPhoneNumber(u"+15550001111"_s);
    }

    std::shared_ptr<UsageEventRecorder> events;

private:
    QLocale m_savedLocale;
};
