/*
 * Checks the password rule by itself, then the whole change from the settings menu to the reply of
 * a fake service. The screen tests open the screen by tapping its menu row, type both passwords
 * and send them with the button or Return. They then look at the alert, the state of the controls
 * and the requests that the service received. The service and the screen stack are shared by the
 * passes of a loop, so each pass resets the service and ends back at the menu.
 */
#include "SettingsMenuFixture.h"

#include "platform/ui/controls/ActivityLabel.h"
#include "platform/ui/styles/StyledButton.h"
#include "platform/ui/tables/TableTextFieldItem.h"
#include "tests/support/BarButtonPress.h"

#include <gtest/gtest.h>

// The password change, typed and sent as a person does, against a fake service over HTTPS.
class ChangePasswordTest : public SettingsMenuFixture
{
protected:
    // Goes through the menu and not straight to the screen, so there is a previous screen for the
    // back button and for the return after a successful change.
    ChangePasswordController *openScreen()
    {
        auto *settingsMenu = open<SettingsController>(SettingsController::kURL);
        EXPECT_NE(settingsMenu, nullptr);
        tapRowWithText(settingsMenu, u"Change Password"_s);
        auto *screen = top<ChangePasswordController>();
        EXPECT_NE(screen, nullptr);
        // EXPECT does not stop the helper, so the pointer is tested again inside the wait. Callers
        // still have to assert the returned screen.
        EXPECT_TRUE(waitUntil([&] { return screen && screen->isViewVisible(); }));
        return screen;
    }

    static void typePasswords(ChangePasswordController *screen, const QString &first,
                              const QString &second)
    {
        TextField *one = screen->password1()->textField();
        TextField *two = screen->password2()->textField();
        touch::tapWidget(one);
        input::type(one, first);
        touch::tapWidget(two);
        input::type(two, second);
    }

    // A failed ASSERT leaves only this helper and not the calling test, which runs on with the
    // failure recorded.
    static void tapSave(ChangePasswordController *screen)
    {
        ASSERT_TRUE(screen->saveButton()->isVisible());
        touch::tapWidget(screen->saveButton());
        QCoreApplication::processEvents();
    }

    // Counts what reached the service, so a password refused on the screen leaves it at 0.
    int sentRequests() const
    {
        return int(service.requestsForPath(pathOf(u"change_password"_s)).size());
    }

    static bool backButtonShown(ChangePasswordController *screen)
    {
        return !screen->navigationItem()->hidesBackButton();
    }

    // All of this must hold together once a reply is in: fields empty and enabled, button enabled,
    // activity label hidden and back button shown.
    static bool readyForAnotherTry(ChangePasswordController *screen)
    {
        return screen->password1()->isEnabled() && screen->password2()->isEnabled() &&
               screen->saveButton()->isEnabled() && screen->password1()->text().isEmpty() &&
               screen->password2()->text().isEmpty() && !screen->activityLabel()->isVisible() &&
               backButtonShown(screen);
    }
};

TEST(PasswordRule, EightToFifteenLettersAndDigitsOfBothKinds)
{
    struct Case
    {
        QString first;
        QString second;
        QString error;
    };
    // The rule text is taken from the class, so a change of its wording does not break the cases
    // below.
    const QString rule = ChangePasswordController::ruleMessage();
    // A missing password is reported before a mismatch, since an empty field beside a filled one
    // would count as both. At the edges, "abc1234" has 7 characters and fails, "abcdefg1234567X"
    // has 15 and passes, and 16 fail. The accented letter fails although the length is 8, so only
    // plain letters count.
    const Case cases[] = {
        {QString(), u"abcd1234"_s, u"Both password fields are required"_s},
        {u"abcd1234"_s, QString(), u"Both password fields are required"_s},
        {u"abcd1234"_s, u"abcd1235"_s, u"Passwords must match"_s},
        {u"abcdefgh"_s, u"abcdefgh"_s, rule},
        {u"12345678"_s, u"12345678"_s, rule},
        {u"abc 1234"_s, u"abc 1234"_s, rule},
        {u"abc1234"_s, u"abc1234"_s, rule},
        {u"abcdefgh12345678"_s, u"abcdefgh12345678"_s, rule},
        {u"abcd123\u00e9"_s, u"abcd123\u00e9"_s, rule},
        {u"abcd1234"_s, u"abcd1234"_s, QString()},
        {u"ABCDEFG1"_s, u"ABCDEFG1"_s, QString()},
        {u"abcdefg1234567X"_s, u"abcdefg1234567X"_s, QString()},
    };
    for (const Case &test : cases)
        EXPECT_EQ(ChangePasswordController::validationErrorFor(test.first, test.second), test.error)
            << test.first.toStdString() << " / " << test.second.toStdString();
}

