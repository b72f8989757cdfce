/*
 * Opens the compose screen by URL and checks what the person then sees: title, picker tab,
 * recipient tokens, message text, alerts, Send button and the placing of the bars. Input goes in
 * as key presses or as direct calls of the picker's delegate methods, and results are read back
 * through the fixture's tokens() and the send bar. Time for searches comes from a scheduler the
 * tests advance by hand, while waitUntil covers work that finishes in the event loop. Loops that
 * open the screen reset and map the screens again after each case, so that cases do not share a
 * screen.
 */
#include "ComposeScreenFixture.h"
#include "platform/ui/app/AlertView.h"
#include "tests/support/BarButtonChecks.h"

// Adds nothing to the fixture; it gives these tests a suite name apart from the sending tests,
// which derive from the same base.
class ComposeScreenTest : public ComposeScreenFixture
{
};

// The mode is the last path segment of the URL and reaches the screen through initWithName. A word
// that is not a known mode gives a plain new message, and the match is case-sensitive: "Forward"
// gets the title "New Message", not "Forward Message".
TEST_F(ComposeScreenTest, ModeGivesTitleAndFlags)
{
    struct Case
    {
        QString mode;
        QString title;
        bool vicina;
        bool onlineBuddies;
        bool quiplet;
    };
    const QList<Case> cases = {
        {u"new"_s, u"New Message"_s, false, false, false},
        {u"forward"_s, u"Forward Message"_s, false, false, false},
        {u"vicina"_s, u"New Message"_s, true, false, false},
        {u"onlinebuddies"_s, u"New Message"_s, false, true, false},
        {u"quiplet"_s, u"New Message"_s, false, false, true},
        {u"Forward"_s, u"New Message"_s, false, false, false},
        {u"anything"_s, u"New Message"_s, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode.toStdString());
        // Builds the screen without showing it. That matters for the flags, which are cleared once
        // the screen has been shown, as PickerOpensOnTheModesTab checks.
        auto *compose = qobject_cast<ComposeController2 *>(
            navigator().viewControllerForURL(u"tt://compose/"_s + c.mode));
        ASSERT_NE(compose, nullptr);
        EXPECT_EQ(compose->title(), c.title);
        EXPECT_EQ(compose->isVicinaComposeRequest(), c.vicina);
        EXPECT_EQ(compose->isOnlineBuddiesRequest(), c.onlineBuddies);
        EXPECT_EQ(compose->isQuipletRequest(), c.quiplet);
        EXPECT_TRUE(compose->persists());
        // The screen was never presented, so no navigation controller has taken it over and the
        // test deletes it itself.
        delete compose;
    }
}

TEST_F(ComposeScreenTest, PickerOpensOnTheModesTab)
{
    // The last case expects the picker on service 3, the id that tokens of the chat service carry,
    // so that service is made ready before a picker opens.
    chat->setIsReady(true);
    struct Case
    {
        QString mode;
        // Sharing decides between the first two cases: the mode is "vicina" in both, but the
        // picker lands on tab 0 with sharing and on the address book without it.
        bool shareLocation;
        int lastServiceId;
        bool displayVicina;
    };
    const QList<Case> cases = {
        {u"vicina"_s, true, 0, true},
        // Without sharing there is no nearby tab: the address book opens.
        {u"vicina"_s, false, ContactPicker::kAddressBookTag, true},
        {u"onlinebuddies"_s, false, 3, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode.toStdString() + (c.shareLocation ? " sharing" : ""));
        Settings::sharedInstance().setShareMyLocation(c.shareLocation);
        // The last service id is static and outlives each picker. Starting from the address book
        // keeps one case's tab from satisfying the next: the online buddies case has to move it to
        // 3 by itself.
        MultiServiceContactPicker::setLastServiceId(ContactPicker::kAddressBookTag);
        openInbox();
        // The picker covers the screen as soon as it shows.
        auto *compose =
            qobject_cast<ComposeController2 *>(navigator().openURL(u"tt://compose/"_s + c.mode));
        ASSERT_NE(compose, nullptr);
        // The picker is made some time after the URL has opened, so the pointer is awaited first
        // and its visibility second.
        ASSERT_TRUE(waitUntil([&] { return compose->recipientPicker() != nullptr; }));
        MultiServiceContactPicker *picker = compose->recipientPicker();
        ASSERT_TRUE(waitUntil([&] { return picker->isViewVisible(); }));
        EXPECT_EQ(MultiServiceContactPicker::lastServiceId(), c.lastServiceId);
        EXPECT_EQ(compose->recipientPicker()->displayVicinaPicker(), c.displayVicina);
        // Once shown, the screen goes the plain way.
        EXPECT_FALSE(compose->isVicinaComposeRequest());
        EXPECT_FALSE(compose->isOnlineBuddiesRequest());
        // The next case opens the same URLs, so mapping has to follow the reset and not come
        // before it.
        resetScreens();
        mapScreens();
    }
}

