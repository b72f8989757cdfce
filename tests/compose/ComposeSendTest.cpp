/*
 * Follows a message from the compose screen into the database, the thread screen and the queue of
 * network operations, and covers what surrounds sending: saved state, the away notice, the Vicina
 * button and adding a contact. Stored results are read back with SQL, queued ones by counting
 * operations in a queue the fixture keeps suspended. Closing the screen destroys it once the event
 * loop comes round, so tests that outlast it hold a QPointer and ask closed(). Settings, the
 * navigator and the address book are shared instances, so tests set the values they depend on
 * before opening a screen.
 */
#include "ComposeScreenFixture.h"
#include "PeopleListTaps.h"
#include "PickerFixture.h"
#include "tests/support/LogLines.h"

#include "Classes/shell/location/QZLocationMgr.h"
#include "tests/support/BarButtonPress.h"

// Adds to the compose fixture a look into the stored threads, to check whom a message went to
// apart from what the screen shows.
class ComposeSendTest : public ComposeScreenFixture
{
protected:
    // The parties of the message's thread as "destination@service", sorted.
    static QStringList threadParties(int threadId)
    {
        QStringList parties;
        for (const QStringList &row :
             rows(u"SELECT r.destination, r.chat_service_id FROM thread_recipients tr JOIN "
                  "recipients r ON r.recipient_id = tr.recipient_id WHERE tr.thread_id = ?"_s,
                  {threadId}))
            parties << row.value(0) + u'@' + row.value(1);
        // The query sets no order, so sorting makes the lists comparable. The sort is by text:
        // "15550100100@0" comes before "5550200@0".
        parties.sort();
        return parties;
    }
};

TEST_F(ComposeSendTest, SendStoresTheMessageOpensItsThreadAndCloses)
{
    writeAddressBook({person(u"Ann"_s, u"Archer"_s, {{u"mobile"_s, u"(555) 010-0100"_s}})});
    // Makes the picker open on the address book, where the person to be tapped is listed.
    MultiServiceContactPicker::setLastServiceId(ContactPicker::kAddressBookTag);
    InboxStandIn *inbox = openInbox();
    ComposeController2 *compose = openCompose(u"tt://compose/new"_s);
    // Becomes null when the screen is destroyed, which is how closed() can tell that it has gone.
    QPointer<ComposeController2> alive(compose);

    UserInput::click(compose->contactAddButton());
    MultiServiceContactPicker *picker = compose->recipientPicker();
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(waitUntil([&] { return picker->isViewVisible(); }));
    tapPerson(picker, u"Ann Archer"_s);
    ASSERT_TRUE(waitUntil([&] { return compose->isViewVisible(); }));
    typeRecipient(compose, u"5550200"_s);
    typeMessage(compose, u"  Hello there\n"_s);
    // The number from the address book is normalised: "(555) 010-0100" loses its punctuation and
    // gains a leading 1. The seven typed digits stay as they are.
    EXPECT_EQ(tokens(compose), (QStringList{u"15550100100@0"_s, u"5550200@0"_s}));
    ASSERT_TRUE(compose->sendBar()->sendButton()->isEnabled());
    UserInput::click(compose->sendBar()->sendButton());

    // The message is stored within the click, so nothing is awaited here. The same holds for the
    // thread id read from the screen below: it has to come before the next wait, because turning
    // the event loop may destroy the screen.
    const QList<QStringList> messages =
        rows(u"SELECT text, status, is_inbound, thread_id FROM messages"_s);
    ASSERT_EQ(messages.size(), 1);
    // Spaces and line breaks around the text are cut off before it is stored.
    EXPECT_EQ(messages[0].mid(0, 3), (QStringList{u"Hello there"_s, u"3"_s, u"0"_s}));
    const int threadId = messages[0][3].toInt();
    EXPECT_EQ(threadParties(threadId), (QStringList{u"15550100100@0"_s, u"5550200@0"_s}));
    EXPECT_EQ(compose->threadId(), threadId);

    // The thread is pushed onto the inbox's navigation controller, beneath the closing compose
    // screen, so it is looked up there.
    auto *thread =
        qobject_cast<BubbleController *>(inbox->navigationController()->topViewController());
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(thread->threadId(), threadId);
    EXPECT_TRUE(waitUntil([&] { return thread->isViewVisible(); }));
    EXPECT_TRUE(waitUntil([&] { return thread->parties().size() == 2; }));
    EXPECT_TRUE(closed(alive));

    // Storing is immediate but the Sender is queued only after kSendDelay. Stopping 0.05 short of
    // it shows an empty queue, and the remaining 0.05 brings exactly one Sender. The suspended
    // queue keeps it there to be counted.
    scheduler->advance(Sender::kSendDelay - 0.05);
    EXPECT_EQ(sendersQueued(), 0);
    scheduler->advance(0.05);
    EXPECT_EQ(sendersQueued(), 1);
}

