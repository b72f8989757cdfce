// What the editors upload reaches the local service over HTTPS; an upload that fails loses
// nothing the person saved, and the next one carries it.
#include "ProfileFixture.h"

#include "Classes/shell/network/ApiRequest.h"
#include "Classes/shell/store/Database.h"
#include "tests/support/TrustedAuthority.h"
#include "tools/localservice/LocalService.h"

// Runs the editors against a LocalService that holds one account and keeps the profile it was
// sent, which stored() reads back by field name. A test types and saves, counts what was queued,
// and then releases it with runUploads, which suspends the queue again so that the next edit's
// upload waits to be counted too.
class ProfileUploadTest : public ProfileFixture
{
protected:
    void SetUp() override
    {
        ProfileFixture::SetUp();
        ASSERT_EQ(Database::sharedInstance().createIfNecessaryWithForce(true), 0);
        service.addAccount({kNumber, kToken, {}});
        Settings &settings = Settings::sharedInstance();
        settings.setDefaultApplicationPath(u"RestWeb"_s);
        settings.setTeravoxPhoneNumber(kNumber);
        settings.setTeravoxAuthToken(kToken);
        settings.setEncodedPushNotificationToken(u"push-token"_s);
        ApiRequest::setDefaultParameter(Settings::kTeravoxPhoneNumberKey, kNumber);
        ApiRequest::setDefaultParameter(Settings::kPushNotificationTokenKey, u"push-token"_s);
    }

    void TearDown() override
    {
        // Cancelling comes before resuming, so that the queue drains without sending what was
        // still waiting. The service is stopped after that wait.
        NetworkOperation::queue().cancelAllOperations();
        NetworkOperation::queue().setSuspended(false);
        waitUntil([] { return NetworkOperation::queue().operationCount() == 0; });
        service.stop();
        ProfileFixture::TearDown();
    }

    void startService()
    {
        ASSERT_TRUE(service.start(authority.serverIdentity()));
        // The port is known once the service has started, so the server setting has to follow the
        // start.
        Settings::sharedInstance().setDefaultServer(u"127.0.0.1:%1"_s.arg(service.port()));
    }

    // Lets the queued uploads run to their end.
    static void runUploads()
    {
        NetworkOperation::queue().setSuspended(false);
        ASSERT_TRUE(
            waitUntil([] { return NetworkOperation::queue().operationCount() == 0; }, 20000));
        settle(50);
        NetworkOperation::queue().setSuspended(true);
    }

    QString stored(const QString &name) const { return service.storedProfile(kNumber).value(name); }

    const QString kNumber = u"+15550001111"_s;
    const QString kToken = u"profile-token"_s;
    TrustedAuthority authority;
    LocalService service;
};

TEST_F(ProfileUploadTest, ANameWithAQuoteAndABackslashReachesTheServiceAsTyped)
{
    startService();
    auto *editor = openEditor<ChangeNameController>(u"tt://changeName"_s);
    ASSERT_NE(editor, nullptr);
    editor->firstNameItem()->textField()->selectAll();
    pressKey(Qt::Key_Backspace);
    // The literal stands for seven characters, O'Neil and a single backslash at the very end. The
    // same literal is expected back from the service, so any escaping on the way has to be undone
    // there.
    typeKeys(u"O'Neil\\"_s);
    pressKey(Qt::Key_Return);
    typeKeys(u"Lee"_s);
    click(editor->saveButton());
    ASSERT_EQ(queuedUploads(), 1);
    runUploads();
    EXPECT_EQ(stored(u"first_name"_s), u"O'Neil\\"_s);
    EXPECT_EQ(stored(u"last_name"_s), u"Lee"_s);
}

TEST_F(ProfileUploadTest, AFailedUploadLosesNothingAndTheNextOneCarriesIt)
{
    Settings &settings = Settings::sharedInstance();
    settings.setEmail(u"old@example.com"_s);
    // Nothing listens: the upload fails.
    settings.setDefaultServer(u"127.0.0.1:9"_s);
    auto *editor = openEditor<ChangeEmailController>(u"tt://changeEmail"_s);
    ASSERT_NE(editor, nullptr);
    editor->emailItem()->textField()->selectAll();
    pressKey(Qt::Key_Backspace);
    typeKeys(u"new@example.com"_s);
    pressKey(Qt::Key_Return);
    // Both fields get the same address. Return in this second one saves, with no click on a
    // button, and so queues the upload counted below.
    editor->confirmationItem()->textField()->selectAll();
    pressKey(Qt::Key_Backspace);
    typeKeys(u"new@example.com"_s);
    pressKey(Qt::Key_Return);
    ASSERT_EQ(queuedUploads(), 1);
    runUploads();
    for (DialogView *dialog : DialogView::visibleDialogs())
        dialog->dismissWithClickedButtonIndex(0, false);
    // The new address waits as pending beside the confirmed one, which a failed upload must leave
    // as it was.
    EXPECT_EQ(settings.pendingEmail(), u"new@example.com"_s);
    EXPECT_EQ(settings.email(), u"old@example.com"_s);

    // The next edit's upload, with the service up, carries the pending address too.
    startService();
    // After the reset the editors are registered and their URL patterns mapped again, before
    // openEditor needs them.
    resetScreens();
    registerEditors();
    mapPatterns();
    // Set directly and not typed, yet expected at the service below: the upload carries more than
    // the field just edited.
    settings.setCountry(u"US"_s);
    auto *location = openEditor<ChangeZipcodeController>(u"tt://changeZipcode"_s);
    ASSERT_NE(location, nullptr);
    pressKey(Qt::Key_Return);
    typeKeys(u"90210"_s);
    pressKey(Qt::Key_Return);
    // One upload and not two: the failed one is not queued again, and its address travels inside
    // this new one.
    ASSERT_EQ(queuedUploads(), 1);
    runUploads();
    EXPECT_EQ(stored(u"zip_code"_s), u"90210"_s);
    EXPECT_EQ(stored(u"country"_s), u"US"_s);
    EXPECT_EQ(stored(u"email_address"_s), u"new@example.com"_s);
    // The service's echo confirmed it.
    EXPECT_EQ(settings.email(), u"new@example.com"_s);
    EXPECT_TRUE(settings.pendingEmail().isEmpty());
}
