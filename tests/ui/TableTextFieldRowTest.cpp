// The grouped table's text-field rows on the platform text field: the veto, the keyboard
// options as a desktop keyboard gives them, the return chain and the first responder, typed
// with real key events.
#include "GroupedScreenSupport.h"

#include "platform/ui/text/TextFieldDelegate.h"

#include <QAction>
#include <QTest>

namespace {

// Key events are sent to real text fields inside table rows, and the checks read the results back
// through the row items: text, first responder, keyboard and scroll position. One fixture builds
// two rows linked by a next-item pointer, both reporting to a shared delegate that logs what it is
// asked and can refuse an edit or a Return. The rows are configured first and then handed to the
// screen, whose sections hold the same objects the tests keep. A second fixture starts bare, and
// its tests build longer forms to check scrolling and the room above the keyboard.
class DigitRefusingDelegate : public TextFieldDelegate
{
public:
    // Judges the whole replacement at once: one digit anywhere refuses all of it, so `a1` would be
    // turned down entirely. An empty replacement has nothing to refuse and passes.
    bool textFieldShouldChangeCharactersInRange(TextField *, const TextRange &,
                                                const QString &replacement) override
    {
        // Logged before the loop, whose early return would otherwise leave refused text out of the
        // list.
        asked.append(replacement);
        for (const QChar c : replacement) {
            if (c.isDigit())
                return false;
        }
        return true;
    }
    bool textFieldShouldReturn(TextField *field) override
    {
        returned.append(field);
        return allowReturn;
    }

    QStringList asked;
    QList<TextField *> returned;
    // Read at each Return, so a test can change the answer midway without setting the delegate
    // again.
    bool allowReturn = true;
};

using Kb = TextInputTraits::KeyboardType;
using Caps = TextInputTraits::AutocapitalizationType;
using Return = TextInputTraits::ReturnKeyType;

} // namespace

class TableTextFieldRowTest : public UiFixture
{
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        shownWindow();
        user = TableTextFieldItem::itemWithCaption("Username", "", "enter username");
        user->setAutocapitalizationType(Caps::None);
        user->setAutocorrectionType(TextInputTraits::AutocorrectionType::No);
        user->setClearButtonMode(TextField::ClearButtonMode::WhileEditing);
        user->setReturnKeyType(Return::Next);
        password = TableTextFieldItem::itemWithCaption("Password", "", "enter password");
        password->setAutocapitalizationType(Caps::None);
        password->setSecureTextEntry(true);
        password->setReturnKeyType(Return::Done);
        // `password` gets no next item, so a Return there has nowhere to go on to and ends the
        // editing.
        user->setNextItem(password);
        user->setDelegate(&delegate);
        password->setDelegate(&delegate);
        // A lambda cannot capture members by name; these copies also let it share ownership of the
        // rows instead of holding the fixture.
        auto u = user;
        auto p = password;
        screen = openGroupedScreen(
            this, "CredentialsScreen", "tt://credentials", [u, p]() -> GroupedTestScreen::Sections {
                // Section 0 holds the two fields, at {0, 0} and {0, 1}, and section 1 the button;
                // the second list gives the section titles in the same order.
                return {{{u, p}, {TableButtonItem::itemWithText("Login")}}, {"Credentials", ""}};
            });
        // A fatal failure during set-up makes GoogleTest skip the test body, so the tests use
        // `screen` without checking it again.
        ASSERT_NE(screen, nullptr);
    }

    // Declared ahead of the rows, so the fixture lets go of its rows before this object, whose
    // address they were given, is destroyed.
    DigitRefusingDelegate delegate;
    std::shared_ptr<TableTextFieldItem> user;
    std::shared_ptr<TableTextFieldItem> password;
    GroupedTestScreen *screen = nullptr;
};