// A token made on a chat service goes out on it, although the same digits are stored on another.
TEST_F(ComposeSendTest, RecipientKeepsTheServiceItWasPickedOn)
{
    // The same digits exist beforehand on service 0, so a lookup by number alone would find the
    // wrong recipient.
    insertRecipient(u"5551234"_s, 0);
    openInbox();
    ComposeController2 *compose = openCompose(u"tt://compose/new"_s);
    compose->multiServiceContactPickerDidSelectObject(
        nullptr, rosterItem(chat, u"5551234"_s, u"Digits"_s), true);
    typeMessage(compose, u"hi"_s);
    UserInput::click(compose->sendBar()->sendButton());
    // value() yields an empty default when there is no row, so a message that was not stored gives
    // thread 0 and fails the check below instead of reading out of range.
    const int threadId = rows(u"SELECT thread_id FROM messages"_s).value(0).value(0).toInt();
    EXPECT_EQ(threadParties(threadId), QStringList{u"5551234@3"_s});
}

// Sent back into the thread it was forwarded from, or with no inbox to show a thread on, the
// message is stored and the screen closes without a thread screen.
TEST_F(ComposeSendTest, MessageWithoutAThreadToOpenIsSentAllTheSame)
{
    const qint64 bob = insertRecipient(u"5550300"_s, 0);
    auto recipient = Recipient::recipientWithId(int(bob));
    // The thread is made beforehand for this one recipient, so that sending to the same number has
    // to find it again and not create another.
    const int threadId = Sender::findOrCreateThread({recipient}, nullptr);
    ASSERT_NE(threadId, 0);
    // The two passes cover the two reasons for opening no thread: the message goes back to the
    // thread it came from, or there is no inbox to push a thread onto.
    for (const bool inboxMapped : {true, false}) {
        SCOPED_TRACE(inboxMapped);
        // Clears the message of the pass before, since the check expects exactly one row. The
        // thread itself stays.
        exec(u"DELETE FROM messages"_s);
        if (inboxMapped)
            openInbox();
        else
            navigator().urlMap().removeURL(this, u"tt://header"_s);
        // Without an inbox no originating thread is passed, so the missing inbox is the one reason
        // left for not opening the thread.
        const QString from = inboxMapped ? QString::number(threadId) : QString();
        ComposeController2 *compose = openCompose(
            u"tt://compose/forward?message_text=again&initial_thread_id=%1"_s.arg(from));
        QPointer<ComposeController2> alive(compose);
        // No message is typed, because the URL already carries the text "again".
        typeRecipient(compose, u"5550300"_s);
        UserInput::click(compose->sendBar()->sendButton());
        EXPECT_EQ(rows(u"SELECT text, thread_id FROM messages"_s),
                  (QList<QStringList>{{u"again"_s, QString::number(threadId)}}));
        EXPECT_TRUE(closed(alive));
        // The cast also gives null when there is no top screen at all, so the check holds in both
        // passes.
        EXPECT_EQ(qobject_cast<BubbleController *>(navigator().topViewController()), nullptr);
        resetScreens();
        mapScreens();
    }
}