TEST_F(ComposeScreenTest, QuipletHasTheShortCodeAndTheCursorInTheMessage)
{
    openInbox();
    ComposeController2 *compose = openCompose(u"tt://compose/quiplet"_s);
    EXPECT_EQ(tokens(compose), QStringList{u"+40404@0"_s});
    EXPECT_TRUE(compose->sendBar()->textEditor()->hasFocus());

    // Taken away, the short code does not come back when the screen shows again.
    AppPickerTextField *field = compose->recipientPickerTextField();
    // The cursor starts in the message, so the field needs the focus before the backspaces can
    // reach its token. Two presses are sent for the one token.
    field->setFocus();
    input::backspace(field);
    input::backspace(field);
    ASSERT_TRUE(tokens(compose).isEmpty());
    // Opening the picker and cancelling it covers and uncovers the screen, which makes it appear a
    // second time without being built anew. The short code belongs to the first appearance.
    compose->showRecipientPicker();
    MultiServiceContactPicker *picker = compose->recipientPicker();
    ASSERT_TRUE(waitUntil([&] { return picker->isViewVisible(); }));
    compose->multiServiceContactPickerDidCancel(picker);
    ASSERT_TRUE(waitUntil([&] { return compose->isViewVisible(); }));
    EXPECT_TRUE(tokens(compose).isEmpty());
}

