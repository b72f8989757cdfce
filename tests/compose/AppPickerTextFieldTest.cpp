/*
 * Drives the compose screen's recipient field the way a person does, by typing, tapping and
 * holding, and checks the tokens, remaining text, labels and owner calls that result. Each test
 * puts a field on a screen with a RecordingPickerOwner, whose `refuse` hook decides whether a
 * token may be added and whose logs show what the field told it. Time stands still unless a test
 * moves it through the manual scheduler, which governs both the search delay and the long press.
 * Stored recipients are read on a worker, so a final label can be checked only once
 * isReadingRecipients() is false. The fixture's `source` is replaced by each makeField call and
 * belongs to the newest field.
 */
#include "ComposeFixture.h"

#include "Classes/shell/screens/AppActionSheetController.h"
#include "Classes/shell/store/SqliteConnection.h"
#include "platform/ui/tables/TableView.h"
#include "tests/support/HeldFinger.h"

#include <QScrollArea>
#include <QScrollBar>

namespace {

// Gives the newest chip, since tokens are appended at the end. The result is null for a field
// without tokens and for a last view of another class, so callers assert on it before they go on.
AppPickerViewCell *lastCell(const TokenField *field)
{
    return field->cellViews().isEmpty()
               ? nullptr
               : qobject_cast<AppPickerViewCell *>(field->cellViews().last());
}

} // namespace

class AppPickerTextFieldTest : public ComposeFixture
{
protected:
    // The chat service's roster holds one available buddy.
    void setBuddy(const QString &id, const QString &displayName)
    {
        // The map carries a weak reference to the service, which is how a row picked from the
        // results can lead back to `chat`. The list is shared as const, so a later change means
        // setting a new list.
        chat->setRosterObjects(std::make_shared<const QVariantList>(QVariantList{QVariantMap{
            {u"id"_s, id},
            {u"display_name"_s, displayName},
            {u"presence"_s, u"available"_s},
            {ChatService::kChatServiceKey, QVariant::fromValue(ChatService::WeakRef(chat))}}}));
    }

    // A focused field on the top screen in which "555" was typed and the buddy "555 Pizza" is
    // listed for it.
    AppPickerTextField *fieldListingPizzaFor555(RecordingPickerOwner &owner)
    {
        // The roster is filled before anything is typed, so the search for "555" has the buddy to
        // find. His id "pizza" holds no digits; the match comes from the display name.
        setBuddy(u"pizza"_s, u"555 Pizza"_s);
        AppPickerTextField *field = makeField(topScreen()->view(), &owner);
        FinishCounter counter;
        // The counter listens before the typing starts, so no finished load is missed. It is a
        // local object known to the source by address, hence its removal before the function
        // returns.
        source->addDelegate(&counter);
        field->becomeFirstResponder();
        input::type(field, u"555"_s);
        // Without this step the search would wait forever, because the manual scheduler moves only
        // when told to. These checks are EXPECT and not ASSERT because a fatal gtest assertion
        // needs a function returning void.
        EXPECT_TRUE(deliver(counter));
        source->removeDelegate(&counter);
        EXPECT_TRUE(field->isShowingSearchResults());
        return field;
    }
};

