/*
 * Drives the chat-service settings screens as a user would, after a real launch of a paired device
 * against the local service. A test body calls launch() first, because the helpers work on
 * whatever screen the Navigator has on top. They then chain: the launcher opens the settings list,
 * a tapped row opens the next screen, and the login form or a dialog follows from there. The
 * waiting helpers can return null or a screen that never became visible, so a caller checks the
 * pointer before using it. Rows are found by their text, which ties the helpers to the wording on
 * screen.
 */
#pragma once

#include "Classes/compose/chatservices/AddChatServiceSettingsController.h"
#include "Classes/compose/chatservices/ChatServiceDataSource.h"
#include "Classes/compose/chatservices/ChatServicesSettingsController.h"
#include "Classes/compose/chatservices/ConfigureChatServiceController.h"
#include "Classes/compose/chatservices/FacebookChatService.h"
#include "Classes/compose/chatservices/GetSupportedServicesModel.h"
#include "Classes/conversations/launcher/FeatureViewController.h"
#include "Classes/engine/ChatServiceManager.h"
#include "platform/services/SocialNetworkDialog.h"
#include "platform/services/SocialNetworkLoginDialog.h"
#include "platform/services/SocialNetworkPermissionDialog.h"
#include "platform/services/SocialNetworkSession.h"
#include "platform/ui/PlatformUi.h"
#include "platform/ui/app/AlertView.h"
#include "platform/ui/controls/LauncherButton.h"
#include "platform/ui/tables/TableActivityItem.h"
#include "platform/ui/tables/TableTextFieldItem.h"
#include "tests/app/LocalLaunchFixture.h"
#include "tests/support/Screenshots.h"
#include "tests/ui/InputTestSupport.h"
#include "tests/ui/TableTestSupport.h"

#include <QLineEdit>
#include <QPushButton>

// The real launch of a paired device against the local service, for the chat-service screens:
// the registry starts with the built-in service only, the social network's endpoint is the local
// service's, and the session proxy is the local service's too.
class ChatServicesFixture : public LocalLaunchFixture
{
protected:
    void SetUp() override
    {
        // The base runs first, because the lines below replace or add to the state it has built.
        LocalLaunchFixture::SetUp();
        // The engine fixture's sample service (3) is not one of this device's.
        chat.reset();
        ChatServiceManager::resetSharedInstanceForTesting();
        addMeAndFriend();
        Settings::sharedInstance().setAway(false);
    }

    // The two addresses are set after startLaunch and before launchUntilPaired, so the pairing
    // already runs with the local service's addresses. A fatal failure in here only returns from
    // launch(), so a test that must stop as well wraps the call in ASSERT_NO_FATAL_FAILURE.
    void launch()
    {
        ASSERT_NO_FATAL_FAILURE(startLaunch(u"chat-services-device"_s, kMe, kMyToken));
        Settings &settings = Settings::sharedInstance();
        settings.setSocialNetworkUrl(service.socialUrl());
        settings.setFacebookProxyUrl(service.baseUrl() + u"/RestWeb/facebookproxy.aspx"_s);
        ASSERT_NO_FATAL_FAILURE(launchUntilPaired(kMe));
    }

    static void shoot(const QString &name)
    {
        // Pending layout and paint events run before the grab, so the picture shows the current
        // state.
        QCoreApplication::processEvents();
        EXPECT_TRUE(saveScreenshot(Application::sharedInstance().window().grab().toImage(), name));
    }

    // Null means either that no screen is on top or that the top one is of another class, so the
    // result also serves as a type check.
    template <typename T> static T *topScreen()
    {
        return qobject_cast<T *>(Navigator::sharedInstance().topViewController());
    }

