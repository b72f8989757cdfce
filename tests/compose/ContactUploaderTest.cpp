/*
 * Drives the contact upload screen in a shown window against a fake service, from the button press
 * to the alert that ends the upload. The fixture registers two URLs: one creates the screen, the
 * other only adds to `opened`, so a test can see whether the flow moved on. A test fills the
 * address book and sets the reply for the upload path before it taps the button, then waits for an
 * alert or for the screen to be destroyed. After that it checks the recorded requests, the alert
 * text and whether the progress controls are hidden again.
 */
#include "Classes/compose/contacts/ContactUploaderNewController.h"
#include "Classes/compose/contacts/ContactsDocument.h"
#include "Classes/shell/styles/GlobalStyleSheet.h"
#include "platform/services/AddressBook.h"
#include "platform/ui/PlatformUi.h"
#include "platform/ui/controls/ProgressView.h"
#include "tests/engine/EngineServiceFixture.h"
#include "tests/support/ScreenReset.h"
#include "tests/support/Screenshots.h"
#include "tests/ui/TableTestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Replies are set and requests counted under this one path. The tests that expect 1 request also
// prove that it is the path the screen posts to, which gives the counts of 0 elsewhere their
// meaning.
const QString kUploadPath = u"/RestWeb/upload_contacts.aspx"_s;

// An empty phone leaves the phone list empty instead of adding a blank entry, so such a person has
// no number at all. The record id is not set here; writeBook() numbers its people itself.
AddressBookPerson uploadPerson(const QString &first, const QString &last, const QString &phone)
{
    AddressBookPerson person;
    person.firstName = first;
    person.lastName = last;
    if (!phone.isEmpty())
        person.phones.append({u"mobile"_s, phone});
    return person;
}

} // namespace

// The upload screen pushed on a plain screen of the window, as the launcher opens it, with the
// fake service as the server and the features launcher's URL recorded.
class ContactUploaderTest : public EngineServiceFixture
{
protected:
    void SetUp() override
    {
        EngineServiceFixture::SetUp();
        // Without durations an alpha value is final as soon as it is set, so barShown() can be
        // read right after a tap or an alert.
        Animation::setDurationsDisabled(true);
        resetScreens();
        GlobalStyleSheet::install();
        registerScreen<ContactUploaderNewController>(
            this, u"tt://uploadContacts"_s,
            [](const QString &, const QVariantMap &) { return new ContactUploaderNewController; });
        // This URL creates no screen; its handler only notes that it was opened, so the tests need
        // no launcher.
        Navigator::sharedInstance().urlMap().fromObjectOperation(
            this, u"tt://features"_s, nullptr,
            [this](const QVariantMap &) { opened << u"tt://features"_s; });
        ApplicationWindow &window = Application::sharedInstance().window();
        window.makeKeyAndVisible();
        auto *root = new ViewController;
        window.setRootViewController(new NavigationController(root));
        // The uploader is pushed on this root screen, so the root has to be up first. A fatal
        // failure here makes the test framework skip the test body.
        ASSERT_TRUE(waitUntil([&] { return root->isViewVisible(); }));
    }

    void TearDown() override
    {
        // Teardown runs in the reverse order of SetUp(): the screens are reset while the engine
        // fixture is still in place.
        resetScreens();
        EngineServiceFixture::TearDown();
    }

    // Uses EXPECT because an ASSERT cannot return from a function with a result. The wait checks
    // the pointer itself, so a failed cast ends as a failed expectation and a null result, which
    // callers must test before use.
    ContactUploaderNewController *openUploader()
    {
        auto *screen = qobject_cast<ContactUploaderNewController *>(
            Navigator::sharedInstance().openURL(u"tt://uploadContacts"_s));
        EXPECT_NE(screen, nullptr);
        EXPECT_TRUE(waitUntil([&] { return screen && screen->isViewVisible(); }));
        return screen;
    }