TEST_F(AppPickerTextFieldTest, TypedNumbersBecomeTokensOnASeparatorOrReturn)
{
    ViewController *screen = topScreen();
    struct Case
    {
        const char *name;
        QString typed; // "\n" presses Return
        QStringList destinations;
        QString text; // what stays in the field
    };
    // A made token leaves a single blank as the field's text, and later typing follows it:
    // "555,1234 " gives the token "555" at the comma and then the text " 1234 ". Punctuation and
    // inner blanks are dropped, while a leading "+" or "00" is kept. Ten digits gain a "1" in
    // front, so "(555) 123-4567" becomes "15551234567", but seven digits stay as they are. Input
    // that is no number keeps its separator: "55," is refused where "555," is accepted, and so are
    // 31 digits.
    const QList<Case> cases = {
        {"comma", u"5551234,"_s, {u"5551234"_s}, u" "_s},
        {"semicolon", u"5551234;"_s, {u"5551234"_s}, u" "_s},
        {"return", u"5551234\n"_s, {u"5551234"_s}, u" "_s},
        {"two numbers", u"5551234,5559876;"_s, {u"5551234"_s, u"5559876"_s}, u" "_s},
        {"inner blanks", u"555 1234,"_s, {u"5551234"_s}, u" "_s},
        {"leading plus", u"+44 20 7946 0958,"_s, {u"+442079460958"_s}, u" "_s},
        {"leading 00", u"0044 20 7946 0958,"_s, {u"00442079460958"_s}, u" "_s},
        {"punctuation", u"(555) 123-4567,"_s, {u"15551234567"_s}, u" "_s},
        {"too short", u"55,"_s, {}, u"55,"_s},
        {"blank is no separator", u"5551234 "_s, {}, u"5551234 "_s},
        {"letters", u"555-CALL,"_s, {}, u"555-CALL,"_s},
        {"a name", u"Anna,"_s, {}, u"Anna,"_s},
        {"separator alone", u","_s, {}, u","_s},
        {"return on nothing", u"\n"_s, {}, {}},
        {"31 characters", QString(31, u'5') + u","_s, {}, QString(31, u'5') + u","_s},
        {"separator inside", u"555,1234 "_s, {u"555"_s}, u" 1234 "_s},
    };
    // Every row gets its own owner and field, so no token or leftover text of one row reaches the
    // next.
    for (const Case &c : cases) {
        RecordingPickerOwner owner;
        AppPickerTextField *field = makeField(screen->view(), &owner);
        input::type(field, c.typed);
        EXPECT_EQ(destinations(field), c.destinations) << c.name;
        EXPECT_EQ(field->text(), c.text) << c.name;
        // A number typed by hand goes to the texting service and is marked as a manual entry, both
        // on the recipient and on the chip that shows it.
        for (const TableItemPtr &object : field->cells()) {
            const auto recipient = RecipientItem::recipientOfObject(object);
            EXPECT_EQ(recipient->getChatService(), texting) << c.name;
            EXPECT_TRUE(recipient->manualEntry()) << c.name;
        }
        for (TokenView *cell : field->cellViews())
            EXPECT_TRUE(qobject_cast<AppPickerViewCell *>(cell)->manualEntry()) << c.name;
        // The field goes before its owner does: it was given a plain pointer to `owner`, which
        // ends with this pass of the loop.
        delete field;
    }
}

TEST_F(AppPickerTextFieldTest, TheOwnerMayRefuseATokenAndItsTextGoes)
{
    ViewController *screen = topScreen();
    RecordingPickerOwner owner;
    AppPickerTextField *field = makeField(screen->view(), &owner);
    // A compose screen refuses the same number twice on one service.
    owner.refuse = [field](const TableItemPtr &object) {
        // The comparison uses the recipient's normalized number and its service, not the typed
        // text, so "555-1234" equals the held "5551234". Returning true here makes
        // shouldAddCellWithObject answer false.
        const auto wanted = RecipientItem::recipientOfObject(object);
        for (const TableItemPtr &cell : field->cells()) {
            const auto held = RecipientItem::recipientOfObject(cell);
            if (held->getChatService() == wanted->getChatService() &&
                held->phoneNumber() == wanted->phoneNumber())
                return true;
        }
        return false;
    };
    input::type(field, u"5551234,"_s);
    input::type(field, u"555-1234,"_s);
    // The second number was refused: there is still one token, its typed text is gone and only the
    // blank remains, and the owner heard of a single addition, at index 0.
    EXPECT_EQ(destinations(field), QStringList{u"5551234"_s});
    EXPECT_EQ(field->text(), u" "_s);
    EXPECT_EQ(owner.log, QStringList{u"add 0"_s});

    // The same digits on another service are another recipient.
    field->addCellWithObject(RecipientItem::itemWithRecipient(
        u"x"_s, u"x"_s, Recipient::recipientWithPhoneNumber(u"5551234"_s, chat)));
    EXPECT_EQ(owner.log, (QStringList{u"add 0"_s, u"add 1"_s}));

    // Now everything is refused, even a number not held yet. The count stays at the two tokens
    // from before and the log does not grow, so a refusal is not reported as an addition.
    owner.refuse = [](const TableItemPtr &) {
        return true;
    };
    input::type(field, u"5559876;"_s);
    EXPECT_EQ(field->cells().size(), 2);
    EXPECT_EQ(field->text(), u" "_s);
    EXPECT_EQ(owner.log.size(), 2);
}