TEST_F(TableTextFieldRowTest, TheRowIsAPlatformFieldWithTheVetoAndThePlaceholder)
{
    TextField *field = user->textField();
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->isVisible());
    EXPECT_EQ(field->placeholder(), "enter username");
    ASSERT_TRUE(user->becomeFirstResponder());
    // Five separate edits: `7` is refused on its own and the `e` after it still goes in, leaving
    // `anne`.
    QTest::keyClicks(field, "ann7e");
    EXPECT_EQ(user->text(), "anne");
    EXPECT_TRUE(delegate.asked.contains("7"));

    // The clear button shows while editing a field with text, and clears it.
    EXPECT_TRUE(field->isClearButtonVisible());
    field->pressClearButton();
    EXPECT_EQ(user->text(), "");
    // Text goes back in before the editing ends, so the hidden button below comes from the end of
    // editing and not from an empty field.
    QTest::keyClicks(field, "bob");
    ASSERT_TRUE(user->resignFirstResponder());
    EXPECT_FALSE(field->isClearButtonVisible());
    user->setClearButtonMode(TextField::ClearButtonMode::Always);
    EXPECT_TRUE(field->isClearButtonVisible());

    // Secure entry shows no letters.
    ASSERT_TRUE(password->becomeFirstResponder());
    QTest::keyClicks(password->textField(), "secret");
    EXPECT_EQ(password->text(), "secret");
    EXPECT_NE(password->textField()->displayText(), "secret");
}

TEST_F(TableTextFieldRowTest, ReturnWalksTheChainAndDoneGivesUpTheKeyboard)
{
    ASSERT_TRUE(user->becomeFirstResponder());
    EXPECT_TRUE(Keyboard::sharedInstance().isVisible());
    QTest::keyClick(user->textField(), Qt::Key_Return);
    EXPECT_EQ(delegate.returned, QList<TextField *>{user->textField()});
    EXPECT_TRUE(password->isFirstResponder());
    QTest::keyClick(password->textField(), Qt::Key_Return);
    EXPECT_FALSE(password->isFirstResponder());
    EXPECT_FALSE(Keyboard::sharedInstance().isVisible());

    // A delegate that keeps the Return keeps the keyboard where it is.
    delegate.allowReturn = false;
    ASSERT_TRUE(user->becomeFirstResponder());
    QTest::keyClick(user->textField(), Qt::Key_Return);
    EXPECT_TRUE(user->isFirstResponder());
    // A disabled next field is passed over: with nothing after it the keyboard stays.
    delegate.allowReturn = true;
    password->setEnabled(false);
    QTest::keyClick(user->textField(), Qt::Key_Return);
    EXPECT_TRUE(user->isFirstResponder());
    EXPECT_FALSE(password->becomeFirstResponder());
    // QTest sends keys straight to the given widget, focus or not, so this shows that the disabled
    // field itself drops them.
    QTest::keyClicks(password->textField(), "x");
    EXPECT_EQ(password->text(), "");
}

TEST_F(TableTextFieldRowTest, KeyboardTypesRefuseWhatTheirKeyboardCannotType)
{
    struct Case
    {
        Kb keyboard;
        const char *typed;
        const char *kept;
        Qt::InputMethodHint hint;
    };
    const Case cases[] = {
        {Kb::EmailAddress, "ann @example.com", "ann@example.com", Qt::ImhEmailCharactersOnly},
        {Kb::URL, "www.example .com/a b", "www.example.com/ab", Qt::ImhUrlCharactersOnly},
        {Kb::NumberPad, "12a3-4", "1234", Qt::ImhDigitsOnly},
        {Kb::PhonePad, "+1 (555) 01a*#", "+1 (555) 01*#", Qt::ImhDialableCharactersOnly},
        // A postal code keyboard starts on numbers and punctuation but has letters too.
        {Kb::NumbersAndPunctuation, "SW1A 1AA", "SW1A 1AA", Qt::ImhPreferNumbers},
        {Kb::Default, "a b-c", "a b-c", Qt::ImhNone},
    };
    delegate.asked.clear();
    // The fixture's delegate refuses digits and would spoil the number cases, so it is taken out
    // first.
    user->setDelegate(nullptr);
    for (const Case &c : cases) {
        // Without this the text of the case before would stay in front of what is typed next.
        user->setText(QString());
        user->setKeyboardType(c.keyboard);
        ASSERT_TRUE(user->becomeFirstResponder());
        QTest::keyClicks(user->textField(), c.typed);
        EXPECT_EQ(user->text(), QString::fromLatin1(c.kept)) << c.typed;
        // The query answers with a plain integer in a variant; it is turned back into flags so
        // that one bit can be tested while others may be set as well.
        const auto hints =
            Qt::InputMethodHints(user->textField()->inputMethodQuery(Qt::ImHints).toInt());
        if (c.hint != Qt::ImhNone)
            EXPECT_TRUE(hints.testFlag(c.hint)) << c.typed;
    }
    // Text set in code is the screen's own and is never filtered.
    user->setKeyboardType(Kb::NumberPad);
    user->setText("12 ab");
    EXPECT_EQ(user->text(), "12 ab");
}