    // Writes a large book in one go (record ids from 1 in order) and opens it.
    static void writeBook(QList<AddressBookPerson> people)
    {
        QJsonArray list;
        int id = 0;
        for (AddressBookPerson &person : people) {
            person.recordId = ++id;
            person.modificationDate = QDateTime::currentDateTimeUtc();
            // Phone identifiers derive from the person's id: the second phone of person 3 gets 3 *
            // 100 + 1 = 301. They stay unique while a person has at most 100 phones.
            for (qsizetype i = 0; i < person.phones.size(); ++i)
                person.phones[i].identifier = id * 100 + int(i);
            list.append(person.toJson());
        }
        QFile file(AddressBook::sharedInstance().filePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(
            QJsonDocument(QJsonObject{{u"people"_s, list}, {u"nextRecordId"_s, id + 1}}).toJson());
        // The file must be closed before the reset, so that its whole content is on disk when the
        // book is read again. Asking for the path has already created the shared instance, and
        // only a new one picks up this file.
        file.close();
        AddressBook::resetSharedInstanceForTesting();
        // Proves that the written JSON was accepted. A failed ASSERT leaves only this helper, so
        // callers wrap it in ASSERT_NO_FATAL_FAILURE to stop the test as well.
        ASSERT_EQ(AddressBook::sharedInstance().allPeople().size(), people.size());
    }

    void addPeople(const QList<AddressBookPerson> &people)
    {
        // Goes through the book's own add call, one person at a time, where a result above 0 means
        // success. Large books use writeBook() instead.
        for (const AddressBookPerson &person : people)
            ASSERT_GT(AddressBook::sharedInstance().addPerson(person), 0);
    }

    // Joins title and message as "title: message", so one comparison covers both. Without a
    // visible alert the result is a null string, which fails a comparison instead of crashing.
    static QString alertMessage()
    {
        AlertView *alert = AlertView::visibleAlert();
        return alert ? alert->title() + u": "_s + alert->message() : QString();
    }

    static void shoot(const QString &name)
    {
        saveScreenshot(Application::sharedInstance().window().grab().toImage(), name);
    }

    // Either control with an alpha above 0 counts as shown, so a false result means that both the
    // bar and its label are fully transparent.
    static bool barShown(ContactUploaderNewController *screen)
    {
        return Animation::alpha(screen->progressView()) > 0 ||
               Animation::alpha(screen->activityLabel()) > 0;
    }

    // Filled by the handler registered in SetUp(). Each test gets a fresh fixture, so the list
    // starts empty.
    QStringList opened;
};

TEST_F(ContactUploaderTest, ExplainsTheUploadBeforeAnythingIsSent)
{
    addPeople({uploadPerson(u"Ann"_s, u"Lee"_s, u"5550101"_s)});
    ContactUploaderNewController *screen = openUploader();
    ASSERT_NE(screen, nullptr);
    shoot(u"ContactUploader-explanation"_s);
    EXPECT_EQ(screen->title(), u"Upload Contacts"_s);
    EXPECT_TRUE(screen->textView()->text().contains(u"ADD CONTACTS"_s));
    EXPECT_EQ(screen->addContactsButton()->text(), u"ADD CONTACTS"_s);
    EXPECT_TRUE(screen->addContactsButton()->isVisible());
    EXPECT_FALSE(barShown(screen));
    // The controls keep their side margins.
    const QWidget *view = screen->view();
    // The widths follow the view: at 320 wide, both controls are 300 wide and sit 10 in from each
    // edge. The bar ends at y 257, which is 30 above the button.
    EXPECT_EQ(screen->addContactsButton()->geometry(), QRect(10, 287, view->width() - 20, 45));
    EXPECT_EQ(screen->progressView()->geometry(), QRect(10, 247, view->width() - 20, 10));
    // Opening the screen sends nothing: only the button does.
    QCoreApplication::processEvents();
    EXPECT_EQ(service.requestsForPath(kUploadPath).size(), 0);
}

TEST_F(ContactUploaderTest, SendsTheWholeBookAsContactsXmlThenConfirmsAndOpensTheLauncher)
{
    // One ordinary person, one for the blacklist, and one without a phone whose last name holds
    // characters that XML must escape.
    const QList<AddressBookPerson> people = {
        uploadPerson(u"Ann"_s, u"Lee"_s, u"5550101"_s),
        uploadPerson(u"Bob"_s, u"Moss"_s, u"5550102"_s),
        uploadPerson(u"Cy"_s, u"<Nunn> & \"Co\""_s, {}),
    };
    addPeople(people);
    // Blacklisting Bob does not drop him from the document: his element stays, but empty, which
    // the `<person/>` check below relies on.
    Settings::sharedInstance().setInitializedSettings({{u"BlacklistedContacts"_s, u"Bob Moss"_s}});
    service.setReply(kUploadPath, xmlReply(""));
    ContactUploaderNewController *screen = openUploader();
    ASSERT_NE(screen, nullptr);

    touch::tapWidget(screen->addContactsButton());
    ASSERT_TRUE(waitUntil([&] { return AlertView::visibleAlert() != nullptr; }));
    shoot(u"ContactUploader-confirmation"_s);
    EXPECT_EQ(alertMessage(), u"ADD CONTACTS: Your contacts have been uploaded. Thank you!"_s);
    EXPECT_FALSE(barShown(screen));

    const QList<FakeService::Request> requests = service.requestsForPath(kUploadPath);
    // The size checks are fatal because first() must not be called on an empty list.
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests.first().method, u"POST"_s);
    ASSERT_EQ(requests.first().files.size(), 1);
    const FakeService::File &file = requests.first().files.first();
    EXPECT_EQ(file.name, u"contacts.xml"_s);
    EXPECT_EQ(file.fileName, u"contacts.xml"_s);
    EXPECT_EQ(file.contentType, u"text/xml"_s);
    // The expected bytes come from the same document code, so this proves that the screen passes
    // on the whole book and the blacklist setting unchanged. The two checks after it look at
    // literal text and do not depend on that code.
    EXPECT_EQ(file.data, *ContactsDocument::build(people, QStringList{u"Bob Moss"_s}));
    EXPECT_TRUE(file.data.contains("<person/>"));
    EXPECT_TRUE(file.data.contains("&lt;Nunn&gt; &amp; &quot;Co&quot;"));
    EXPECT_EQ(requests.first().fields.value(u"teravox_phone_number"_s), u"+15550001111"_s);