TEST_F(AppPickerTextFieldTest, TokensAreLabelledWithTheRecipientsName)
{
    // writeAddressBook numbers people from 1, so Anna's card has the record id 1 that the first
    // recipients row below refers to in ab_record_id.
    writeAddressBook({person(u"Anna"_s, u"Berg"_s, {{u"mobile"_s, u"555-0101"_s}})});
    // The stored recipient of Anna's number is linked to her card.
    exec(u"INSERT INTO recipients (destination, chat_service_id, ab_record_id) VALUES (?,?,?)"_s,
         {u"5550101"_s, 0, 1});
    // This row has no card. Its label has to come from display_name, on service 3, which is the
    // fixture's "Chat".
    exec(u"INSERT INTO recipients (destination, chat_service_id, display_name) VALUES (?,?,?)"_s,
         {u"bob"_s, 3, u"Bobby"_s});
    ViewController *screen = topScreen();
    RecordingPickerOwner owner;
    AppPickerTextField *field = makeField(screen->view(), &owner);

    // The name is set on the recipient itself, and no stored row exists for this number, so the
    // label must come from the object.
    auto named = Recipient::recipientWithPhoneNumber(u"5557777"_s, texting);
    named->setCompositeName(u"Carl Dahl"_s);
    auto unnamed = TableTextItem::itemWithText(u"plain item"_s);
    struct Case
    {
        const char *name;
        // Kept as a function so that the typing or adding happens inside the loop, after the
        // connection count has been taken.
        std::function<void()> act;
        QString label;
        bool manual;
    };
    // All rows act on the same field, so the tokens pile up and lastCell finds the one just added.
    // The item texts differ from the expected labels where it matters: the buddy's item says "b"
    // but the stored "Bobby" wins. For the short code, whose composite name is merely its own
    // number, the item's text "Twitter" is shown and the manual mark stays.
    const QList<Case> cases = {
        {"typed number of a card", [&] { input::type(field, u"555 0101,"_s); }, u"Anna Berg"_s,
         false},
        {"typed number without a card", [&] { input::type(field, u"5551234,"_s); }, u"5551234"_s,
         true},
        {"picked person",
         [&] {
             field->addCellWithObject(
                 RecipientItem::itemWithRecipient(u"Carl Dahl"_s, u"555 7777 (home)"_s, named));
         },
         u"Carl Dahl"_s, false},
        {"stored buddy name",
         [&] {
             field->addCellWithObject(RecipientItem::itemWithRecipient(
                 u"b"_s, u"(Chat)"_s, Recipient::recipientWithPhoneNumber(u"bob"_s, chat)));
         },
         u"Bobby"_s, false},
        {"item without a recipient", [&] { field->addCellWithObject(unnamed); }, u"plain item"_s,
         false},
        {"the microblog's short code",
         [&] {
             auto code = Recipient::recipientWithPhoneNumber(u"+40404"_s, texting);
             code->setCompositeName(u"+40404"_s);
             code->setManualEntry(true);
             field->addCellWithObject(RecipientItem::itemWithRecipient(u"Twitter"_s, {}, code));
         },
         u"Twitter"_s, true},
    };
    for (const Case &c : cases) {
        // The count is compared twice, right after the action and again once the worker's read has
        // come back, so a connection opened on the main thread in either phase fails the row.
        const int opened = SqliteConnection::mainThreadConnectionsForTesting();
        c.act();
        // The stored recipient is read on the field's worker: the main thread opens nothing.
        EXPECT_EQ(SqliteConnection::mainThreadConnectionsForTesting(), opened) << c.name;
        // The label may change when the stored recipient arrives, so the chip is looked at only
        // after the read has ended.
        ASSERT_TRUE(waitUntil([&] { return !field->isReadingRecipients(); })) << c.name;
        EXPECT_EQ(SqliteConnection::mainThreadConnectionsForTesting(), opened) << c.name;
        AppPickerViewCell *cell = lastCell(field);
        ASSERT_NE(cell, nullptr) << c.name;
        EXPECT_EQ(cell->label(), c.label) << c.name;
        EXPECT_EQ(cell->manualEntry(), c.manual) << c.name;
        // The chip is wide enough for its whole label (8 points of padding each side).
        EXPECT_GE(cell->width() - 16, QFontMetricsF(cell->font()).horizontalAdvance(c.label))
            << c.name;
    }
}