// The screen saved by the navigator comes back with its text and tokens; a token whose chat
// service is gone does not.
TEST_F(ComposeSendTest, ViewStateSurvivesARelaunch)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"screens.dat"_s);
    // The pass that removes the chat service has to come last: the service is not added back
    // afterwards, and each pass needs it to make its token.
    for (const bool removeChat : {false, true}) {
        SCOPED_TRACE(removeChat);
        openInbox();
        ComposeController2 *compose = openCompose(u"tt://compose/new"_s);
        typeRecipient(compose, u"5551234"_s);
        auto alice = rosterItem(chat, u"Alice@Example"_s, u"Alice A."_s);
        alice->setImageURL(u"http://pics/alice.png"_s);
        compose->multiServiceContactPickerDidSelectObject(nullptr, alice, false);
        typeMessage(compose, u"draft"_s);

        QVariantMap state;
        ASSERT_TRUE(compose->persistView(state));
        EXPECT_EQ(state.value(u"text"_s).toString(), u"draft"_s);
        EXPECT_TRUE(state.contains(u"sendBar_height"_s));
        const QVariantList descrs = state.value(u"cellDescrs"_s).toList();
        ASSERT_EQ(descrs.size(), 2);
        // The whole map is compared, so a key added or dropped in the saved form shows up here.
        // The service id is saved as a string, and a picked recipient has manual_entry false.
        EXPECT_EQ(descrs[1].toMap(), (QVariantMap{{u"phone_number"_s, u"Alice@Example"_s},
                                                  {u"chat_service_id"_s, u"3"_s},
                                                  {u"text"_s, u"Alice A."_s},
                                                  {u"manual_entry"_s, false},
                                                  {u"subtitle"_s, u"Chat"_s},
                                                  {u"image_url"_s, u"http://pics/alice.png"_s}}));
        // The typed number is marked as entered by hand. The mark has to survive, because it is
        // what sets a typed token apart from a picked one after the restore.
        EXPECT_TRUE(descrs[0].toMap().value(u"manual_entry"_s).toBool());

        navigator().setPersistenceMode(Navigator::PersistenceMode::All);
        navigator().setPersistencePath(path);
        // Writing comes before the reset, which takes away the screens there are to save.
        navigator().persistViewControllers();
        resetScreens();
        mapScreens();
        // The next launch finds no archive of the chat service.
        if (removeChat) {
            // Drops all services and adds back the texting one alone, so the saved id 3 no longer
            // leads to a service.
            ChatServiceManager::resetSharedInstanceForTesting();
            texting = addService(0, u"ZURUZ"_s, {}, normalizeTexting);
        }
        navigator().setPersistencePath(path);
        ASSERT_TRUE(navigator().restoreViewControllers());
        auto *restored = qobject_cast<ComposeController2 *>(navigator().topViewController());
        ASSERT_NE(restored, nullptr);
        // The tokens may come back after the screen itself, so the test waits for the first before
        // it compares the list.
        ASSERT_TRUE(waitUntil([&] { return !tokens(restored).isEmpty(); }));
        EXPECT_EQ(restored->sendBar()->textEditor()->text(), u"draft"_s);
        EXPECT_EQ(tokens(restored), removeChat
                                        ? QStringList{u"5551234@0"_s}
                                        : (QStringList{u"5551234@0"_s, u"Alice@Example@3"_s}));
        const QList<TableItemPtr> cells = restored->recipientPickerTextField()->cells();
        EXPECT_TRUE(RecipientItem::recipientOfObject(cells[0])->manualEntry());
        if (!removeChat) {
            const auto *item = dynamic_cast<const TableSubtitleItem *>(cells[1].get());
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->subtitle(), u"Chat"_s);
            EXPECT_EQ(item->imageURL(), u"http://pics/alice.png"_s);
        }
        resetScreens();
        mapScreens();
    }
}

