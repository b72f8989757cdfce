/*
 * Checks the signature editor on two levels. The plain tests call the controller's static rules
 * for edits, counter and layout with fixed numbers, and the fixture tests go through the settings
 * menu, type, and leave. Leaving is what saves: goBack() turns a changed text into the pending
 * signature and queues one upload, while an unchanged visit does neither. The tests follow this
 * through Settings and settingsUploadsQueued().
 */
#include "SettingsMenuFixture.h"

#include "platform/ui/styles/StyledLabel.h"
#include "platform/ui/text/TextView.h"
#include "tests/support/BarButtonPress.h"

#include <gtest/gtest.h>

// The signature editor, typed into as a person types.
class SignatureSettingsTest : public SettingsMenuFixture
{
protected:
    // Set the stored signature before calling this, since the editor shows it on opening. ASSERT
    // cannot be used in a function that returns a value, so the checks here only record a failure,
    // and the caller must still test the result for null.
    SignatureSettingsController *openEditor()
    {
        auto *settingsMenu = open<SettingsController>(SettingsController::kURL);
        EXPECT_NE(settingsMenu, nullptr);
        tapRowWithText(settingsMenu, u"Signature"_s);
        auto *editor = top<SignatureSettingsController>();
        EXPECT_NE(editor, nullptr);
        // The pointer is tested inside the wait, so a missing editor ends in a failed check and
        // not in a crash.
        EXPECT_TRUE(waitUntil([&] { return editor && editor->isViewVisible(); }));
        return editor;
    }

    static QString counter(SignatureSettingsController *editor)
    {
        return editor->counterLabel()->text();
    }
};

TEST(SignatureEditRule, RefusesOnlyEditsThatGrowPastFifty)
{
    struct Case
    {
        int length;
        int replaced;
        QString replacement;
        bool allowed;
    };
    // An edit passes if the new length, length - replaced + replacement size, is at most 50 or is
    // shorter than before. So 48 - 0 + 3 = 51 is refused and 55 - 2 + 1 = 54 is allowed, but 55 -
    // 1 + 1 = 55 is not. Sizes are in UTF-16 units, so one emoji at 49 would make 51.
    const Case cases[] = {
        {49, 0, u"a"_s, true},
        {50, 0, u"a"_s, false},
        {50, 1, QString(), true}, // deleting at the limit
        {50, 5, u"abc"_s, true},  // a selection of 5 replaced by 3
        {48, 0, u"abc"_s, false}, // a paste that would make 51 is refused whole
        {48, 0, u"ab"_s, true},
        {55, 2, u"x"_s, true},         // a text already over the limit may shrink
        {55, 1, u"x"_s, false},        // but not stay as long with new text in it
        {0, 0, u"\U0001F600"_s, true}, // an emoji counts two
        {49, 0, u"\U0001F600"_s, false},
    };
    for (const Case &test : cases)
        EXPECT_EQ(
            SignatureSettingsController::allowsEdit(test.length, test.replaced, test.replacement),
            test.allowed)
            << test.length << " " << test.replaced << " " << test.replacement.toStdString();
}

TEST(SignatureCounter, ReadsTheSingularOnlyForOneLeft)
{
    // The number shown is 50 minus the length, so 49 typed characters leave 1, and 0 takes the
    // plural again.
    EXPECT_EQ(SignatureSettingsController::remainingText(49), u"1 Character Remaining"_s);
    EXPECT_EQ(SignatureSettingsController::remainingText(50), u"0 Characters Remaining"_s);
    EXPECT_EQ(SignatureSettingsController::remainingText(0), u"50 Characters Remaining"_s);
    EXPECT_EQ(SignatureSettingsController::remainingText(10), u"40 Characters Remaining"_s);
}

TEST(SignatureLayout, LeavesRoomForTheCounterAndTheKeyboard)
{
    auto layout = SignatureSettingsController::layoutFor(QSize(320, 416), 0);
    // The container has a margin of 10 at the left, top and right. It ends at 391, the counter
    // follows 5 lower with a height of 15, and 5 remain below it: 391 + 5 + 15 + 5 = 416. The text
    // view is inset by 5 on every side, in the container's own coordinates.
    EXPECT_EQ(layout.container, QRect(10, 10, 300, 381));
    EXPECT_EQ(layout.counter, QRect(0, 396, 320, 15));
    EXPECT_EQ(layout.textView, QRect(5, 5, 290, 371));
    layout = SignatureSettingsController::layoutFor(QSize(320, 416), 216);
    // The keyboard's 216 come off the height alone: 381 - 216 = 165 for the container, and the
    // counter moves up from 396 to 180.
    EXPECT_EQ(layout.container, QRect(10, 10, 300, 165));
    EXPECT_EQ(layout.counter, QRect(0, 180, 320, 15));
}