TEST_F(ChangePasswordTest, AnInvalidPasswordIsRefusedHereWithoutARequest)
{
    auto *screen = openScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->title(), u"Change Password"_s);
    // The first field has the focus on opening, so the user can type without tapping it.
    EXPECT_TRUE(screen->password1()->textField()->hasFocus());
    // The screen records its own appearance, by its title.
    EXPECT_TRUE(usage->events().contains(u"Change Password"_s))
        << usage->events().join(u", "_s).toStdString();
    shoot(u"ChangePassword"_s);
    typePasswords(screen, u"abcdefgh"_s, u"abcdefgh"_s);
    tapSave(screen);
    ASSERT_NE(frontAlert(), nullptr);
    EXPECT_EQ(frontAlert()->title(), u"Oops"_s);
    EXPECT_EQ(frontAlert()->message(), ChangePasswordController::ruleMessage());
    // Gives the alert time to come to rest before the picture is taken.
    UserInputWait(400);
    shoot(u"ChangePasswordRuleAlert"_s);
    pressAlertButton(u"OK"_s);
    // The rule is checked before anything is sent, so the service must have heard nothing.
    EXPECT_EQ(sentRequests(), 0);
}

TEST_F(ChangePasswordTest, EveryReplyEndsInOneAlertAndEmptyFields)
{
    struct Case
    {
        const char *name;
        QByteArray body;
        int status;
        QString title;
        QString message;
        bool backToMenu;
    };
    // The status is compared without regard to capitals. A reply with another status says that the
    // new password could not be saved; a reply with no status, an API error or a 500 gives the
    // more general message.
    const Case cases[] = {
        {"success", "<response><status>success</status></response>", 200, u"Password Changed"_s,
         u"Your new password has been saved."_s, true},
        {"capitals", "<response><status>SUCCESS</status></response>", 200, u"Password Changed"_s,
         u"Your new password has been saved."_s, true},
        {"refused", "<response><status>failed</status></response>", 200, u"Oops"_s,
         u"Your new password could not be saved."_s, false},
        {"no status", "<response><other>1</other></response>", 200, u"Oops"_s,
         u"Your password could not be saved."_s, false},
        {"api error", "<response><error><id>inactive</id><message>No</message></error></response>",
         200, u"Oops"_s, u"Your password could not be saved."_s, false},
        {"server failure", "", 500, u"Oops"_s, u"Your password could not be saved."_s, false},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        // Forgets the requests of the pass before, so the count of exactly one below belongs to
        // this pass.
        service.reset();
        FakeService::Reply answer;
        answer.body = test.body;
        answer.status = test.status;
        service.setReply(pathOf(u"change_password"_s), answer);
        // A QPointer becomes null when the screen is destroyed, which the success cases wait for
        // at the end.
        QPointer<ChangePasswordController> screen = openScreen();
        ASSERT_TRUE(screen);
        typePasswords(screen, u"abcd1234"_s, u"abcd1234"_s);
        // Return in the second field sends the form just as the save button does.
        input::key(screen->password2()->textField(), Qt::Key_Return);
        ASSERT_TRUE(waitUntil([] { return AlertView::visibleAlert() != nullptr; }));
        ASSERT_EQ(AlertView::visibleAlerts().size(), 1);
        EXPECT_EQ(frontAlert()->title(), test.title);
        EXPECT_EQ(frontAlert()->message(), test.message);
        // Checked while the alert is still up: the form is reset when the reply arrives, not when
        // OK is pressed.
        EXPECT_TRUE(readyForAnotherTry(screen));
        const auto requests = service.requestsForPath(pathOf(u"change_password"_s));
        ASSERT_EQ(requests.size(), 1);
        EXPECT_EQ(requests.first().fields.value(u"password"_s), u"abcd1234"_s);
        if (test.backToMenu) {
            UserInputWait(400);
            shoot(u"ChangePasswordSaved"_s);
        }
        pressAlertButton(u"OK"_s);
        QCoreApplication::processEvents();
        // A second alert never follows.
        UserInputWait(200);
        EXPECT_EQ(AlertView::visibleAlert(), nullptr);
        if (test.backToMenu) {
            ASSERT_TRUE(waitUntil([] { return menu() && menu()->isViewVisible(); }));
            // After a success, OK leads back to the menu and the screen is destroyed. Its deletion
            // may be deferred, so those events are delivered on each turn of the wait.
            ASSERT_TRUE(waitUntil([&] {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                return screen.isNull();
            }));
        } else {
            EXPECT_EQ(top<ChangePasswordController>(), screen.data());
            // After a failure the screen stays open, so the test leaves it here to let the next
            // pass start from the menu.
            ASSERT_TRUE(goBack(screen.data()));
        }
    }
}

