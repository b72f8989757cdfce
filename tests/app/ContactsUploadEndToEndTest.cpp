/*
 * Runs the contacts upload from the explanation screen to the document the local service keeps.
 * SetUp writes an account with a blacklist and fills the address book before the launch, and the
 * tests then reach the upload screen by the launcher icon, a URL, a push, an outside link or the
 * launch options. Pressing the screen's button starts the transfer and an alert reports how it
 * ended, so the tests wait for that alert before they look at the service. What was stored is read
 * back as XML and compared by name.
 */
#include "Classes/compose/contacts/ContactUploaderNewController.h"
#include "Classes/conversations/inbox/HeaderControllerExt.h"
#include "Classes/conversations/launcher/AppLauncherView.h"
#include "Classes/conversations/launcher/FeatureViewController.h"
#include "Classes/shell/settings/Settings.h"
#include "platform/services/AddressBook.h"
#include "platform/ui/controls/LauncherButton.h"
#include "tests/app/LocalLaunchFixture.h"
#include "tests/support/Screenshots.h"

#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace {

// The composite names of a contacts document's people, in order; an empty person gives "".
QStringList uploadedNames(const QByteArray &document, bool *wellFormed)
{
    QStringList names;
    QXmlStreamReader reader(document);
    // atEnd() is also true after a parse error, so a document that breaks off ends the loop with
    // the names read so far, and the error is reported through wellFormed.
    while (!reader.atEnd()) {
        reader.readNext();
        // Each person starts as an empty string that its composite_name replaces, so a person
        // without that element and one with an empty element both count as "". A composite_name
        // has to come after a person, since last() needs an entry to write to.
        if (reader.isStartElement() && reader.name() == u"person"_s)
            names << QString();
        else if (reader.isStartElement() && reader.name() == u"composite_name"_s)
            names.last() = reader.readElementText();
    }
    *wellFormed = !reader.hasError();
    return names;
}

} // namespace

// The real launch of a paired device whose account has a blacklist in the local service's
// accounts file, with 200 people in its address book.
class ContactsUploadEndToEndTest : public LocalLaunchFixture
{
protected:
    void SetUp() override
    {
        LocalLaunchFixture::SetUp();
        markLaunchedBefore();
        Animation::setDurationsDisabled(true);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        QFile accounts(folder.filePath(u"accounts.json"_s));
        ASSERT_TRUE(accounts.open(QIODevice::WriteOnly));
        // The blacklist goes by composite name. The second entry holds characters that are special
        // in XML, so the match has to work on the plain text of the name.
        accounts.write(R"({"accounts": [
            {"number": "+15550001111", "auth_token": "my-token",
             "blacklisted_contacts": ["Person 007", "Ann <O'Neil> & Co"]},
            {"number": "+15552223333", "auth_token": "friend-token"}]})");
        // Closing writes out the buffered JSON before the service opens the file by name. The
        // folder is removed when SetUp returns, so the file serves this one call only.
        accounts.close();
        ASSERT_TRUE(service.addAccountsFromFile(accounts.fileName()));

        // These are "Person 000" to "Person 197", padded to three digits; i = 7 gives "Person
        // 007", the blacklisted one, with the number +15551000007. The two people added below
        // bring the book to 200.
        for (int i = 0; i < 198; ++i) {
            AddressBookPerson person;
            person.firstName = u"Person"_s;
            person.lastName = u"%1"_s.arg(i, 3, 10, QChar(u'0'));
            person.phones.append({u"mobile"_s, u"+1555%1"_s.arg(1000000 + i)});
            ASSERT_GT(AddressBook::sharedInstance().addPerson(person), 0);
        }
        AddressBookPerson markup;
        markup.firstName = u"Ann"_s;
        markup.lastName = u"<O'Neil> & Co"_s;
        ASSERT_GT(AddressBook::sharedInstance().addPerson(markup), 0);
        // This person has neither a name nor a phone label, which covers the defaults: an empty
        // name, and the phone type "n/a" in the document.
        AddressBookPerson nameless;
        nameless.phones.append({{}, u"5550000"_s});
        ASSERT_GT(AddressBook::sharedInstance().addPerson(nameless), 0);
        ASSERT_NO_FATAL_FAILURE(startLaunch(u"contacts-test-device"_s, kMe, kMyToken));
    }

    static void shoot(const QString &name)
    {
        saveScreenshot(Application::sharedInstance().window().grab().toImage(), name);
    }
};