TEST_F(AppPickerTextFieldTest, APickedBuddyKeepsTheServiceItWasPickedOn)
{
    exec(u"INSERT INTO recipients (destination, chat_service_id, display_name) VALUES (?,?,?)"_s,
         {u"Alice@Example"_s, 3, u"Alice A."_s});
    ViewController *screen = topScreen();
    RecordingPickerOwner owner;
    AppPickerTextField *field = makeField(screen->view(), &owner);
    // The recipient is built while the service is still registered and carries it from then on.
    // The order matters: the test is about adding a recipient whose service has left the registry
    // in between.
    auto recipient = Recipient::recipientWithPhoneNumber(u"Alice@Example"_s, chat);
    // The service goes from the registry after the search listed its buddy.
    ChatServiceManager::sharedInstance().removeChatService(chat);
    field->addCellWithObject(
        RecipientItem::itemWithRecipient(u"Alice A."_s, u"(Chat)"_s, recipient));
    ASSERT_EQ(field->cells().size(), 1);
    EXPECT_EQ(labels(field), QStringList{u"Alice A."_s});
    // The token must hold the very same service object, not one looked up again in the registry.
    // The label above still comes out as "Alice A.".
    EXPECT_EQ(RecipientItem::recipientOfObject(field->cells().first())->getChatService(), chat);
}

TEST_F(AppPickerTextFieldTest, HoldingATypedNumberOffersAddToContacts)
{
    ViewController *screen = topScreen();
    RecordingPickerOwner owner;
    AppPickerTextField *field = makeField(screen->view(), &owner);
    input::type(field, u"5551234,"_s);
    AppPickerViewCell *cell = lastCell(field);
    ASSERT_NE(cell, nullptr);

    // A short press is a tap: it selects the token and opens nothing.
    HeldFinger finger(*scheduler, cell);
    finger.press();
    // The press alone starts the long press timer, and the release cancels it.
    EXPECT_TRUE(cell->isLongPressPending());
    finger.release();
    EXPECT_FALSE(cell->isLongPressPending());
    EXPECT_EQ(cell->menu(), nullptr);
    EXPECT_EQ(field->selectedCell(), cell);
    // Clears the selection made by the tap. Otherwise the later check that nothing is selected
    // could not tell whether the second release had selected the token.
    field->setSelectedCell(nullptr);

    // Held for the second: the sheet.
    finger.press();
    // hold() takes seconds and the constant is in milliseconds; dividing by 1000.0 keeps the
    // fraction. This stops a tenth of a second short of the limit, where no sheet may be up yet,
    // and the next hold supplies exactly the rest.
    finger.hold(AppPickerViewCell::kLongPressMs / 1000.0 - 0.1);
    EXPECT_EQ(cell->menu(), nullptr);
    finger.hold(0.1);
    ASSERT_NE(cell->menu(), nullptr);
    EXPECT_FALSE(cell->isLongPressPending());
    EXPECT_TRUE(cell->eatsTouches());
    ActionSheet *sheet = cell->menu()->actionSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->title(), u"Recipient"_s);
    QStringList titles;
    for (int i = 0; i < sheet->numberOfButtons(); ++i)
        titles << sheet->buttonTitleAtIndex(i);
    EXPECT_EQ(titles, (QStringList{u"Add to Contacts"_s, u"Cancel"_s}));
    // Presses are swallowed while the sheet is up: no tap selects the token.
    finger.release();
    EXPECT_EQ(field->selectedCell(), nullptr);
    sheet->pressButtonWithTitle(u"Add to Contacts"_s);
    EXPECT_FALSE(cell->eatsTouches());
    EXPECT_EQ(owner.log.last(), u"addContact 5551234"_s);
    // The pressed token is still remembered after the sheet has closed, because
    // updateInfoForPressedCell needs it once the person has been saved.
    EXPECT_EQ(field->pressedCell(), cell);
}