    // Nothing opens before the alert is dismissed; its OK opens the features launcher.
    EXPECT_TRUE(opened.isEmpty());
    // The alert's first button is its OK button. `opened` must then hold exactly one entry, so
    // opening the launcher twice would fail too.
    touch::tapWidget(AlertView::visibleAlert()->button(0));
    ASSERT_TRUE(waitUntil([&] { return opened == QStringList{u"tt://features"_s}; }));
}

TEST_F(ContactUploaderTest, ShowsProgressAndWaitsForTheAnswerWithOneUploadAtATime)
{
    addPeople({uploadPerson(u"Ann"_s, u"Lee"_s, u"5550101"_s)});
    FakeService::Reply slow = xmlReply("");
    // The answer is held back for 1.5 seconds, which leaves time to observe the waiting state and
    // to press the button again.
    slow.delayMs = 1500;
    service.setReply(kUploadPath, slow);
    ContactUploaderNewController *screen = openUploader();
    ASSERT_NE(screen, nullptr);

    touch::tapWidget(screen->addContactsButton());
    // Nothing waits between the tap and these two checks: the press itself must show progress and
    // disable the button.
    EXPECT_TRUE(barShown(screen));
    EXPECT_FALSE(screen->addContactsButton()->isEnabled());
    ASSERT_TRUE(
        waitUntil([&] { return screen->activityLabel()->text() == u"waiting for response"_s; }));
    // The bar is full because the bytes have gone out, although the upload is not finished until
    // the answer arrives.
    EXPECT_FLOAT_EQ(screen->progressView()->progress(), 1.0f);
    EXPECT_EQ(Animation::alpha(screen->progressView()), 1.0);
    shoot(u"ContactUploader-progress"_s);
    // A second press while one is under way starts nothing.
    touch::tapWidget(screen->addContactsButton());
    ASSERT_TRUE(waitUntil([&] { return AlertView::visibleAlert() != nullptr; }));
    // Counted after the alert, so a request started by the second press would have had time to
    // show up.
    EXPECT_EQ(service.requestsForPath(kUploadPath).size(), 1);
    EXPECT_TRUE(screen->addContactsButton()->isEnabled());
}