TEST_F(TableTextFieldRowTest, LowerCaseLettersAreCapitalisedWhereTheFieldAsksForIt)
{
    struct Case
    {
        Caps caps;
        bool secure;
        const char *typed;
        const char *shown;
    };
    const Case cases[] = {
        {Caps::Words, false, "anna maria", "Anna Maria"},
        // Sentences are the typist's to start with Shift on a desktop.
        {Caps::Sentences, false, "hi there. yes! ok", "hi there. yes! ok"},
        {Caps::AllCharacters, false, "us", "US"},
        {Caps::None, false, "anna", "anna"},
        // A password is exactly what was typed.
        {Caps::AllCharacters, true, "pw", "pw"},
    };
    user->setDelegate(nullptr);
    for (const Case &c : cases) {
        user->setText(QString());
        user->setAutocapitalizationType(c.caps);
        user->setSecureTextEntry(c.secure);
        ASSERT_TRUE(user->becomeFirstResponder());
        QTest::keyClicks(user->textField(), c.typed);
        EXPECT_EQ(user->text(), QString::fromLatin1(c.shown)) << c.typed;
    }
    // A letter typed with Shift stays as typed; letters inside a word are left alone.
    user->setSecureTextEntry(false);
    user->setAutocapitalizationType(Caps::Words);
    user->setText(QString());
    // The typed `D` stays a capital and the `c` stays small: `Words` touches only the first letter
    // of a word.
    QTest::keyClicks(user->textField(), "McDonald");
    EXPECT_EQ(user->text(), "McDonald");
}

TEST_F(TableTextFieldRowTest, RowsWriteInTheRowsFontAndLookLikeAForm)
{
    // The cast is unchecked and holds because row {0, 0} is a text-field row; the assertion after
    // it catches only a missing cell.
    auto *cell =
        static_cast<TableControlCell *>(screen->tableView()->cellForRowAtIndexPath({0, 0}));
    ASSERT_NE(cell, nullptr);
    const QFont rowFont = TableViewCell::textFont();
    EXPECT_EQ(cell->textLabel()->font(), rowFont);
    EXPECT_EQ(user->textField()->font().family(), rowFont.family());
    // `QFont` gives -1 for the pixel size when the font was set in points and the other way round,
    // so both sizes are compared.
    EXPECT_EQ(user->textField()->font().pixelSize(), rowFont.pixelSize());
    EXPECT_EQ(user->textField()->font().pointSizeF(), rowFont.pointSizeF());
    EXPECT_EQ(screen->tableView()->rectForRowAtIndexPath({0, 0}).height(),
              TableViewCell::defaultRowHeight);
    EXPECT_EQ(user->textField()->geometry().left(), TableViewCell::groupedMargin +
                                                        TableViewCell::padding +
                                                        TableControlCell::captionWidth);

    // The captions are whole and the two fields line up.
    EXPECT_GE(cell->textLabel()->width(),
              cell->textLabel()->fontMetrics().horizontalAdvance("Username"));
    EXPECT_EQ(password->textField()->geometry().left(), user->textField()->geometry().left());

    ASSERT_TRUE(user->becomeFirstResponder());
    QTest::keyClicks(user->textField(), "anne");
    ASSERT_TRUE(password->becomeFirstResponder());
    QTest::keyClicks(password->textField(), "pw");
    ASSERT_TRUE(saveScreenshot(windowImage(), "TableTextFieldRows"));
}

class LongFormTest : public UiFixture
{
};