TEST_F(AppPickerTextFieldTest, TheSheetActsOnlyOnItsOfferedButton)
{
    ViewController *screen = topScreen();
    RecordingPickerOwner owner;
    AppPickerTextField *field = makeField(screen->view(), &owner);
    input::type(field, u"5551234,"_s);
    AppPickerViewCell *cell = lastCell(field);
    ASSERT_NE(cell, nullptr);
    struct Case
    {
        const char *name;
        int index; // pressed when offered, else reported as the platform would
        QString expected;
    };
    // The sheet has two buttons, so 0 and 1 are the only indexes it offers. Only 0 may reach the
    // owner; 5 and -1 stand for answers that match no button and must do nothing.
    const QList<Case> cases = {
        {"add to contacts", 0, u"addContact 5551234"_s},
        {"cancel", 1, {}},
        {"index never offered", 5, {}},
        {"no choice", -1, {}},
    };
    for (const Case &c : cases) {
        owner.log.clear();
        // The long press is called directly, without a finger or the timer, and opens a new sheet
        // for each row.
        cell->didLongPress();
        AppActionSheetController *menu = cell->menu();
        ASSERT_NE(menu, nullptr) << c.name;
        // An offered index goes through the sheet's own button. The others have no button to
        // press, so the dismissal is reported straight to the menu.
        if (c.index >= 0 && c.index < menu->numberOfButtons())
            menu->actionSheet()->pressButton(c.index);
        else
            menu->actionSheetDidDismissWithButtonIndex(menu->actionSheet(), c.index);
        EXPECT_EQ(owner.log.join(u','), c.expected) << c.name;
        EXPECT_FALSE(cell->eatsTouches()) << c.name;
        // When the menu was called directly, the sheet itself was never told to close. Whatever is
        // still visible is dismissed here without animation, so the next row starts with no dialog
        // up.
        for (DialogView *dialog : DialogView::visibleDialogs())
            dialog->dismissWithClickedButtonIndex(-1, false);
    }
}

TEST_F(AppPickerTextFieldTest, HoldingOtherTokensShowsNothing)
{
    ViewController *screen = topScreen();
    RecordingPickerOwner owner;
    AppPickerTextField *field = makeField(screen->view(), &owner);
    // A recipient with a name of its own is not a manual entry, so there is nothing to add to the
    // contacts.
    auto picked = Recipient::recipientWithPhoneNumber(u"5557777"_s, texting);
    picked->setCompositeName(u"Carl Dahl"_s);
    field->addCellWithObject(RecipientItem::itemWithRecipient(u"Carl Dahl"_s, u""_s, picked));
    lastCell(field)->didLongPress();
    EXPECT_EQ(lastCell(field)->menu(), nullptr);

    // A typed number in a field that is not on the top screen.
    AppPickerTextField offScreen;
    // This field has no parent and no data source. Typing still makes a manual token, so the
    // missing sheet below is due to where the field is and not to the kind of token.
    offScreen.setDelegate(&owner);
    input::type(&offScreen, u"5551234,"_s);
    ASSERT_NE(lastCell(&offScreen), nullptr);
    lastCell(&offScreen)->didLongPress();
    EXPECT_EQ(lastCell(&offScreen)->menu(), nullptr);
    // A long press that opens no sheet must not leave the chip swallowing touches, since no
    // dismissal would come to end that state.
    EXPECT_FALSE(lastCell(&offScreen)->eatsTouches());
    EXPECT_TRUE(ActionSheet::visibleActionSheets().isEmpty());
}