TEST_F(ComposeSendTest, AwayNoticeAtEveryAppearance)
{
    Settings &settings = Settings::sharedInstance();
    struct Case
    {
        QString button;
        bool closes;
        bool awayAfter;
        int updatesQueued;
    };
    // "No" keeps away on and closes the screen, with nothing to tell the server. "Yes" turns away
    // off, leaves the screen open and queues one SettingsUpdater. The case that queues nothing
    // runs first, so no operation is left over to spoil the second count.
    for (const Case &c : QList<Case>{{u"No"_s, true, true, 0}, {u"Yes"_s, false, false, 1}}) {
        SCOPED_TRACE(c.button.toStdString());
        settings.setAway(true);
        // Cleared so that the check after opening proves that showing the notice is what sets it.
        settings.setAwayWarningIssued(false);
        openInbox();
        QPointer<ComposeController2> compose = openCompose(u"tt://compose/new"_s);
        AlertView *alert = AlertView::visibleAlert();
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->title(), u"Notice: Tarnel is ON"_s);
        EXPECT_TRUE(settings.awayWarningIssued());
        ASSERT_TRUE(alert->pressButtonWithTitle(c.button));
        if (c.closes) {
            EXPECT_TRUE(closed(compose));
        } else {
            // Gives a mistaken close the chance to happen before the screen is checked to be still
            // there.
            QCoreApplication::processEvents();
            EXPECT_TRUE(compose && compose->isViewVisible());
        }
        EXPECT_EQ(settings.away(), c.awayAfter);
        int updaters = 0;
        for (const auto &operation : NetworkOperation::queue().operations())
            updaters += dynamic_cast<SettingsUpdater *>(operation.get()) != nullptr;
        EXPECT_EQ(updaters, c.updatesQueued);
        resetScreens();
        mapScreens();
    }
}

TEST_F(ComposeSendTest, AwayNoticeComesBackWithTheScreen)
{
    Settings::sharedInstance().setAway(true);
    openInbox();
    ComposeController2 *compose = openCompose(u"tt://compose/new"_s);
    ASSERT_EQ(AlertView::visibleAlerts().size(), 1);
    // Index -1 stands for no button, so neither answer is carried out and away stays on, which the
    // second notice depends on.
    AlertView::visibleAlert()->dismissWithClickedButtonIndex(-1, false);
    QCoreApplication::processEvents();
    ASSERT_TRUE(AlertView::visibleAlerts().isEmpty());

    // Covering the screen with the picker and cancelling brings it back into view. The flag that a
    // warning was issued is not cleared in between, and it must not hold the second notice back.
    compose->showRecipientPicker();
    MultiServiceContactPicker *picker = compose->recipientPicker();
    ASSERT_TRUE(waitUntil([&] { return picker->isViewVisible(); }));
    compose->multiServiceContactPickerDidCancel(picker);
    ASSERT_TRUE(waitUntil([&] { return compose->isViewVisible(); }));
    ASSERT_EQ(AlertView::visibleAlerts().size(), 1);
    EXPECT_EQ(AlertView::visibleAlert()->title(), u"Notice: Tarnel is ON"_s);
}

// The screen's own mapping of the Vicina settings comes and goes with it; the application's stays.
TEST_F(ComposeSendTest, VicinaOfferOpensTheSettingsThatOutliveTheScreen)
{
    // Registers a plain screen under the settings class name, so that the URL has something to
    // open.
    ViewControllerRegistry::sharedInstance().registerClass(
        ComposeController2::kVicinaSettingsClassName, {},
        [](const QString &, const QVariantMap &) -> ViewController * {
            return new ViewController;
        });
    // The map tells owners apart by address, so this variable serves as the application's identity
    // and its value is not used.
    const int applicationOwner = 0;
    URLMap &map = navigator().urlMap();
    map.fromSharedViewController(&applicationOwner, ComposeController2::kVicinaSettingsURL,
                                 ComposeController2::kVicinaSettingsClassName);
    // With sharing off, vicina() offers to enable the service instead of opening the picker.
    Settings::sharedInstance().setShareMyLocation(false);

    openInbox();
    QPointer<ComposeController2> compose = openCompose(u"tt://compose/new"_s);
    // One mapping belongs to the application and one to the open compose screen.
    EXPECT_EQ(map.ownerCount(ComposeController2::kVicinaSettingsURL), 2);
    compose->vicina();
    AlertView *offer = AlertView::visibleAlert();
    ASSERT_NE(offer, nullptr);
    EXPECT_EQ(offer->title(), u"Enable Vicina Service"_s);
    ASSERT_TRUE(offer->pressButtonWithTitle(u"Yes"_s));
    ASSERT_TRUE(waitUntil([&] {
        ViewController *top = navigator().topViewController();
        return top && top->navigatorURL() == ComposeController2::kVicinaSettingsURL;
    }));

    resetScreens();
    mapScreens();
    ASSERT_TRUE(closed(compose));
    // The application's mapping is made again after the reset, so that the second half starts with
    // both owners as the first did.
    map.fromSharedViewController(&applicationOwner, ComposeController2::kVicinaSettingsURL,
                                 ComposeController2::kVicinaSettingsClassName);
    openInbox();
    compose = openCompose(u"tt://compose/new"_s);
    compose->cancel();
    ASSERT_TRUE(closed(compose));
    // Cancelling takes away the screen's own mapping and no more: the count falls from 2 to 1 and
    // the URL still leads to the settings.
    EXPECT_TRUE(map.isMapped(ComposeController2::kVicinaSettingsURL));
    EXPECT_EQ(map.ownerCount(ComposeController2::kVicinaSettingsURL), 1);
}