// The forwarded text reaches the editor exactly as it was, whatever it holds, cut to the limit.
TEST_F(ComposeScreenTest, ForwardedTextIsDecodedOnce)
{
    // The limit counts UTF-16 units, in which the emoji takes two. After 19 characters it would
    // end at 21, so the text is cut to 19; after 18 it ends at exactly 20 and stays, and the x
    // behind it is dropped.
    Settings::sharedInstance().setMaxMessageLength(20);
    struct Case
    {
        QString text;
        QString shown;
    };
    // The text "50% off %41" tells one decoding from two: its last part travels as %2541, which
    // decodes once to %41, and a second pass would turn that into the letter A.
    const QList<Case> cases = {
        {u"a & b = c"_s, u"a & b = c"_s},
        {u"#1 of 2?"_s, u"#1 of 2?"_s},
        {u"one\ntwo"_s, u"one\ntwo"_s},
        {u"50% off %41"_s, u"50% off %41"_s},
        {u"+1 555 über"_s, u"+1 555 über"_s},
        {u"0123456789abcdefghijKLMN"_s, u"0123456789abcdefghij"_s},
        // An emoji across the limit goes whole, never half of it.
        {u"0123456789abcdefghi\U0001F600x"_s, u"0123456789abcdefghi"_s},
        {u"0123456789abcdefgh\U0001F600x"_s, u"0123456789abcdefgh\U0001F600"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        openInbox();
        // Both values go into one arg() call, which fills the markers in a single pass. With two
        // chained calls the escapes of the text could be taken for markers: a plus sign becomes
        // %2B, and its %2 would be replaced by the thread id.
        ComposeController2 *compose =
            openCompose(u"tt://compose/forward?message_text=%1&initial_thread_id=%2"_s.arg(
                KolvoAdditions::stringWithPercentEscapes(c.text), u"7"_s));
        ASSERT_NE(compose, nullptr);
        EXPECT_EQ(compose->sendBar()->textEditor()->text(), c.shown);
        EXPECT_EQ(compose->initialThreadId(), u"7"_s);
        EXPECT_EQ(compose->title(), u"Forward Message"_s);
        resetScreens();
        mapScreens();
    }
}

// A text handed over in the URL wins over a saved state given to the same new screen.
TEST_F(ComposeScreenTest, InitialTextWinsOverRestoredState)
{
    openInbox();
    // The screen is built but not yet shown, so that the saved state can be handed to it before
    // its first appearance.
    auto *compose = qobject_cast<ComposeController2 *>(
        navigator().viewControllerForURL(u"tt://compose/forward?message_text=fwd"_s));
    ASSERT_NE(compose, nullptr);
    // The state uses keys that persistView writes: the message under "text" and one map per token
    // under "cellDescrs", with the service id as a string.
    compose->restoreView(
        {{u"text"_s, u"saved"_s},
         {u"cellDescrs"_s, QVariantList{QVariantMap{{u"phone_number"_s, u"5551234"_s},
                                                    {u"chat_service_id"_s, u"0"_s},
                                                    {u"text"_s, u"5551234"_s}}}}});
    navigator().rootViewController()->presentModalViewController(new NavigationController(compose),
                                                                 false);
    ASSERT_TRUE(waitUntil([&] { return compose->isViewVisible(); }));
    // The saved state is passed over as a whole: its token for 5551234 does not appear beside the
    // forwarded text either.
    EXPECT_EQ(compose->sendBar()->textEditor()->text(), u"fwd"_s);
    EXPECT_TRUE(tokens(compose).isEmpty());
}

// Every rule the To: line and the Send button follow, with two recipients at most.
TEST_F(ComposeScreenTest, RecipientRules)
{
    Settings::sharedInstance().setMaxDestinations(2);
    // Hands over a recipient as the picker's delegate call does, but with a null picker, so these
    // cases need no picker on screen.
    const auto pick = [](ComposeController2 *compose, const TableItemPtr &item) {
        compose->multiServiceContactPickerDidSelectObject(nullptr, item, false);
    };
    struct Case
    {
        const char *name;
        std::function<void(ComposeController2 *)> act;
        QStringList tokens;
        // Expected of allRecipientsAreValid() and of the Send button alike; the two must agree
        // once there is a message.
        bool valid;
    };
    // Two tokens are the same when number and service both match: 5551234 typed twice stays one
    // token, while 5551234 on services 0 and 3 makes two. Validity depends on the service as well,
    // since "12" is refused for texting while the chat id "Alice@Example" passes. Text not yet
    // made into a token counts too: beside a valid token, "5559" leaves Send on, but "55" or "zz"
    // turns it off.
    const QList<Case> cases = {
        {"nothing", [](ComposeController2 *) {}, {}, false},
        {"a typed number",
         [](ComposeController2 *c) { typeRecipient(c, u"5551234"_s); },
         {u"5551234@0"_s},
         true},
        {"the same number twice",
         [](ComposeController2 *c) {
             typeRecipient(c, u"5551234"_s);
             typeRecipient(c, u"5551234"_s);
         },
         {u"5551234@0"_s},
         true},
        {"the same digits on another service",
         [&](ComposeController2 *c) {
             typeRecipient(c, u"5551234"_s);
             pick(c, rosterItem(chat, u"5551234"_s, u"Digits"_s));
         },
         {u"5551234@0"_s, u"5551234@3"_s},
         true},
        {"over the cap",
         [](ComposeController2 *c) {
             // The first two numbers fill the cap of two. The third makes no token, and the result
             // is invalid although both tokens are good.
             typeRecipient(c, u"5551111"_s);
             typeRecipient(c, u"5552222"_s);
             typeRecipient(c, u"5553333"_s);
         },
         {u"5551111@0"_s, u"5552222@0"_s},
         false},
        {"a picked texting number too short",
         [&](ComposeController2 *c) { pick(c, rosterItem(texting, u"12"_s, u"Short"_s)); },
         {u"12@0"_s},
         false},
        {"a roster id that is no number",
         [&](ComposeController2 *c) { pick(c, rosterItem(chat, u"Alice@Example"_s, u"A"_s)); },
         {u"Alice@Example@3"_s},
         true},
        {"a number still typed",
         [](ComposeController2 *c) {
             // Without a Return the second number stays plain text in the field, so it is missing
             // from the tokens but still judged.
             typeRecipient(c, u"5551234"_s);
             input::type(c->recipientPickerTextField(), u"5559"_s);
         },
         {u"5551234@0"_s},
         true},
        {"a short number still typed",
         [](ComposeController2 *c) {
             typeRecipient(c, u"5551234"_s);
             input::type(c->recipientPickerTextField(), u"55"_s);
         },
         {u"5551234@0"_s},
         false},
        {"letters still typed",
         [](ComposeController2 *c) {
             typeRecipient(c, u"5551234"_s);
             input::type(c->recipientPickerTextField(), u"zz"_s);
         },
         {u"5551234@0"_s},
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        openInbox();
        ComposeController2 *compose = openCompose(u"tt://compose/new"_s);
        c.act(compose);
        EXPECT_EQ(tokens(compose), c.tokens);
        EXPECT_EQ(compose->allRecipientsAreValid(), c.valid);
        // Send is checked with a message in the editor, so that its state depends on the
        // recipients alone. Typing it moves the focus out of the "To:" field, so tokens and
        // validity are read before that.
        typeMessage(compose, u"hi"_s);
        EXPECT_EQ(compose->sendBar()->sendButton()->isEnabled(), c.valid);
        resetScreens();
        mapScreens();
    }
}

// At the cap a further recipient is refused where the person sees it: an alert says why, the typed
// number stays in the field, and Send stays off so the message cannot leave without it.
TEST_F(ComposeScreenTest, RecipientOverTheCapIsRefusedVisibly)
{
    Settings::sharedInstance().setMaxDestinations(2);
    openInbox();
    ComposeController2 *compose = openCompose(u"tt://compose/new"_s);
    // With the message in place from the start, a disabled Send button later on can be put down to
    // the recipients.
    typeMessage(compose, u"hi"_s);
    typeRecipient(compose, u"5551111"_s);
    AppPickerTextField *field = compose->recipientPickerTextField();
    // A comma ends a number just as Return does. This second token reaches the cap of two exactly,
    // which is still allowed and raises no alert.
    input::type(field, u"5552222,"_s);
    ASSERT_EQ(tokens(compose), (QStringList{u"5551111@0"_s, u"5552222@0"_s}));
    EXPECT_EQ(AlertView::visibleAlert(), nullptr);

    input::type(field, u"5553333,"_s);
    EXPECT_EQ(tokens(compose), (QStringList{u"5551111@0"_s, u"5552222@0"_s}));
    AlertView *alert = AlertView::visibleAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), u"Too Many Recipients"_s);
    // The message has to name the limit in force, here 2.
    EXPECT_TRUE(alert->message().contains(u"2"_s)) << alert->message().toStdString();
    EXPECT_EQ(field->typedText().trimmed(), u"5553333"_s);
    // The button may follow the field a turn of the event loop later, so its state is awaited
    // rather than read at once.
    ASSERT_TRUE(waitUntil([&] { return !compose->sendBar()->sendButton()->isEnabled(); }));
    saveScreenshot(Application::sharedInstance().window().grab().toImage(),
                   u"compose-recipient-cap"_s);

    // Return again, or a pick from the picker, is refused under the same notice, not a second.
    input::key(field, Qt::Key_Return);
    compose->multiServiceContactPickerDidSelectObject(
        nullptr, rosterItem(chat, u"buddy@example"_s, u"Buddy"_s), false);
    EXPECT_EQ(AlertView::visibleAlerts().size(), 1);
    EXPECT_EQ(tokens(compose).size(), 2);
    EXPECT_EQ(field->typedText().trimmed(), u"5553333"_s);

    // Once the notice is gone the number still waits and Send stays off.
    ASSERT_TRUE(alert->pressButtonWithTitle(u"OK"_s));
    ASSERT_TRUE(waitUntil([] { return AlertView::visibleAlert() == nullptr; }));
    EXPECT_FALSE(compose->sendBar()->sendButton()->isEnabled());
    EXPECT_FALSE(compose->allRecipientsAreValid());
}