TEST_F(ChangePasswordTest, TheScreenWaitsDisabledAndAClosedScreenHearsNothing)
{
    // The reply is held back for 3000 ms, which leaves time to look at the waiting screen and to
    // remove it before the answer comes.
    reply(u"change_password"_s, "<response><status>success</status></response>", 3000);
    QPointer<ChangePasswordController> screen = openScreen();
    ASSERT_TRUE(screen);
    typePasswords(screen, u"abcd1234"_s, u"abcd1234"_s);
    // The back button is found first, so its absence while sending is a real change and not a
    // wrong title.
    EXPECT_TRUE(barButtonTitled(*screen->navigationController()->navigationBar(), u"Settings"_s));
    tapSave(screen);
    ASSERT_TRUE(screen->isSending());
    EXPECT_FALSE(screen->password1()->isEnabled());
    EXPECT_FALSE(screen->password2()->isEnabled());
    EXPECT_FALSE(screen->saveButton()->isEnabled());
    EXPECT_TRUE(screen->activityLabel()->isVisible());
    EXPECT_FALSE(backButtonShown(screen));
    EXPECT_FALSE(barButtonTitled(*screen->navigationController()->navigationBar(), u"Settings"_s));
    shoot(u"ChangePasswordSending"_s);
    // A second save while waiting sends nothing more.
    tapSave(screen);
    // Waits for the request to arrive; the second tap must not have raised the count to two.
    ASSERT_TRUE(waitUntil([&] { return sentRequests() == 1; }));
    EXPECT_TRUE(screen->isSending());
    // Going back is refused while the request runs.
    EXPECT_FALSE(navigator().goBack());
    EXPECT_EQ(top<ChangePasswordController>(), screen.data());
    // The screen goes before the reply comes (the program takes it away): nothing is shown
    // afterwards.
    screen->navigationController()->popViewControllerAnimated(false);
    // The screen has to be really gone before the reply is due, or the silence checked below would
    // prove nothing.
    ASSERT_TRUE(waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return screen.isNull();
    }));
    // Longer than the 3000 ms delay, so the reply is past due when the test looks for an alert.
    UserInputWait(3500);
    EXPECT_EQ(AlertView::visibleAlert(), nullptr);
    EXPECT_EQ(sentRequests(), 1);
}