// Until the Vicina settings screen is registered, the compose screen's mapping names it and
// opening it opens nothing: the log names the class, no empty page is shown.
TEST_F(ComposeSendTest, VicinaOfferWithoutTheSettingsScreenOpensNothingAndLogsIt)
{
    Settings::sharedInstance().setShareMyLocation(false);
    openInbox();
    QPointer<ComposeController2> compose = openCompose(u"tt://compose/new"_s);
    // The match names the class although none is registered under that name: mapping a URL does
    // not check for the class, and the lack shows when the URL is opened.
    const std::optional<URLMap::Match> match =
        navigator().urlMap().match(ComposeController2::kVicinaSettingsURL);
    ASSERT_TRUE(match.has_value());
    EXPECT_EQ(match->className, u"VicinaSettingsController"_s);
    // Made before the button is pressed, so that it is in place when the line is logged.
    const LogLines logLines;
    compose->vicina();
    AlertView *offer = AlertView::visibleAlert();
    ASSERT_NE(offer, nullptr);
    ASSERT_TRUE(offer->pressButtonWithTitle(u"Yes"_s));
    QCoreApplication::processEvents();
    // A failed opening must leave the compose screen on top, with no empty page over it.
    EXPECT_EQ(navigator().topViewController(), compose.data());
    EXPECT_EQ(logLines
                  .matching(u"critical"_s,
                            {ComposeController2::kVicinaSettingsURL, u"VicinaSettingsController"_s})
                  .size(),
              1)
        << logLines.all().join(u'\n').toStdString();
    compose->cancel();
    ASSERT_TRUE(closed(compose));
    // Here the application has no mapping of its own, so the URL is free again once the screen has
    // closed.
    EXPECT_FALSE(navigator().urlMap().isMapped(ComposeController2::kVicinaSettingsURL));
}

// With sharing on, the button counts a use and opens the nearby tab, telling the user first when
// the location is not allowed.
TEST_F(ComposeSendTest, VicinaButtonWhileSharingOpensTheNearbyTab)
{
    Settings &settings = Settings::sharedInstance();
    settings.setShareMyLocation(true);
    settings.setEnableInAppTracking(true);
    // Takes the place of the analytics client and keeps the names of the events in a list the test
    // can read.
    auto analytics = std::make_shared<RecordingAnalytics>();
    InAppTrackingController::sharedInstance().setClientForTesting(analytics);
    for (const bool allowed : {true, false}) {
        SCOPED_TRACE(allowed);
        // The recorder serves both passes, so it is emptied to show that each press counts exactly
        // one use.
        analytics->events.clear();
        QZLocationMgr::sharedInstance().setUserAllowedLocation(allowed);
        openInbox();
        ComposeController2 *compose = openCompose(u"tt://compose/new"_s);
        compose->vicina();
        EXPECT_EQ(analytics->events, QStringList{u"Vicina Message"_s});
        AlertView *alert = AlertView::visibleAlert();
        // The alert depends on the permission alone. The picker opens in both passes, with the
        // alert as an addition and not a replacement.
        EXPECT_EQ(alert != nullptr, !allowed);
        if (alert) {
            EXPECT_EQ(alert->title(), u"Enable Location Services"_s);
            EXPECT_TRUE(alert->message().contains(settings.clientName()));
        }
        MultiServiceContactPicker *picker = compose->recipientPicker();
        ASSERT_NE(picker, nullptr);
        EXPECT_TRUE(picker->displayVicinaPicker());
        // The button opens the nearby tab without turning the screen into a Vicina request, a flag
        // that comes from the URL.
        EXPECT_FALSE(compose->isVicinaComposeRequest());
        resetScreens();
        mapScreens();
    }
    // Both shared instances outlive the test, so they are reset to keep the refused permission and
    // the recorder from reaching later tests.
    QZLocationMgr::resetSharedInstanceForTesting();
    InAppTrackingController::resetSharedInstanceForTesting();
}