TEST_F(AppPickerTextFieldTest, ASavedPersonRelabelsThePressedTokenOnlyForItsNumber)
{
    ViewController *screen = topScreen();
    struct Case
    {
        const char *name;
        std::optional<AddressBookPerson> saved;
        QString label;
        bool manual;
    };
    // In the first row the matching number is the person's second one, "555-1234" against the
    // token's "5551234", so all the numbers have to be compared by their digits. A matching number
    // without a name changes nothing, and neither does a person with a different number. The empty
    // optional stands for leaving the contact screen without saving.
    const QList<Case> cases = {
        {"same number written otherwise",
         person(u"Eva"_s, u"Falk"_s, {{u"home"_s, u"555 0000"_s}, {u"mobile"_s, u"555-1234"_s}}),
         u"Eva Falk"_s, false},
        {"another number", person(u"Eva"_s, u"Falk"_s, {{u"mobile"_s, u"5559999"_s}}), u"5551234"_s,
         true},
        {"no name", person({}, {}, {{u"mobile"_s, u"5551234"_s}}), u"5551234"_s, true},
        {"nothing saved", std::nullopt, u"5551234"_s, true},
    };
    for (const Case &c : cases) {
        RecordingPickerOwner owner;
        AppPickerTextField *field = makeField(screen->view(), &owner);
        input::type(field, u"5551234,"_s);
        AppPickerViewCell *cell = lastCell(field);
        ASSERT_NE(cell, nullptr) << c.name;
        cell->didLongPress();
        ASSERT_NE(cell->menu(), nullptr) << c.name;
        cell->menu()->actionSheet()->pressButtonWithTitle(u"Add to Contacts"_s);
        // updateInfoForPressedCell works on the remembered token, so a row where none was
        // remembered would prove nothing.
        ASSERT_EQ(field->pressedCell(), cell) << c.name;
        // Called at once, without waiting for the worker, so that the read of the stored recipient
        // may still be under way when the name is set.
        field->updateInfoForPressedCell(c.saved);
        // The stored recipient's read, back after the person was saved, leaves the person's name.
        ASSERT_TRUE(waitUntil([&] { return !field->isReadingRecipients(); })) << c.name;
        EXPECT_EQ(cell->label(), c.label) << c.name;
        EXPECT_EQ(cell->manualEntry(), c.manual) << c.name;
        // The pressed token is forgotten in every row, including those that leave its label alone.
        EXPECT_EQ(field->pressedCell(), nullptr) << c.name;
        delete field;
    }
}

TEST_F(AppPickerTextFieldTest, ListedResultsTakeTheSeparatorAndATapMakesTheToken)
{
    RecordingPickerOwner owner;
    AppPickerTextField *field = fieldListingPizzaFor555(owner);
    EXPECT_EQ(owner.results.last(), u"show"_s);
    // With the rows of exactly this text listed, the comma is kept as text: "555" becomes "555,"
    // and no token is made, though the same input makes one when nothing is listed.
    input::type(field, u","_s);
    EXPECT_TRUE(field->cells().isEmpty());
    EXPECT_EQ(field->text(), u"555,"_s);

    TableView *results = field->tableView();
    // Stands for a tap on the first row. It replaces the typed text with the buddy's token and
    // hides the results.
    field->didSelectRowAtIndexPath(results, IndexPath{0, 0});
    EXPECT_EQ(labels(field), QStringList{u"555 Pizza"_s});
    const auto recipient = RecipientItem::recipientOfObject(field->cells().first());
    EXPECT_EQ(recipient->getChatService(), chat);
    // For a chat buddy phoneNumber() holds the buddy's id, not the digits of his display name.
    EXPECT_EQ(recipient->phoneNumber(), u"pizza"_s);
    EXPECT_FALSE(lastCell(field)->manualEntry());
    EXPECT_FALSE(field->isShowingSearchResults());
    EXPECT_EQ(owner.results.last(), u"hide"_s);
}

// The rows of "555" still listed while the search for the number typed since runs are no choice
// the person is making: the separator ends the number.
TEST_F(AppPickerTextFieldTest, AnEarlierTextsResultsDoNotTakeTheSeparator)
{
    RecordingPickerOwner owner;
    AppPickerTextField *field = fieldListingPizzaFor555(owner);
    // The scheduler is not advanced after this typing, so the rows on show are still those of
    // "555" while the text has grown to "5551234". The comma therefore makes the token.
    input::type(field, u"1234,"_s);
    EXPECT_EQ(destinations(field), QStringList{u"5551234"_s});
    EXPECT_EQ(field->text(), u" "_s);
}