    // After a timeout the pointer holds what the last poll found: null when another screen was on
    // top, or a T that was there but not visible. The failure message names the class that was
    // awaited.
    template <typename T> T *waitForTopScreen()
    {
        T *screen = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            return (screen = topScreen<T>()) != nullptr && screen->isViewVisible();
        })) << T::staticMetaObject.className();
        return screen;
    }

    // The launcher, then its Chat Services icon, as a person does.
    ChatServicesSettingsController *openChatServicesFromLauncher()
    {
        auto *launcher = qobject_cast<FeatureViewController *>(
            Navigator::sharedInstance().openURL(u"tt://features"_s));
        // ASSERT macros need a function returning void, so here a failure is recorded with EXPECT
        // and null is returned by hand.
        EXPECT_NE(launcher, nullptr);
        if (!launcher)
            return nullptr;
        EXPECT_TRUE(waitUntil([&] { return launcher->isViewVisible(); }));
        AppLauncherView *view = launcher->launcherView();
        // The icon is looked up by its URL, so the test does not depend on its page or position.
        LauncherButton *button =
            view->buttonForItem(view->itemWithURL(ChatServicesSettingsController::kURL));
        EXPECT_NE(button, nullptr);
        if (!button)
            return nullptr;
        button->click();
        return waitForTopScreen<ChatServicesSettingsController>();
    }

    // The texts of a table's rows, section by section, as "title: row, row".
    static QStringList rowTexts(TableViewController *screen)
    {
        QStringList sections;
        // A screen whose data source is not sectioned gives an empty list instead of a failure.
        const auto source = std::dynamic_pointer_cast<SectionedDataSource>(screen->dataSource());
        if (!source)
            return sections;
        const QStringList titles = source->sections();
        const auto items = source->items();
        // A section without a title still gets the colon, since value(s) yields an empty string
        // past the end: an untitled section with the row "Add Service" reads ": Add Service".
        for (int s = 0; s < items.size(); ++s) {
            QStringList rows;
            for (const TableItemPtr &item : items[s]) {
                // Items of other kinds add nothing, so a section can list fewer texts than it has
                // rows.
                if (const auto text = std::dynamic_pointer_cast<TableTextItem>(item))
                    rows << text->text();
                else if (const auto activity = std::dynamic_pointer_cast<TableActivityItem>(item))
                    rows << activity->text();
                else if (std::dynamic_pointer_cast<TableTextFieldItem>(item))
                    rows << u"[field]"_s;
            }
            sections << titles.value(s) + u": "_s + rows.join(u", "_s);
        }
        return sections;
    }

    // Taps the first row whose text is `text`; answers whether there was one.
    static bool tapRowWithText(TableViewController *screen, const QString &text)
    {
        const auto source = std::dynamic_pointer_cast<SectionedDataSource>(screen->dataSource());
        if (!source)
            return false;
        const auto items = source->items();
        // The match is exact and case-sensitive and looks at text items only; with duplicates, the
        // one in the lowest section and row is tapped.
        for (int s = 0; s < items.size(); ++s)
            for (int r = 0; r < items[s].size(); ++r)
                if (const auto item = std::dynamic_pointer_cast<TableTextItem>(items[s][r]);
                    item && item->text() == text) {
                    // The row is scrolled into view without animation and the events are run, so
                    // that it is laid out in its final place when the tap is aimed at it. The
                    // search ends with the tap, which may change the screen or its rows.
                    screen->tableView()->scrollToRowAtIndexPath(
                        IndexPath{s, r}, TableView::ScrollPosition::Middle, false);
                    QCoreApplication::processEvents();
                    touch::tapRow(screen->tableView(), IndexPath{s, r});
                    return true;
                }
        return false;
    }

    // Add Service from the list, waiting until the server's services are listed.
    AddChatServiceSettingsController *openAddService(ChatServicesSettingsController *list)
    {
        EXPECT_TRUE(tapRowWithText(list, u"Add Service"_s));
        auto *add = waitForTopScreen<AddChatServiceSettingsController>();
        // The wait has a longer limit because the list comes from the service; it is skipped when
        // the screen did not open.
        if (add)
            EXPECT_TRUE(waitUntil([&] { return add->supportedServices()->isLoaded(); }, 15000));
        QCoreApplication::processEvents();
        return add;
    }

    // Types the credentials into the form and taps Login.
    void logIn(ConfigureChatServiceController *form, const QString &user, const QString &password)
    {
        TextField *userField = form->usernameItem()->textField();
        TextField *passwordField = form->passwordItem()->textField();
        userField->setFocus();
        // Selecting everything and pressing Backspace clears text the form was filled with
        // beforehand; otherwise the typed name would be added to it.
        userField->selectAll();
        input::key(userField, Qt::Key_Backspace);
        input::type(userField, user);
        input::key(userField, Qt::Key_Return);
        // Return moved the keyboard to the password.
        EXPECT_TRUE(form->passwordItem()->isFirstResponder());
        // The password field is not given the focus here: Return in the user field has to have
        // done that.
        passwordField->selectAll();
        input::key(passwordField, Qt::Key_Backspace);
        input::type(passwordField, password);
        EXPECT_TRUE(tapRowWithText(form, u"Login"_s));
    }

    static SocialNetworkDialog *openSocialDialog()
    {
        const auto dialogs = SocialNetworkDialog::openDialogs();
        return dialogs.isEmpty() ? nullptr : dialogs.last();
    }

    // Only the last open dialog is looked at, so a T lying before another dialog in the list is
    // not found.
    template <typename T> T *waitForSocialDialog()
    {
        T *dialog = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            return (dialog = qobject_cast<T *>(openSocialDialog())) != nullptr &&
                   dialog->isVisible();
        }));
        return dialog;
    }

    // A timeout records no failure here, unlike in the other waits; the caller gets null and has
    // to check it.
    static AlertView *waitForAlert()
    {
        AlertView *alert = nullptr;
        waitUntil([&] { return (alert = AlertView::visibleAlert()) != nullptr; });
        return alert;
    }

    std::shared_ptr<ChatService> registered(int serviceId) const
    {
        return ChatServiceManager::sharedInstance().chatServiceByServiceId(serviceId);
    }

    // A dialog left open would still be in openDialogs() and could be the one waitForSocialDialog
    // finds in a later test.
    void resetSharedState() override
    {
        for (SocialNetworkDialog *dialog : SocialNetworkDialog::openDialogs())
            delete dialog;
    }
};