TEST_F(ComposeSendTest, ScreenshotWithTokensAndSearchResults)
{
    // Both first names begin with "An", so the text typed below finds both people.
    writeAddressBook({person(u"Ann"_s, u"Archer"_s, {{u"mobile"_s, u"(555) 010-0100"_s}}),
                      person(u"Andy"_s, u"Miles"_s, {{u"work"_s, u"555-030-0300"_s}})});
    openInbox();
    ComposeController2 *compose = openCompose(u"tt://compose/new"_s);
    typeRecipient(compose, u"5551234"_s);
    compose->multiServiceContactPickerDidSelectObject(
        nullptr, rosterItem(chat, u"Alice@Example"_s, u"Alice A."_s), false);
    typeMessage(compose, u"See you at eight"_s);
    FinishCounter counter;
    // Added before the typing, so that the end of the search cannot be missed.
    compose->recipientPickerTextField()->dataSource()->model()->addDelegate(&counter);
    compose->recipientPickerTextField()->setFocus();
    input::type(compose->recipientPickerTextField(), u"An"_s);
    ASSERT_TRUE(deliver(counter));
    ASSERT_TRUE(waitUntil([&] { return compose->searchResultsShown(); }));
    EXPECT_TRUE(compose->recipientPickerTextField()->isShowingSearchResults());
    // The send bar leaves the space above the keyboard to the results.
    TableView *results = compose->recipientPickerTextField()->tableView();
    // A table without height would meet the next check trivially, so it has to have some first.
    ASSERT_GT(results->height(), 0);
    // The lower edge of the results is converted to the coordinates of the compose view, the ones
    // the send bar's y is given in, before the two are compared.
    EXPECT_LE(results->mapTo(compose->view(), QPoint(0, results->height())).y(),
              compose->sendBar()->y());
    EXPECT_TRUE(saveScreenshot(Application::sharedInstance().window().grab().toImage(),
                               u"Compose-tokens-and-results"_s));
    // The counter lives on the stack of this test, so it has to leave the model before it goes out
    // of scope.
    compose->recipientPickerTextField()->dataSource()->model()->removeDelegate(&counter);
}

