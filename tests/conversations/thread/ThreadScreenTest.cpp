/*
 * Opens thread screens over a real store and checks what they show, save and queue. Recipients and
 * threads go into the tables before showThread, which returns once the worker has delivered the
 * thread's rows and parties. From there a test clicks and types, or changes the roster or the
 * messages and posts the matching notification. Sending and roster changes are checked as soon as
 * the call returns, while new bubbles and changed titles arrive later and are waited for with
 * waitUntil. Tests that visit a person screen ask showThread for a screen underneath, so that the
 * thread sits on a navigation stack as it does in use.
 */
#include "ThreadScreenFixture.h"

#include "Classes/conversations/thread/NotAvailableBars.h"
#include "Classes/engine/KolvoMessage.h"
#include "Classes/engine/Retriever.h"
#include "Classes/engine/Sender.h"
#include "platform/foundation/ManualScheduler.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/styles/StyledButton.h"
#include "platform/ui/text/TextEditor.h"
#include "platform/ui/text/TextField.h"
#include "tests/support/BarButtonPress.h"
#include "tests/support/Screenshots.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>

class ThreadScreenTest : public ThreadScreenFixture
{
};

TEST_F(ThreadScreenTest, PartiesDecideTheFlagsTheBarAndTheHeader)
{
    // Party ids come from the recipients table, so every recipient is stored before the case list
    // that names them is built.
    const qint64 texter = insertRecipient(u"+15550003333"_s, 0);
    const qint64 linked = insertRecipient(u"+15550004444"_s, 0);
    exec(u"UPDATE recipients SET ab_record_id = 7 WHERE recipient_id = ?"_s, {linked});
    const qint64 noCall = insertRecipient(u"+15550005555"_s, 0);
    exec(u"UPDATE recipients SET cannot_call = 1 WHERE recipient_id = ?"_s, {noCall});
    const qint64 alice = insertRecipient(u"Alice@Example"_s, 3);
    const qint64 bob = insertRecipient(u"bob"_s, 3);
    // The fixture registers services 0 and 3, so 42 leaves this party without one.
    const qint64 nowhere = insertRecipient(u"someone"_s, 42);

    // The flags are separate answers. A service that is not ready, or not there, clears
    // chatServicesAvailable but leaves recipientsAvailable and the send bar alone; an offline
    // party clears recipientsAvailable and brings the recipients bar.
    struct Case
    {
        const char *name;
        QList<qint64> parties;
        bool chatNotReady;
        bool kolvoSms;
        bool recipientsAvailable;
        bool chatServicesAvailable;
        QString bar;
        QStringList headerButtons; // empty: no header
    };
    // One party can decide for the whole thread: with {texter, bob}, bob alone clears kolvoSms and
    // recipientsAvailable. With no parties nothing speaks against a flag, so all three stay true.
    // Call is expected for a single party only, which is why the group of two texting parties has
    // just Contact Info.
    const QList<Case> cases = {
        {"one texting party",
         {texter},
         false,
         true,
         true,
         true,
         u"send"_s,
         {u"Call"_s, u"Add to Contacts"_s}},
        {"a party in the address book",
         {linked},
         false,
         true,
         true,
         true,
         u"send"_s,
         {u"Call"_s, u"Contact Info"_s}},
        {"a party that cannot be called",
         {noCall},
         false,
         true,
         true,
         true,
         u"send"_s,
         {u"Add to Contacts"_s}},
        {"a texting group",
         {texter, linked},
         false,
         true,
         true,
         true,
         u"send"_s,
         {u"Contact Info"_s}},
        {"an available chat party", {alice}, false, false, true, true, u"send"_s, {}},
        {"an offline chat party", {bob}, false, false, false, true, u"recipients"_s, {}},
        {"a chat service not ready", {alice}, true, false, true, false, u"send"_s, {}},
        {"a texting party and an offline chat party",
         {texter, bob},
         false,
         false,
         false,
         true,
         u"recipients"_s,
         {}},
        {"a party without a service", {nowhere}, false, false, true, false, u"send"_s, {}},
        {"no parties", {}, false, true, true, true, u"send"_s, {u"Contact Info"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The chat service outlives each pass, so its state is set every time; otherwise the case
        // that turns it off would spoil the ones after it. It has to be set before the screen
        // opens.
        chat->setIsReady(!c.chatNotReady);
        const int thread = makeThread(c.parties);
        BubbleController *screen = showThread(thread);
        EXPECT_EQ(screen->parties().size(), c.parties.size());
        EXPECT_EQ(screen->allRecipientsAreKolvoSms(), c.kolvoSms);
        EXPECT_EQ(screen->allRecipientsAreAvailable(), c.recipientsAvailable);
        EXPECT_EQ(screen->allChatServicesAreAvailable(), c.chatServicesAvailable);
        EXPECT_EQ(visibleBar(screen), c.bar);
        // The inbox's name for the thread; a thread without parties keeps the first title.
        const QString name = HeaderDataSource::sharedInstance().displayNameForThreadId(thread);
        EXPECT_EQ(screen->title(), c.parties.isEmpty() ? u"Bubbles"_s : name);
        EXPECT_FALSE(screen->title().isEmpty());
        // makeThread stores 3 unread messages, so a zero here means that opening the thread marked
        // them as read.
        EXPECT_EQ(unreadCount(thread), 0);

        QWidget *header = screen->tableView()->tableHeaderView();
        QStringList titles;
        // Without a header the list stays empty and equals the empty list of the case, so the same
        // comparison covers threads that should have none.
        if (header) {
            for (auto *button : header->findChildren<StyledButton *>())
                titles << button->titleForState(ControlState::Normal);
        }
        EXPECT_EQ(titles, c.headerButtons);
        if (header) {
            // Buttons share the width with 5 points around and between them.
            const int n = int(titles.size());
            // There is one gap more than there are buttons. Two buttons in a header 320 wide get
            // (320 - 15) / 2 = 152 each, and the second starts at 5 + 152 + 5 = 162.
            const int width = (header->width() - (5 * n + 5)) / n;
            int x = 5;
            for (auto *button : header->findChildren<StyledButton *>()) {
                EXPECT_EQ(button->geometry(), QRect(x, 5, width, 30));
                x += width + 5;
            }
        }
    }
}

TEST_F(ThreadScreenTest, CallNeedsAPhone)
{
    const qint64 texter = insertRecipient(u"+15550003333"_s, 0);
    Device::Facts desktop = Device::phoneFacts();
    // Only the model differs from the phone's facts, and it is set before the screen is made. The
    // fixture's SetUp puts the phone's facts back for the next test.
    desktop.model = u"Linux"_s;
    Device::current().setFacts(desktop);
    BubbleController *screen = showThread(makeThread({texter}));
    EXPECT_EQ(screen->callHeaderButton(), nullptr);
    // With no button to click, the action is called directly; it must do nothing by itself, not
    // even ask.
    screen->call();
    EXPECT_TRUE(AlertView::visibleAlerts().isEmpty());
}

TEST_F(ThreadScreenTest, GroupContactInfoIsNotAvailableYet)
{
    BubbleController *screen = showThread(threadId);
    // A missing button ends the test here, before the click would use a null pointer.
    ASSERT_TRUE(screen->contactInfoHeaderButton());
    UserInput::click(screen->contactInfoHeaderButton());
    ASSERT_EQ(AlertView::visibleAlerts().size(), 1);
    EXPECT_EQ(AlertView::visibleAlert()->title(),
              u"Contact info for conversations with multiple contacts not yet implemented"_s);
}

TEST_F(ThreadScreenTest, SendStoresTheTrimmedTextAndQueuesTheSendLater)
{
    // The shared scheduler is replaced before the screen exists, so the delay before sending runs
    // on advance() and not on the clock.
    auto scheduler = std::make_shared<ManualScheduler>();
    Scheduler::setShared(scheduler);
    const qint64 texter = insertRecipient(u"+15550003333"_s, 0);
    const int thread = makeThread({texter});
    BubbleController *screen = showThread(thread);
    SendBar *bar = screen->sendBar();
    EXPECT_FALSE(bar->sendButton()->isEnabled());
    ASSERT_TRUE(bar->textEditor()->replaceRange({0, 0}, u"  hi\n"_s));
    ASSERT_TRUE(bar->sendButton()->isEnabled());
    UserInput::click(bar->sendButton());

    // The row is there as soon as the click returns. The two leading spaces and the line break are
    // gone from the text, and is_inbound 0 marks it as outgoing.
    EXPECT_EQ(
        rows(u"SELECT text, status, is_inbound FROM messages WHERE thread_id = ?"_s, {thread}),
        (QList<QStringList>{{u"hi"_s, u"3"_s, u"0"_s}}));
    EXPECT_TRUE(bar->textEditor()->text().isEmpty());
    EXPECT_FALSE(bar->sendButton()->isEnabled());
    // The message is stored at once, but its bubble comes with a later reload and has to be waited
    // for.
    EXPECT_TRUE(waitUntil([&] { return screen->bubbleDataSource()->bubbleCount() == 1; }));

    // Counts the Sender operations in the network queue. The fixture suspends that queue, so a
    // Sender that was added stays there to be counted instead of running.
    const auto sendersQueued = [] {
        int count = 0;
        for (const auto &operation : NetworkOperation::queue().operations())
            count += dynamic_cast<Sender *>(operation.get()) != nullptr;
        return count;
    };
    // The two steps bracket the delay: nothing is queued after 0.2 seconds, and the Sender is
    // there after 0.25 in all.
    scheduler->advance(0.2);
    EXPECT_EQ(sendersQueued(), 0);
    scheduler->advance(0.05);
    EXPECT_EQ(sendersQueued(), 1);
}

TEST_F(ThreadScreenTest, SendWithoutPartiesIsRefused)
{
    // Neither id leads to any parties, which the check on parties() confirms before anything is
    // typed.
    for (const int thread : {0, otherThreadId}) {
        SCOPED_TRACE(thread);
        BubbleController *screen = showThread(thread);
        SendBar *bar = screen->sendBar();
        EXPECT_TRUE(screen->parties().isEmpty());
        ASSERT_TRUE(bar->textEditor()->replaceRange({0, 0}, u"hello"_s));
        EXPECT_FALSE(bar->sendButton()->isEnabled());
        // The disabled button cannot be clicked, so the bar's send is called as the button would
        // call it. The screen has to refuse on its own, storing no message and leaving the typed
        // text in the editor.
        screen->sendBarSend(bar);
        EXPECT_EQ(countRows(u"messages"_s), 0);
        EXPECT_EQ(bar->textEditor()->text(), u"hello"_s);
    }
}

TEST_F(ThreadScreenTest, TypedTextAndKeyboardSurviveARelaunch)
{
    QVariantMap state;
    {
        // The block ends the use of the first screen and its editor before resetScreens clears the
        // window; only the saved state goes on.
        BubbleController *screen = showThread(threadId);
        TextEditor *editor = screen->sendBar()->textEditor();
        UserInput::type(editor, u"half a thought"_s);
        editor->becomeFirstResponder();
        // The state is saved only after the keyboard is up, since persistView records whether it
        // is visible at that moment.
        ASSERT_TRUE(waitUntil([&] { return screen->keyboardVisible(); }));
        EXPECT_TRUE(screen->persistView(state));
    }
    EXPECT_EQ(state.value(BubbleController::kSendBarTextKey), u"half a thought"_s);
    EXPECT_EQ(state.value(BubbleController::kKeyboardVisibleKey), true);

    resetScreens();
    // showThread would put the screen in the window straight away. Here restoreView has to come
    // first, so the saved values must be kept until the view is loaded; hence the steps are
    // written out.
    auto *restored = new BubbleController(threadId);
    restored->restoreView(state);
    ApplicationWindow &window = Application::sharedInstance().window();
    window.makeKeyAndVisible();
    window.setRootViewController(new NavigationController(restored));
    ASSERT_TRUE(waitUntil([&] { return restored->isViewVisible(); }));
    EXPECT_EQ(restored->sendBar()->textEditor()->text(), u"half a thought"_s);
    // Send is offered once the parties have come from the worker.
    EXPECT_TRUE(waitUntil([&] { return restored->sendBar()->sendButton()->isEnabled(); }));
    EXPECT_TRUE(waitUntil([&] { return restored->sendBar()->textEditor()->hasFocus(); }));

    // A screen whose view was never loaded saves an empty draft.
    QVariantMap empty;
    auto *fresh = new BubbleController(threadId);
    fresh->persistView(empty);
    EXPECT_EQ(empty.value(BubbleController::kSendBarTextKey), QString());
    EXPECT_EQ(empty.value(BubbleController::kKeyboardVisibleKey), false);
    delete fresh;
}

TEST_F(ThreadScreenTest, RosterChangesSwapTheBottomBar)
{
    const qint64 bob = insertRecipient(u"bob"_s, 3);
    BubbleController *screen = showThread(makeThread({bob}));
    EXPECT_EQ(visibleBar(screen), u"recipients"_s);
    EXPECT_EQ(screen->recipientsNotAvailableBar()->label()->text(), u"Contact is unavailable"_s);
    // QRect::bottom() is the last row inside the frame, not the one after it, so a bar resting on
    // the lower edge ends at bottom - 1. With a height of 416 the bar starts at 367 and the table
    // above it ends at 366.
    const int bottom = screen->view()->height();
    EXPECT_EQ(screen->recipientsNotAvailableBar()->geometry(),
              QRect(0, bottom - 49, screen->view()->width(), 49));

    // Replaces the whole roster by bob's entry alone and then posts the change. The screen answers
    // within the post, which is why the checks after each call do not wait.
    auto setPresence = [&](const QString &presence) {
        QVariantList items{QVariantMap{
            {u"id"_s, u"bob"_s},
            {u"presence"_s, presence},
            {ChatService::kChatServiceKey, QVariant::fromValue(ChatService::WeakRef(chat))}}};
        chat->setRosterObjects(std::make_shared<const QVariantList>(items));
        NotificationCenter::defaultCenter().post(ChatService::kRosterChangedNotification);
    };
    setPresence(u"available"_s);
    EXPECT_TRUE(screen->allRecipientsAreAvailable());
    EXPECT_EQ(visibleBar(screen), u"send"_s);
    EXPECT_EQ(screen->sendBar()->geometry().bottom(), bottom - 1);
    EXPECT_EQ(screen->tableView()->geometry().bottom(), bottom - 49 - 1);
    setPresence(u"offline"_s);
    EXPECT_EQ(visibleBar(screen), u"recipients"_s);
}

TEST_F(ThreadScreenTest, GrowingSendBarPushesTheTableUp)
{
    BubbleController *screen = showThread(threadId);
    SendBar *bar = screen->sendBar();
    const int bottom = screen->view()->height();
    UserInput::type(bar->textEditor(), u"a text long enough to need a second line in the bar"_s);
    // With a single line the bar would not grow and the checks below would prove nothing, so the
    // test stops here if the text did not wrap.
    ASSERT_GT(bar->textEditor()->numberOfLines(), 1);
    EXPECT_GT(bar->height(), BubbleController::kBarHeight);
    // The bar grows upwards: its lower edge stays on the screen's edge, its top rises, and the
    // table ends one row above that top.
    EXPECT_EQ(bar->geometry().bottom(), bottom - 1);
    EXPECT_EQ(screen->tableView()->geometry().bottom(), bar->geometry().top() - 1);
}

// Add to Contacts on a texting party: the new-person screen over the thread, the name typed,
// Save; the thread is back on top under the person's name, and the book's file holds it.
TEST_F(ThreadScreenTest, AddToContactsNamesTheParty)
{
    const qint64 texter = insertRecipient(u"+15550003333"_s, 0);
    BubbleController *screen = showThread(makeThread({texter}), true);
    const QString numberTitle = screen->title();
    ASSERT_EQ(screen->contactInfoHeaderButton()->titleForState(ControlState::Normal),
              u"Add to Contacts"_s);
    UserInput::click(screen->contactInfoHeaderButton());
    NavigationController *stack = screen->navigationController();
    // The cast gives null for any other kind of screen, so the assertion after it also checks
    // which screen was pushed.
    auto *person = qobject_cast<UnknownPersonViewController *>(stack->topViewController());
    ASSERT_TRUE(person);
    ASSERT_TRUE(waitUntil([&] { return person->isViewVisible(); }));
    UserInput::click(person->addButton());
    ASSERT_TRUE(person->isEditing());
    // The field may show the number with punctuation, so only the digits are compared. The party's
    // number must be filled in already, without any typing.
    EXPECT_EQ(KolvoAdditions::digitsOnly(person->phoneRows().first().value->text()),
              u"15550003333"_s);
    UserInput::click(person->firstNameField());
    UserInput::type(person->firstNameField(), u"Anna"_s);
    UserInput::click(person->lastNameField());
    UserInput::type(person->lastNameField(), u"Berg"_s);
    EXPECT_TRUE(saveScreenshot(Application::sharedInstance().window().grab().toImage(),
                               u"Thread-add-to-contacts-form"_s));
    ASSERT_TRUE(pressBarButton(*stack->navigationBar(), u"Save"_s));

    // Save alone brings the thread back; no click on Back is needed, unlike after Cancel in the
    // next test.
    ASSERT_TRUE(waitUntil([&] { return screen->isViewVisible(); }));
    EXPECT_EQ(stack->topViewController(), screen);
    ASSERT_TRUE(waitUntil([&] { return screen->title() == u"Anna Berg"_s; }))
        << screen->title().toStdString() << " was " << numberTitle.toStdString();
    EXPECT_TRUE(waitUntil([&] {
        return screen->contactInfoHeaderButton()->titleForState(ControlState::Normal) ==
               u"Contact Info"_s;
    }));
    EXPECT_TRUE(saveScreenshot(Application::sharedInstance().window().grab().toImage(),
                               u"Thread-after-add-to-contacts"_s));
    // Dropping the shared book makes the next call build a new one from the file, so the person
    // found below was really saved and not just held in memory.
    AddressBook::resetSharedInstanceForTesting();
    const QList<AddressBookPerson> people = AddressBook::sharedInstance().allPeople();
    ASSERT_EQ(people.size(), 1);
    EXPECT_EQ(people.first().compositeName(), u"Anna Berg"_s);
}

TEST_F(ThreadScreenTest, CancelledAddToContactsLeavesTheBookAndTheTitle)
{
    const qint64 texter = insertRecipient(u"+15550003333"_s, 0);
    BubbleController *screen = showThread(makeThread({texter}), true);
    const QString numberTitle = screen->title();
    screen->contactInfoOrAddToContacts();
    NavigationController *stack = screen->navigationController();
    auto *person = qobject_cast<UnknownPersonViewController *>(stack->topViewController());
    ASSERT_TRUE(person);
    ASSERT_TRUE(waitUntil([&] { return person->isViewVisible(); }));
    UserInput::click(person->addButton());
    UserInput::click(person->firstNameField());
    UserInput::type(person->firstNameField(), u"Anna"_s);
    // Cancel ends the editing but leaves the person screen on top, so the way back to the thread
    // is a separate click on Back.
    ASSERT_TRUE(pressBarButton(*stack->navigationBar(), u"Cancel"_s));
    EXPECT_FALSE(person->isEditing());
    ASSERT_TRUE(stack->navigationBar()->backButton());
    UserInput::click(stack->navigationBar()->backButton());
    ASSERT_TRUE(waitUntil([&] { return screen->isViewVisible(); }));
    // No event marks a change that should not happen, so a late title update gets 100 ms to show
    // itself before the title is compared.
    UserInput::wait(100);
    EXPECT_EQ(screen->title(), numberTitle);
    EXPECT_TRUE(AddressBook::sharedInstance().allPeople().isEmpty());
    // A cancelled form must not write the book at all, not even an empty one.
    EXPECT_FALSE(QFile::exists(AddressBook::sharedInstance().filePath()));
}

// Contact Info on a linked party: its person screen; a name changed there is the thread's title
// once the person screen goes.
TEST_F(ThreadScreenTest, ContactInfoEditsThePersonAndTheTitleFollows)
{
    AddressBookPerson anna;
    anna.firstName = u"Anna"_s;
    anna.lastName = u"Berg"_s;
    anna.phones.append({u"mobile"_s, u"+15550007777"_s});
    const int recordId = AddressBook::sharedInstance().addPerson(anna);
    ASSERT_GT(recordId, 0);
    ASSERT_TRUE(AddressBook::sharedInstance().save());
    const qint64 party = insertRecipient(u"+15550007777"_s, 0);
    // The link to the address book record is made before the screen opens, so the title is the
    // person's name from the start and is checked without waiting.
    exec(u"UPDATE recipients SET ab_record_id = ? WHERE recipient_id = ?"_s, {recordId, party});
    BubbleController *screen = showThread(makeThread({party}), true);
    ASSERT_EQ(screen->title(), u"Anna Berg"_s);
    ASSERT_EQ(screen->contactInfoHeaderButton()->titleForState(ControlState::Normal),
              u"Contact Info"_s);
    UserInput::click(screen->contactInfoHeaderButton());
    NavigationController *stack = screen->navigationController();
    auto *person = qobject_cast<PersonViewController *>(stack->topViewController());
    ASSERT_TRUE(person);
    ASSERT_TRUE(waitUntil([&] { return person->isViewVisible(); }));
    EXPECT_EQ(person->nameLabel()->text(), u"Anna Berg"_s);
    EXPECT_EQ(person->cardLines(), QStringList{u"mobile  +15550007777"_s});
    EXPECT_TRUE(saveScreenshot(Application::sharedInstance().window().grab().toImage(),
                               u"Thread-contact-info"_s));

    ASSERT_TRUE(pressBarButton(*stack->navigationBar(), u"Edit"_s));
    UserInput::click(person->firstNameField());
    // End puts the caret behind "Anna", so that typing "lena" gives "Annalena" wherever the click
    // left it.
    UserInput::key(person->firstNameField(), Qt::Key_End);
    UserInput::type(person->firstNameField(), u"lena"_s);
    ASSERT_TRUE(pressBarButton(*stack->navigationBar(), u"Save"_s));
    // The person screen shows the new name right after Save, while the thread's title is looked at
    // only once Back has uncovered it.
    EXPECT_EQ(person->nameLabel()->text(), u"Annalena Berg"_s);
    UserInput::click(stack->navigationBar()->backButton());

    ASSERT_TRUE(waitUntil([&] { return screen->isViewVisible(); }));
    EXPECT_TRUE(waitUntil([&] { return screen->title() == u"Annalena Berg"_s; }))
        << screen->title().toStdString();
    // Read again from the file under the same record id: the edit must change the existing person,
    // not add a second one.
    AddressBook::resetSharedInstanceForTesting();
    EXPECT_EQ(AddressBook::sharedInstance().personWithRecordId(recordId)->firstName, u"Annalena"_s);
}

TEST_F(ThreadScreenTest, ASentMessageIsScrolledIntoView)
{
    const qint64 texter = insertRecipient(u"+15550003333"_s, 0);
    const int thread = makeThread({texter});
    // Twenty messages make more rows than the table can show at once, which the check on the
    // content height confirms.
    for (int i = 0; i < 20; ++i)
        addMessage(stamp(i * 60), u"message %1"_s.arg(i), i % 2, {}, 0, thread);
    BubbleController *screen = showThread(thread);
    TableView *table = screen->tableView();
    ASSERT_GT(table->contentSize().height(), table->height());
    // Moves to the top, so the newest row is out of sight and can only show if sending scrolls to
    // it.
    table->setContentOffset(QPoint(0, 0));

    SendBar *bar = screen->sendBar();
    ASSERT_TRUE(bar->textEditor()->replaceRange({0, 0}, u"the newest"_s));
    UserInput::click(bar->sendButton());
    // Everything is looked up afresh on each poll, because the reload adds a row and moves the
    // last index. The last item must be the new bubble and its row must be visible; an item of
    // another kind gives a null cast and the wait goes on.
    const auto lastRowShows = [&] {
        const auto last =
            std::dynamic_pointer_cast<BubbleItem>(screen->bubbleDataSource()->allItems().last());
        const IndexPath path{0, table->numberOfRowsInSection(0) - 1};
        return last && last->message().text == u"the newest"_s &&
               table->indexPathsForVisibleRows().contains(path);
    };
    EXPECT_TRUE(waitUntil(lastRowShows));
}

// Messages received while the thread is open come in on a reload from a worker: until it
// delivers the screen shows the rows it had, then the new bubble is on screen.
TEST_F(ThreadScreenTest, MessagesArrivingWhileTheThreadIsOpenAreShown)
{
    const qint64 texter = insertRecipient(u"+15550003333"_s, 0);
    const int thread = makeThread({texter});
    addMessage(stamp(0), u"hello"_s, 1, 800, 0, thread);
    addMessage(stamp(30), u"hi back"_s, 0, 801, KolvoMessage::MessageStatusDelivered, thread);
    BubbleController *screen = showThread(thread);
    const auto model = screen->bubbleDataSource();
    ASSERT_EQ(model->bubbleCount(), 2);
    // The held reader goes in after the first load, so the read it stops is the reload caused by
    // the new message.
    HeldFirstRead held;
    model->setSnapshotReader(held.reader());

    addMessage(stamp(90), u"are you there?"_s, 1, 802, 0, thread);
    NotificationCenter::defaultCenter().post(Retriever::kGotMessagesNotification);
    // One call means that the reload has started and is being held. Only then do the counts below
    // say something about the time before delivery.
    ASSERT_TRUE(waitUntil([&] { return held.calls() == 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(model->bubbleCount(), 2);
    // Two bubbles take three table rows, since the table also has a row that is not a bubble.
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 3);

    held.release();
    ASSERT_TRUE(waitUntil([&] { return model->bubbleCount() == 3; }));
    TableView *table = screen->tableView();
    // Taken after the reload; an index from before it would point at the old last row.
    const IndexPath last{0, table->numberOfRowsInSection(0) - 1};
    // The cell can be missing while its row is off screen, and its text can be unset. Both give an
    // empty string, so the wait goes on instead of using a null pointer.
    const auto lastCellText = [&]() -> QString {
        auto *cell = qobject_cast<BubbleCell *>(table->cellForRowAtIndexPath(last));
        return cell && cell->styledTextView()->text() ? cell->styledTextView()->text()->plainText()
                                                      : QString();
    };
    EXPECT_TRUE(waitUntil([&] { return lastCellText().contains(u"are you there?"_s); }))
        << lastCellText().toStdString();
    EXPECT_TRUE(saveScreenshot(screen->view()->grab().toImage(), u"thread-message-arrived"_s));
}