// Typing on quickly after the results of a shorter text have shown: the comma still makes the
// token and Send comes on.
TEST_F(ComposeScreenTest, AnEarlierSearchDoesNotBlockTheComma)
{
    chat->setIsReady(true);
    // The buddy is called "555 Pizza" so that typing the digits 555 finds a row, which puts search
    // results on screen while a number is being typed.
    chat->setRosterObjects(std::make_shared<const QVariantList>(QVariantList{QVariantMap{
        {u"id"_s, u"pizza"_s},
        {u"display_name"_s, u"555 Pizza"_s},
        {u"presence"_s, u"available"_s},
        {ChatService::kChatServiceKey, QVariant::fromValue(ChatService::WeakRef(chat))}}}));
    openInbox();
    ComposeController2 *compose = openCompose(u"tt://compose/new"_s);
    typeMessage(compose, u"hi"_s);
    AppPickerTextField *field = compose->recipientPickerTextField();
    field->setFocus();
    input::type(field, u"555"_s);
    // The search starts only after a pause in typing. Advancing the scheduler by that delay runs
    // it without waiting in real time.
    scheduler->advance(PhoneNumbersDataSource::kSearchDelay);
    ASSERT_TRUE(waitUntil([&] { return field->isShowingSearchResults(); }));
    // The next search waits on its delay: the rows of "555" are still listed.
    input::type(field, u"1234,"_s);
    // The token is made from the typed text, 555 and 1234 together, and not from the buddy whose
    // row is still listed.
    EXPECT_EQ(tokens(compose), QStringList{u"5551234@0"_s});
    scheduler->advance(PhoneNumbersDataSource::kSearchDelay);
    EXPECT_TRUE(waitUntil([&] { return compose->sendBar()->sendButton()->isEnabled(); }));
    EXPECT_TRUE(waitUntil([&] { return !field->isShowingSearchResults(); }));
    saveScreenshot(Application::sharedInstance().window().grab().toImage(),
                   u"compose-comma-after-results"_s);
}