// "Add to Contacts" on a typed number: on the new-person screen the person types a name and
// saves; the person is stored with that name and number, the screen goes, and the token shows the
// name. The book's file holds the person at the next start.
TEST_F(ComposeSendTest, AddContactStoresTheTypedNameAndRelabelsTheToken)
{
    openInbox();
    ComposeController2 *compose = openCompose(u"tt://compose/new"_s);
    typeRecipient(compose, u"5551234"_s);
    AppPickerTextField *field = compose->recipientPickerTextField();
    // value(0) gives null when the field has no cells, which the assertion below catches.
    auto *cell = qobject_cast<AppPickerViewCell *>(field->cellViews().value(0));
    ASSERT_NE(cell, nullptr);
    EXPECT_TRUE(cell->manualEntry());
    // The token's sheet answered "Add to Contacts".
    field->pickerCellDoAction(cell, AppPickerViewCell::AddToContacts);
    UnknownPersonViewController *person = compose->unknownPersonScreen();
    ASSERT_NE(person, nullptr);
    ASSERT_TRUE(waitUntil([&] { return person->isViewVisible(); }));
    // The contact gets the number in its formatted form, while the token keeps the bare digits as
    // its destination; both are checked after saving.
    const QString formatted = KolvoAdditions::stringAsPhoneNumber(u"5551234"_s);
    EXPECT_EQ(person->displayedPerson().phones,
              (QList<AddressBookStringValue>{{u"mobile"_s, formatted}}));
    // The screen first shows the unknown number; this button switches it to the form, and the name
    // fields are used from then on.
    UserInput::click(person->addButton());
    ASSERT_TRUE(person->isEditing());
    UserInput::click(person->firstNameField());
    UserInput::type(person->firstNameField(), u"Anna"_s);
    UserInput::click(person->lastNameField());
    UserInput::type(person->lastNameField(), u"Berg"_s);
    EXPECT_TRUE(saveScreenshot(Application::sharedInstance().window().grab().toImage(),
                               u"Compose-add-to-contacts-form"_s));
    ASSERT_TRUE(pressBarButton(*person->navigationController()->navigationBar(), u"Save"_s));

    ASSERT_TRUE(waitUntil([&] { return compose->isViewVisible(); }));
    const QList<AddressBookPerson> people = AddressBook::sharedInstance().allPeople();
    ASSERT_EQ(people.size(), 1);
    EXPECT_EQ(people[0].compositeName(), u"Anna Berg"_s);
    EXPECT_EQ(people[0].phones.value(0).value, formatted);
    // The cell must no longer count as pressed once the action started from it has ended.
    EXPECT_EQ(field->pressedCell(), nullptr);
    // The same cell is read as before: the token is relabelled in place, and it stops counting as
    // a manual entry now that a contact stands behind it. Its number and service stay the same.
    EXPECT_EQ(cell->label(), u"Anna Berg"_s);
    EXPECT_FALSE(cell->manualEntry());
    EXPECT_EQ(tokens(compose), QStringList{u"5551234@0"_s});
    EXPECT_TRUE(saveScreenshot(Application::sharedInstance().window().grab().toImage(),
                               u"Compose-token-after-add-to-contacts"_s));
    // Drops the book held in memory, so the next access has to read the person back from the file.
    AddressBook::resetSharedInstanceForTesting();
    ASSERT_EQ(AddressBook::sharedInstance().allPeople().size(), 1);
    EXPECT_EQ(AddressBook::sharedInstance().allPeople().first().compositeName(), u"Anna Berg"_s);
}

// Cancel on the new-person form stores nothing and leaves the token as it was.
TEST_F(ComposeSendTest, CancelledAddContactKeepsTheTokenAndTheBook)
{
    openInbox();
    ComposeController2 *compose = openCompose(u"tt://compose/new"_s);
    typeRecipient(compose, u"5551234"_s);
    AppPickerTextField *field = compose->recipientPickerTextField();
    auto *cell = qobject_cast<AppPickerViewCell *>(field->cellViews().value(0));
    ASSERT_NE(cell, nullptr);
    // Kept for the comparison at the end, because a saved contact would have changed the label.
    const QString label = cell->label();
    field->pickerCellDoAction(cell, AppPickerViewCell::AddToContacts);
    UnknownPersonViewController *person = compose->unknownPersonScreen();
    ASSERT_NE(person, nullptr);
    ASSERT_TRUE(waitUntil([&] { return person->isViewVisible(); }));
    UserInput::click(person->addButton());
    UserInput::click(person->firstNameField());
    UserInput::type(person->firstNameField(), u"Anna"_s);
    NavigationBar *bar = person->navigationController()->navigationBar();
    // Cancel ends the editing but stays on the person screen. It takes the back button to return
    // to the message.
    ASSERT_TRUE(pressBarButton(*bar, u"Cancel"_s));
    EXPECT_FALSE(person->isEditing());
    ASSERT_TRUE(bar->backButton());
    UserInput::click(bar->backButton());

    ASSERT_TRUE(waitUntil([&] { return compose->isViewVisible(); }));
    // The typed first name is thrown away with the form: no person is stored, and the token still
    // counts as entered by hand.
    EXPECT_TRUE(AddressBook::sharedInstance().allPeople().isEmpty());
    EXPECT_EQ(cell->label(), label);
    EXPECT_TRUE(cell->manualEntry());
}