TEST_F(SignatureSettingsTest, TypingStopsAtFiftyAndLeavingMakesItPendingAndUploads)
{
    Settings &settings = Settings::sharedInstance();
    settings.setSignature(u"Old"_s);
    auto *editor = openEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->title(), u"Signature"_s);
    EXPECT_EQ(editor->textView()->text(), u"Old"_s);
    EXPECT_EQ(counter(editor), u"47 Characters Remaining"_s);
    EXPECT_TRUE(editor->textView()->hasFocus());

    TextView *text = editor->textView();
    // 45 characters after the 3 of "Old" make 48, so the whole line still fits and the next two
    // single characters reach the limit exactly.
    input::type(text, u" and a much longer line that runs on for ever"_s);
    EXPECT_EQ(text->text().size(), 48);
    input::type(text, u"!"_s);
    EXPECT_EQ(counter(editor), u"1 Character Remaining"_s);
    input::type(text, u"?"_s);
    EXPECT_EQ(text->text().size(), 50);
    EXPECT_EQ(counter(editor), u"0 Characters Remaining"_s);
    // At 50 both a typed and a pasted text are refused and the text stays as it is, while a
    // backspace still works.
    input::type(text, u"x"_s);
    EXPECT_EQ(text->text().size(), 50);
    input::paste(text, u"yy"_s);
    EXPECT_EQ(text->text().size(), 50);
    input::backspace(text);
    EXPECT_EQ(text->text().size(), 49);
    shoot(u"SignatureEditor"_s);
    // Typing alone queues nothing. The upload waits until the editor is left.
    EXPECT_EQ(settingsUploadsQueued(), 0);

    // Copied now because the editor and its text view may be gone once goBack() has returned.
    const QString typed = text->text();
    ASSERT_TRUE(goBack(editor));
    EXPECT_TRUE(settings.hasPendingSignature());
    EXPECT_EQ(settings.pendingSignature(), typed);
    // The confirmed signature is kept beside the pending one and does not change on leaving.
    EXPECT_EQ(settings.signature(), u"Old"_s);
    EXPECT_EQ(settingsUploadsQueued(), 1);
    // The menu shows the new text at once, before any reply.
    ASSERT_TRUE(waitUntil([] { return menu() && menu()->isViewVisible(); }));
    // value() gives an empty string if the menu has fewer rows, so a missing row fails the
    // comparison and does not stop the program.
    EXPECT_EQ(rowTexts(menu()).value(5), u"Signature ["_s + typed + u"]"_s);
    shoot(u"SettingsMenuPendingSignature"_s);
}

TEST_F(SignatureSettingsTest, ALongStoredSignatureShowsFiftyAndAnUnchangedVisitKeepsIt)
{
    Settings &settings = Settings::sharedInstance();
    const QString sixty = QString(60, u's');
    settings.setSignature(u"confirmed"_s);
    // With both set, the editor starts from the pending text and not from the confirmed one.
    settings.setPendingSignature(sixty);
    auto *editor = openEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->textView()->text(), QString(50, u's'));
    // Cutting 60 characters to 50 for display must not count as an edit. Otherwise a mere visit
    // would replace the stored text with the shorter one and upload it.
    EXPECT_FALSE(editor->isDirty());
    ASSERT_TRUE(goBack(editor));
    EXPECT_EQ(settings.pendingSignature(), sixty);
    EXPECT_EQ(settingsUploadsQueued(), 0);
}

TEST_F(SignatureSettingsTest, ClearThenLeaveStoresAnEmptyPendingSignature)
{
    Settings &settings = Settings::sharedInstance();
    settings.setSignature(u"Mine"_s);
    auto *editor = openEditor();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(pressBarButton(*editor->navigationController()->navigationBar(), u"Clear"_s));
    EXPECT_EQ(editor->textView()->text(), QString());
    EXPECT_EQ(counter(editor), u"50 Characters Remaining"_s);
    shoot(u"SignatureEditorCleared"_s);
    ASSERT_TRUE(goBack(editor));
    // The flag is checked as well as the text, because an empty pending signature is a real change
    // that has to be uploaded.
    EXPECT_TRUE(settings.hasPendingSignature());
    EXPECT_EQ(settings.pendingSignature(), QString());
    EXPECT_EQ(settingsUploadsQueued(), 1);
    ASSERT_TRUE(waitUntil([] { return menu() && menu()->isViewVisible(); }));
    // With an empty pending text the row drops its brackets and does not fall back to "Mine".
    EXPECT_EQ(rowTexts(menu()).value(5), u"Signature"_s);
}

TEST_F(SignatureSettingsTest, LeavingTrimsBlanksButKeepsLineBreaksAndTypingBackStillCounts)
{
    Settings &settings = Settings::sharedInstance();
    settings.setSignature(u"ab"_s);
    auto *editor = openEditor();
    ASSERT_NE(editor, nullptr);
    TextView *text = editor->textView();
    // Typing and deleting back to the starting text is still a change.
    input::type(text, u"c"_s);
    input::backspace(text);
    EXPECT_EQ(text->text(), u"ab"_s);
    // The editor remembers that an edit took place and does not compare the text with the one it
    // started from.
    EXPECT_TRUE(editor->isDirty());
    input::type(text, u" \t"_s);
    input::key(text, Qt::Key_Return);
    input::type(text, u"cd  "_s);
    ASSERT_TRUE(goBack(editor));
    // Only the two blanks after "cd" are cut. The space and tab before the line break are inside
    // the text and stay, as does the break itself.
    EXPECT_EQ(settings.pendingSignature(), u"ab \t\ncd"_s);
    EXPECT_EQ(settingsUploadsQueued(), 1);
}