// The person types part of a name, then goes on to the message before the search has answered:
// the late results stay out of sight and the send bar stays where the message is typed.
TEST_F(ComposeScreenTest, ResultsArrivingAfterTheToFieldLostTheFocusStayHidden)
{
    chat->setIsReady(true);
    chat->setRosterObjects(std::make_shared<const QVariantList>(QVariantList{QVariantMap{
        {u"id"_s, u"pizza"_s},
        {u"display_name"_s, u"555 Pizza"_s},
        {u"presence"_s, u"available"_s},
        {ChatService::kChatServiceKey, QVariant::fromValue(ChatService::WeakRef(chat))}}}));
    openInbox();
    ComposeController2 *compose = openCompose(u"tt://compose/new"_s);
    AppPickerTextField *field = compose->recipientPickerTextField();
    field->setFocus();
    input::type(field, u"Piz"_s);
    // The scheduler has not moved since the typing, so the search is still pending when the focus
    // leaves the field.
    ASSERT_FALSE(field->isShowingSearchResults());

    typeMessage(compose, u"Two large ones"_s);
    ASSERT_FALSE(field->hasFocus());
    SendBar *bar = compose->sendBar();
    // Taken after the message is typed, since a growing editor may change the bar; from here on
    // the late results are all that could move it.
    const QRect barFrame = bar->geometry();
    scheduler->advance(PhoneNumbersDataSource::kSearchDelay);
    // The search ran: its rows arrived, for a field the person has left.
    const auto live = std::dynamic_pointer_cast<PhoneNumbersDataSource>(field->dataSource());
    ASSERT_TRUE(live);
    // Waiting for the results of "Piz" proves that the search has answered. Without this the
    // checks below could pass merely because the rows had not arrived yet.
    ASSERT_TRUE(waitUntil([&] { return live->resultsText() == u"Piz"_s; }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(field->isShowingSearchResults());
    EXPECT_FALSE(compose->searchResultsShown());
    EXPECT_EQ(bar->geometry(), barFrame);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_TRUE(bar->textEditor()->hasFocus());
    saveScreenshot(Application::sharedInstance().window().grab().toImage(),
                   u"compose-late-results-after-leaving-to"_s);

    // Back in the field, its search lists the rows again.
    field->setFocus();
    // The field kept "Piz", so this makes "Pizz", which still matches the buddy and starts a new
    // search, now with the focus in the field.
    input::type(field, u"z"_s);
    scheduler->advance(PhoneNumbersDataSource::kSearchDelay);
    EXPECT_TRUE(waitUntil([&] { return field->isShowingSearchResults(); }));
    EXPECT_TRUE(compose->searchResultsShown());
}

// Where the bars go: the keyboard and a growing message never leave the "To:" line less than its
// height, and the search results push the send bar out of the way.
TEST_F(ComposeScreenTest, LayoutKeepsTheTokenLine)
{
    struct Case
    {
        const char *name;
        int keyboard;
        int sendBar;
        bool results;
        QRect sendBarFrame;
        QRect scrollFrame;
    };
    // Frames are x, y, width and height in a view of 320 by 416. With a keyboard of 216 there are
    // 200 left; a bar of 49 then starts at 151 and the scroll view takes the 151 above it. A bar
    // of 155 leaves 45 for the "To:" line. With search results the bar starts at 200, behind the
    // keyboard, and the scroll view gets all 200.
    const QList<Case> cases = {
        {"no keyboard", 0, 49, false, {0, 367, 320, 49}, {0, 0, 320, 367}},
        {"keyboard", 216, 49, false, {0, 151, 320, 49}, {0, 0, 320, 151}},
        {"message as high as it may be", 216, 155, false, {0, 45, 320, 155}, {0, 0, 320, 45}},
        {"message higher than that", 216, 180, false, {0, 41, 320, 163}, {0, 0, 320, 45}},
        {"search results", 216, 49, true, {0, 200, 320, 49}, {0, 0, 320, 200}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // layoutFor is static and works from the numbers alone, so no screen has to be opened.
        const ComposeController2::Layout layout =
            ComposeController2::layoutFor(320, 416, c.keyboard, c.sendBar, c.results);
        EXPECT_EQ(layout.sendBar, c.sendBarFrame);
        EXPECT_EQ(layout.scrollView, c.scrollFrame);
    }
}

TEST_F(ComposeScreenTest, ScrollViewDropsOffsetsWhileIgnoringAndAboveTheTop)
{
    ComposeControllerScrollView view;
    view.resize(100, 50);
    auto *content = new QWidget;
    content->resize(100, 200);
    view.setWidget(content);
    view.show();
    // The content is 200 high in a view of 50, so the bottom lies at offset 150.
    view.scrollToBottom();
    EXPECT_EQ(view.contentOffset(), QPoint(0, 150));
    // An offset above the top is dropped and not clamped: the view stays at 150 instead of jumping
    // to 0.
    view.setContentOffset(QPoint(0, -10));
    EXPECT_EQ(view.contentOffset(), QPoint(0, 150));
    view.startIgnoringScroll();
    // Calls to start and stop ignoring nest. After two starts one stop is not enough, so both 20
    // and 30 are dropped; the second stop lets 40 through.
    view.startIgnoringScroll();
    view.setContentOffset(QPoint(0, 20));
    view.stopIgnoringScroll();
    view.setContentOffset(QPoint(0, 30));
    EXPECT_EQ(view.contentOffset(), QPoint(0, 150));
    view.stopIgnoringScroll();
    view.setContentOffset(QPoint(0, 40));
    EXPECT_EQ(view.contentOffset(), QPoint(0, 40));
}

// The bar is reached through the screen's navigation controller and its buttons are measured
// against the window, so a button cut off at the window's edge fails the test.
TEST_F(ComposeScreenTest, TheBarButtonsLieWholeInsideTheWindow)
{
    openInbox();
    ComposeController2 *compose = openCompose(u"tt://compose/new"_s);
    ASSERT_NE(compose, nullptr);
    ApplicationWindow &window = Application::sharedInstance().window();
    saveScreenshot(window.grab().toImage(), u"compose-bar"_s);
    // Cancel on the left, the Vicina button on the right.
    EXPECT_EQ(expectBarButtonsWhole(*compose->navigationController()->navigationBar(), window),
              std::make_pair(1, 1));
}