TEST_F(ContactsUploadEndToEndTest, LauncherUploadSendsEveryoneWithTheBlacklistedEmpty)
{
    ASSERT_NO_FATAL_FAILURE(launchUntilPaired(kMe));
    // Becoming active fetches the server's settings, the blacklist among them.
    delegate->applicationDidBecomeActive();
    Settings &settings = Settings::sharedInstance();
    // The setting joins the account's two names with a comma. Without this wait the upload could
    // start before the blacklist is known and send both names.
    ASSERT_TRUE(waitUntil(
        [&] {
            return settings.getInitializedSettingForKey(u"BlacklistedContacts"_s) ==
                   u"Person 007,Ann <O'Neil> & Co"_s;
        },
        15000));

    auto *inbox =
        qobject_cast<HeaderControllerExt *>(Navigator::sharedInstance().topViewController());
    ASSERT_NE(inbox, nullptr);
    ASSERT_TRUE(waitUntil([&] { return inbox->isViewVisible(); }));
    inbox->featuresButton()->trigger();
    FeatureViewController *launcher = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        launcher =
            qobject_cast<FeatureViewController *>(Navigator::sharedInstance().topViewController());
        return launcher && launcher->isViewVisible();
    }));
    AppLauncherView *icons = launcher->launcherView();
    LauncherButton *upload = icons->buttonForItem(icons->itemWithURL(u"tt://uploadContacts"_s));
    ASSERT_NE(upload, nullptr);
    tap(upload);

    ContactUploaderNewController *screen = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        screen = qobject_cast<ContactUploaderNewController *>(
            Navigator::sharedInstance().topViewController());
        return screen && screen->isViewVisible();
    }));
    shoot(u"ContactsUpload-end-to-end-explanation"_s);
    tap(screen->addContactsButton());
    // The limit is long because the alert comes only after the whole book has been sent and
    // answered.
    ASSERT_TRUE(waitUntil([] { return AlertView::visibleAlert() != nullptr; }, 30000));
    EXPECT_EQ(AlertView::visibleAlert()->title(), u"ADD CONTACTS"_s);
    EXPECT_EQ(AlertView::visibleAlert()->message(),
              u"Your contacts have been uploaded. Thank you!"_s);
    shoot(u"ContactsUpload-end-to-end-alert"_s);

    // The service holds the whole book: 200 people, the two blacklisted ones empty.
    ASSERT_EQ(service.contactsUploadCount(kMe), 1);
    bool wellFormed = false;
    // The size is checked with ASSERT because the counts below mean little for a list of another
    // length.
    const QStringList names = uploadedNames(service.uploadedContacts(kMe), &wellFormed);
    EXPECT_TRUE(wellFormed);
    ASSERT_EQ(names.size(), 200);
    // Blacklisted people are sent as empty entries and not left out, so the total stays 200:
    // Person 007, Ann and the nameless person make three.
    EXPECT_EQ(names.count(QString()), 3) << "the two blacklisted and the nameless person";
    for (int i = 0; i < 198; ++i) {
        const QString name = u"Person %1"_s.arg(i, 3, 10, QChar(u'0'));
        // Every numbered name has to be present except i = 7, so a blacklist that removed too much
        // would fail here as well.
        EXPECT_EQ(names.contains(name), i != 7) << name.toStdString();
    }
    EXPECT_FALSE(names.contains(u"Ann <O'Neil> & Co"_s));
    // The nameless person's number still arrives, which shows that an empty name does not drop the
    // rest of the entry.
    EXPECT_TRUE(service.uploadedContacts(kMe).contains("<phone_number type=\"n/a\">5550000"));

    // The alert's OK brings the launcher back.
    tap(AlertView::visibleAlert()->button(0));
    ASSERT_TRUE(waitUntil([&] {
        auto *top =
            qobject_cast<FeatureViewController *>(Navigator::sharedInstance().topViewController());
        return top && top->isViewVisible();
    }));
    shoot(u"ContactsUpload-end-to-end-launcher"_s);
}

TEST_F(ContactsUploadEndToEndTest, ARefusedOrCutOffUploadKeepsNothingAtTheService)
{
    ASSERT_NO_FATAL_FAILURE(launchUntilPaired(kMe));
    // Both ways of failing run in one launch, so each round has to leave no alert and no stored
    // upload for the next.
    for (const LocalService::ContactsUploadMode mode :
         {LocalService::ContactsUploadMode::Refuse, LocalService::ContactsUploadMode::CutOff}) {
        service.setContactsUploadMode(kMe, mode);
        auto *screen = qobject_cast<ContactUploaderNewController *>(
            Navigator::sharedInstance().openURL(u"tt://uploadContacts"_s));
        ASSERT_NE(screen, nullptr);
        ASSERT_TRUE(waitUntil([&] { return screen->isViewVisible(); }));
        tap(screen->addContactsButton());
        ASSERT_TRUE(waitUntil([] { return AlertView::visibleAlert() != nullptr; }, 30000));
        // Only the success text is ruled out; the wording of the failure message is left open.
        EXPECT_NE(AlertView::visibleAlert()->message(),
                  u"Your contacts have been uploaded. Thank you!"_s);
        // The progress view has to be hidden again after a failure. An exact 0.0 can be expected
        // because SetUp turned animation durations off.
        EXPECT_EQ(Animation::alpha(screen->progressView()), 0.0);
        // The count stays at 0 through both rounds, so a body that broke off is neither counted
        // nor kept in part.
        EXPECT_EQ(service.contactsUploadCount(kMe), 0);
        EXPECT_TRUE(service.uploadedContacts(kMe).isEmpty());
        tap(AlertView::visibleAlert()->button(0));
        // The alert has to be gone before the next round, or that round's wait would be met by the
        // old one.
        ASSERT_TRUE(waitUntil([] { return AlertView::visibleAlert() == nullptr; }));
    }
}