TEST_F(AppPickerTextFieldTest, TakingTheFocusIgnoresTheScrollViewsRequests)
{
    // Records the two calls in order, so the test can see that they come as one pair and that the
    // ignoring ends again.
    class CountingScrollArea : public QScrollArea, public ScrollIgnoring
    {
    public:
        void startIgnoringScroll() override { calls << u"start"_s; }
        void stopIgnoringScroll() override { calls << u"stop"_s; }
        QStringList calls;
    };
    ViewController *screen = topScreen();
    auto *scrollView = new CountingScrollArea;
    scrollView->setParent(screen->view());
    // The view is 60 points high over content of 400, and the field is placed at 300 below, so it
    // starts out of sight and has to be scrolled to.
    scrollView->setGeometry(0, 0, 320, 60);
    auto *content = new QWidget;
    content->resize(320, 400);
    scrollView->setWidget(content);
    scrollView->show();
    RecordingPickerOwner owner;
    AppPickerTextField *field = makeField(content, &owner);
    field->setGeometry(0, 300, 320, 45);
    EXPECT_TRUE(field->becomeFirstResponder());
    EXPECT_EQ(scrollView->calls, (QStringList{u"start"_s, u"stop"_s}));

    // A selected token is brought into view.
    input::type(field, u"5551234,"_s);
    // Taking the focus or typing may have moved the view. Going back to the top makes a value
    // above 0 the work of the selection alone.
    scrollView->verticalScrollBar()->setValue(0);
    field->setSelectedCell(field->cellViews().first());
    EXPECT_GT(scrollView->verticalScrollBar()->value(), 0);
    // While a token is selected, the field's text is the selection marker in place of what it held
    // before.
    EXPECT_EQ(field->text(), TokenField::selectionMarker());
}

TEST_F(AppPickerTextFieldTest, TheTextAndItsMarkerCannotBeSelectedWhole)
{
    ViewController *screen = topScreen();
    RecordingPickerOwner owner;
    AppPickerTextField *field = makeField(screen->view(), &owner);
    field->becomeFirstResponder();
    // The first number becomes a token and "555" stays behind its marker blank, giving " 555".
    // Selecting everything would take in that blank too, and the next key would then replace it.
    input::type(field, u"5551234,555"_s);
    ASSERT_EQ(field->text(), u" 555"_s);
    input::key(field, Qt::Key_A, Qt::ControlModifier);
    EXPECT_FALSE(field->hasSelectedText());
    EXPECT_EQ(field->text(), u" 555"_s);
}

TEST_F(AppPickerTextFieldTest, ScreenshotOfTokensAndResults)
{
    writeAddressBook(
        {person(u"Anna"_s, u"Berg"_s, {{u"mobile"_s, u"555-0101"_s}, {u"home"_s, u"555-0102"_s}}),
         person(u"Anton"_s, u"Ek"_s, {{u"work"_s, u"+46 8 123 456"_s}})});
    setBuddy(u"andy"_s, u"Andy Chat"_s);
    ViewController *screen = topScreen();
    RecordingPickerOwner owner;
    AppPickerTextField *field = makeField(screen->view(), &owner);
    FinishCounter counter;
    source->addDelegate(&counter);
    field->becomeFirstResponder();
    // Both separators are used, giving two manual tokens. With the picked person added below, that
    // makes the three tokens asserted later.
    input::type(field, u"5551234,+44 20 7946 0958;"_s);
    auto picked = Recipient::recipientWithPhoneNumber(u"5557777"_s, texting);
    picked->setCompositeName(u"Carl Dahl"_s);
    field->addCellWithObject(RecipientItem::itemWithRecipient(u"Carl Dahl"_s, {}, picked));
    input::type(field, u"an"_s);
    ASSERT_TRUE(deliver(counter));
    ASSERT_EQ(field->cells().size(), 3);
    ASSERT_TRUE(field->isShowingSearchResults());
    // "an" finds four rows: Anna once for each of her two numbers, Anton once, and the buddy Andy.
    EXPECT_EQ(rowTexts(source).size(), 4);
    // Lets pending layout and paint events run before the window is grabbed. The picture is saved
    // under the given name, and the test compares it with no reference image.
    QCoreApplication::processEvents();
    const QImage shot = Application::sharedInstance().window().grab().toImage();
    EXPECT_FALSE(shot.isNull());
    EXPECT_TRUE(saveScreenshot(shot, u"ComposeRecipientField"_s));
}