TEST_F(ContactUploaderTest, AFailedOrRefusedUploadSaysSoAndLeavesNoBarBehind)
{
    // `alert` is only the start of the expected text, as it is compared with startsWith(). The
    // server failure case therefore leaves the end of its message open.
    struct Case
    {
        const char *name;
        FakeService::Reply reply;
        QString alert;
    };
    // Together with the refusal below, these give three kinds of failure: a readable answer that
    // says no, a connection closed without an answer, and an HTTP error status.
    FakeService::Reply cutOff;
    cutOff.closeWithoutAnswer = true;
    FakeService::Reply serverError;
    serverError.status = 500;
    const QList<Case> cases = {
        {"refused",
         xmlReply("<error><id>upload_refused</id><message>Uploads are closed"
                  "</message></error>"),
         u"Oops: Uploads are closed"_s},
        {"cut off halfway", cutOff,
         u"ADD CONTACTS: Your contacts were not uploaded. Please try again."_s},
        {"server failure", serverError, u"ADD CONTACTS: Your contacts were not uploaded"_s},
    };
    addPeople({uploadPerson(u"Ann"_s, u"Lee"_s, u"5550101"_s)});
    ContactUploaderNewController *screen = openUploader();
    ASSERT_NE(screen, nullptr);
    // All cases run on the same screen, so state left over from one failure would disturb the next
    // case.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        service.setReply(kUploadPath, c.reply);
        touch::tapWidget(screen->addContactsButton());
        ASSERT_TRUE(waitUntil([&] { return AlertView::visibleAlert() != nullptr; }));
        EXPECT_TRUE(alertMessage().startsWith(c.alert)) << alertMessage().toStdString();
        EXPECT_FALSE(alertMessage().contains(u"uploaded. Thank you"_s));
        EXPECT_FALSE(barShown(screen));
        EXPECT_TRUE(screen->addContactsButton()->isEnabled());
        if (QString(c.name) == u"cut off halfway"_s)
            shoot(u"ContactUploader-failed"_s);
        touch::tapWidget(AlertView::visibleAlert()->button(0));
        // The old alert must be gone before the next round, or that round's wait would end at once
        // on the previous message.
        ASSERT_TRUE(waitUntil([&] { return AlertView::visibleAlert() == nullptr; }));
        EXPECT_TRUE(opened.isEmpty());
    }
    // The screen still works: the next press uploads.
    service.setReply(kUploadPath, xmlReply(""));
    touch::tapWidget(screen->addContactsButton());
    ASSERT_TRUE(waitUntil([&] { return AlertView::visibleAlert() != nullptr; }));
    EXPECT_TRUE(alertMessage().contains(u"uploaded. Thank you"_s));
}