TEST_F(ContactsUploadEndToEndTest, ThePushThatAsksForTheUploadAndTheOutsideLinkOpenTheRealScreen)
{
    ASSERT_NO_FATAL_FAILURE(launchUntilPaired(kMe));
    // The top screen is looked up afresh on each call, so the same check serves for the push and
    // later for the link.
    const auto uploaderOnTop = [] {
        auto *top = qobject_cast<ContactUploaderNewController *>(
            Navigator::sharedInstance().topViewController());
        return top && top->isViewVisible();
    };
    delegate->didReceiveRemoteNotification(
        {{u"aps"_s, QVariantMap{{u"alert"_s, QVariantMap{{u"loc-key"_s, u"upload_contacts"_s}}}}}});
    ASSERT_TRUE(waitUntil(uploaderOnTop));
    ViewController *first = Navigator::sharedInstance().topViewController();
    // Asked again while it is on top, the same screen stays.
    delegate->didReceiveRemoteNotification(
        {{u"aps"_s, QVariantMap{{u"alert"_s, QVariantMap{{u"loc-key"_s, u"upload_contacts"_s}}}}}});
    // That nothing happens cannot be waited for, so the event loop gets ten turns in which a
    // second screen could appear before the pointers are compared.
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(Navigator::sharedInstance().topViewController(), first);

    // The first screen is popped and the inbox awaited, so that the check after the link cannot be
    // met by the screen the push had opened.
    ASSERT_TRUE(first->navigationController()->popViewControllerAnimated(false));
    ASSERT_TRUE(waitUntil([] {
        return qobject_cast<HeaderControllerExt *>(Navigator::sharedInstance().topViewController());
    }));
    EXPECT_TRUE(delegate->handleOpenURL(QUrl(u"kolvo://uploadcontacts"_s)));
    ASSERT_TRUE(waitUntil(uploaderOnTop));
    // Opening it sends nothing: only its button does.
    EXPECT_EQ(service.contactsUploadCount(kMe), 0);
}

TEST_F(ContactsUploadEndToEndTest,
       AnUploadAskedForAtLaunchComesFirstAndStartUpFollowsItsConfirmation)
{
    // The launch is started directly and not through launchUntilPaired, because the push has to be
    // in the launch options.
    ASSERT_TRUE(delegate->didFinishLaunchingWithOptions(
        {{AppDelegate::kLaunchOptionsRemoteNotificationKey,
          QVariantMap{
              {u"aps"_s,
               QVariantMap{{u"alert"_s, QVariantMap{{u"loc-key"_s, u"upload_contacts"_s}}}}}}}}));
    ContactUploaderNewController *screen = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            screen = qobject_cast<ContactUploaderNewController *>(
                Navigator::sharedInstance().topViewController());
            return screen && screen->isViewVisible();
        },
        15000));
    // Start-up is still held back while the upload screen is showing; it may complete only after
    // the alert is confirmed.
    EXPECT_FALSE(delegate->startupComplete());
    tap(screen->addContactsButton());
    ASSERT_TRUE(waitUntil([] { return AlertView::visibleAlert() != nullptr; }, 30000));
    EXPECT_EQ(service.contactsUploadCount(kMe), 1);
    tap(AlertView::visibleAlert()->button(0));
    // The upload was the screen the launch asked for: start-up runs once it is done, and the
    // launcher the confirmation opens is on show.
    ASSERT_TRUE(waitUntil([&] { return delegate->startupComplete(); }));
    // The launcher is checked after start-up has completed, so a start-up that put another screen
    // on top would fail here.
    ASSERT_TRUE(waitUntil([&] {
        auto *top =
            qobject_cast<FeatureViewController *>(Navigator::sharedInstance().topViewController());
        return top && top->isViewVisible();
    }));
    shoot(u"ContactsUpload-end-to-end-after-launch-push"_s);
}