TEST_F(LongFormTest, AFieldOffScreenIsScrolledIntoSightToTakeTheKeyboard)
{
    shownWindow();
    QList<std::shared_ptr<TableTextFieldItem>> fields;
    // The same items are in two lists: `fields` keeps the type that gives access to the text
    // field, `rows` the general type a section takes.
    QList<TableItemPtr> rows;
    for (int i = 0; i < 14; ++i) {
        auto item = TableTextFieldItem::itemWithCaption(QStringLiteral("Field %1").arg(i + 1));
        item->setReturnKeyType(i == 13 ? Return::Done : Return::Next);
        if (!fields.isEmpty())
            fields.last()->setNextItem(item);
        fields.append(item);
        rows.append(item);
    }
    GroupedTestScreen *screen = openGroupedScreen(this, "LongFormScreen", "tt://longform",
                                                  [rows]() -> GroupedTestScreen::Sections {
                                                      return {{rows}, {"Profile"}};
                                                  });
    ASSERT_NE(screen, nullptr);
    TableView *table = screen->tableView();
    ASSERT_LT(table->height(), table->contentSize().height());
    ASSERT_FALSE(fields.at(12)->textField()->isVisible());

    // Code asks a row below the screen for the keyboard.
    ASSERT_TRUE(fields.at(12)->becomeFirstResponder());
    EXPECT_TRUE(fields.at(12)->textField()->isVisible());
    // The rectangle is in content coordinates, so the visible part runs from the offset to the
    // offset plus the table's height.
    const QRect row = table->rectForRowAtIndexPath({0, 12});
    EXPECT_GE(row.top(), table->contentOffset().y());
    EXPECT_LE(row.bottom(), table->contentOffset().y() + table->height());

    // Return walks on to the next row, scrolled into sight too.
    table->setContentOffset(QPoint(0, 0));
    ASSERT_TRUE(fields.at(0)->becomeFirstResponder());
    for (int i = 0; i < 13; ++i)
        QTest::keyClick(fields.at(i)->textField(), Qt::Key_Return);
    EXPECT_TRUE(fields.at(13)->isFirstResponder());
    EXPECT_TRUE(fields.at(13)->textField()->isVisible());
    QTest::keyClicks(fields.at(13)->textField(), "last");
    EXPECT_EQ(fields.at(13)->text(), "last");
    ASSERT_TRUE(saveScreenshot(windowImage(), "TableTextFieldLongForm"));
}

TEST_F(LongFormTest, TheRowBeingEditedStaysAboveTheKeyboard)
{
    // Gives the keyboard a size on screen, so that it covers the bottom of the window; this comes
    // before the field takes the focus.
    Keyboard::sharedInstance().setSizes(QSize(320, 216), QSize(480, 162));
    shownWindow();
    QList<TableItemPtr> rows;
    std::shared_ptr<TableTextFieldItem> zip;
    for (int i = 0; i < 8; ++i) {
        auto item = TableTextFieldItem::itemWithCaption(QStringLiteral("Field %1").arg(i + 1));
        rows.append(item);
        zip = item;
    }
    GroupedTestScreen *screen = openGroupedScreen(this, "KeyboardFormScreen", "tt://keyboardform",
                                                  [rows]() -> GroupedTestScreen::Sections {
                                                      return {{rows}, {"Location"}};
                                                  });
    ASSERT_NE(screen, nullptr);
    TableView *table = screen->tableView();
    // The last row is on screen before the keyboard comes up, under where it will be.
    const QRect row = table->rectForRowAtIndexPath({0, 7});
    // With the table not yet scrolled, content and table coordinates agree, so the row's bottom
    // can be compared with the height directly.
    ASSERT_LE(row.bottom(), table->height());
    ASSERT_TRUE(zip->becomeFirstResponder());
    ASSERT_TRUE(Keyboard::sharedInstance().isVisible());
    const int keyboardTop = Keyboard::sharedInstance().bounds().top();
    // A y equal to the height is one past the widget's last line, so mapped to the window it may
    // equal the keyboard's top without any overlap.
    const int rowBottom =
        zip->textField()
            ->parentWidget()
            ->mapTo(table->window(), QPoint(0, zip->textField()->parentWidget()->height()))
            .y();
    EXPECT_LE(rowBottom, keyboardTop);
    EXPECT_TRUE(zip->isFirstResponder());
    ASSERT_TRUE(saveScreenshot(windowImage(), "TableTextFieldAboveKeyboard"));
    // The keyboard is one shared instance, so it is reset here, after the last step that depends
    // on the sizes given above.
    Keyboard::resetForTesting();
}