TEST_F(ContactUploaderTest, FiveThousandPeopleAreBuiltWhileTheScreenKeepsResponding)
{
    QList<AddressBookPerson> people;
    // Last names repeat every 977 people, so persons 0 and 977 are both "Last0" and sorting meets
    // equal names. Numbers are padded to four digits: person 7 gets 5550007.
    for (int i = 0; i < 5000; ++i)
        people << uploadPerson(u"First%1"_s.arg(i), u"Last%1"_s.arg(i % 977),
                               u"555%1"_s.arg(i, 4, 10, QChar(u'0')));
    ASSERT_NO_FATAL_FAILURE(writeBook(people));
    service.setReply(kUploadPath, xmlReply(""));
    ContactUploaderNewController *screen = openUploader();
    ASSERT_NE(screen, nullptr);

    // The main thread's longest pause between two turns of its event loop while the upload runs.
    QElapsedTimer sinceTick;
    qint64 longestPause = 0;
    QList<float> shown;
    QTimer ticker;
    // An interval of 0 fires the timer on every turn of the event loop, so the time between two
    // ticks is the length of one turn.
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        // restart() returns the milliseconds since the last tick and begins the next measurement
        // in the same call.
        longestPause = std::max(longestPause, sinceTick.restart());
        const float progress = screen->progressView()->progress();
        // Only changes are stored. The later count therefore needs at least two recorded values
        // strictly between 0 and 1, which a bar jumping straight from empty to full would not
        // give.
        if (shown.isEmpty() || shown.constLast() != progress)
            shown << progress;
    });
    touch::tapWidget(screen->addContactsButton());
    // The clock has to run before the first tick, because restart() needs a started timer.
    // Measuring begins once the tap has returned.
    sinceTick.start();
    ticker.start();
    ASSERT_TRUE(waitUntil([&] { return AlertView::visibleAlert() != nullptr; }, 120000));
    ticker.stop();
    EXPECT_LT(longestPause, 250) << "the main thread stalled";
    // The bar moved through the people before it moved with the bytes.
    EXPECT_GT(std::count_if(shown.begin(), shown.end(), [](float p) { return p > 0 && p < 1; }), 1);
    const QList<FakeService::Request> requests = service.requestsForPath(kUploadPath);
    ASSERT_EQ(requests.size(), 1);
    // Counts opening tags only; an emptied person is written `<person/>` and would not match.
    EXPECT_EQ(requests.first().files.first().data.count("<person>"), 5000);
}

TEST_F(ContactUploaderTest, LeavingDuringTheBuildSendsNothingAndReachesNoScreen)
{
    QList<AddressBookPerson> people;
    // A book this large keeps the build busy long enough for the screen to be left while it is
    // under way.
    for (int i = 0; i < 3000; ++i)
        people << uploadPerson(u"P%1"_s.arg(i), u"Q%1"_s.arg(i), u"5550%1"_s.arg(i));
    ASSERT_NO_FATAL_FAILURE(writeBook(people));
    service.setReply(kUploadPath, xmlReply(""));
    // The guarded pointer turns null when the screen is deleted, which the wait below uses as its
    // signal.
    QPointer<ContactUploaderNewController> screen = openUploader();
    ASSERT_TRUE(screen);
    touch::tapWidget(screen->addContactsButton());
    // Popped without animation straight after the tap, with no wait in between that would let the
    // build finish.
    ASSERT_TRUE(screen->navigationController()->popViewControllerAnimated(false));
    ASSERT_TRUE(waitUntil([&] {
        // Plain event processing does not carry out deferred deletes, so they are delivered
        // explicitly; otherwise the screen might never go away here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return screen.isNull();
    }));
    // Gives a late result from the build the chance to arrive before the test concludes that
    // nothing was sent or shown.
    for (int i = 0; i < 50; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(service.requestsForPath(kUploadPath).size(), 0);
    EXPECT_EQ(AlertView::visibleAlert(), nullptr);
}

TEST_F(ContactUploaderTest, AnAddressBookThatCannotBeOpenedSendsNothingAndSaysSo)
{
    QFile file(AddressBook::sharedInstance().filePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("{ not a book");
    file.close();
    // The shared instance exists already, so it is dropped to make the next access read the broken
    // file.
    AddressBook::resetSharedInstanceForTesting();
    ASSERT_FALSE(AddressBook::sharedInstance().isAccessible());
    // The service would accept an upload, so the failure message can only come from the unreadable
    // book.
    service.setReply(kUploadPath, xmlReply(""));
    ContactUploaderNewController *screen = openUploader();
    ASSERT_NE(screen, nullptr);
    touch::tapWidget(screen->addContactsButton());
    ASSERT_TRUE(waitUntil([&] { return AlertView::visibleAlert() != nullptr; }));
    EXPECT_EQ(alertMessage(), u"ADD CONTACTS: Your contacts were not uploaded: the address book "
                              "could not be opened."_s);
    EXPECT_FALSE(barShown(screen));
    EXPECT_TRUE(screen->addContactsButton()->isEnabled());
    EXPECT_EQ(service.requestsForPath(kUploadPath).size(), 0);
}
