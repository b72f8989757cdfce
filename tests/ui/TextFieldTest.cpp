/*
 * Drives a focused text field through typed, pasted, deleted and input-method edits, then checks
 * what its delegate was asked and what the field holds. The fixture hosts one field and wires it
 * to a recording delegate, whose optional rule decides whether an edit goes through. Tests act
 * through the input helpers and compare the delegate's logs with the field's text and signal
 * counts. Each logged range refers to the text as it stood before that edit, so the expected
 * values depend on the order of the steps.
 */
#include "InputTestSupport.h"
#include "TableTestSupport.h"

#include "platform/ui/text/TextField.h"
#include "platform/ui/text/TextFieldDelegate.h"

#include <QAction>

namespace {

struct FieldEdit
{
    TextRange range;
    QString replacement;
};

// Records every question and answers with a rule.
class RecordingFieldDelegate : public TextFieldDelegate
{
public:
    // Logs the question before the rule runs, so refused edits are listed too. With no rule set,
    // every edit is accepted; the check also keeps an empty std::function from being called, which
    // would throw.
    bool textFieldShouldChangeCharactersInRange(TextField *, const TextRange &range,
                                                const QString &replacement) override
    {
        edits.append({range, replacement});
        return allow ? allow(range, replacement) : true;
    }
    bool textFieldShouldReturn(TextField *) override
    {
        ++returns;
        return true;
    }
    // Separate from the edit rule, so a test can refuse the clear button while edits stay allowed.
    bool textFieldShouldClear(TextField *) override { return allowsClear; }
    void textFieldDidBeginEditing(TextField *) override { events.append("begin"); }
    void textFieldDidEndEditing(TextField *) override { events.append("end"); }

    std::function<bool(const TextRange &, const QString &)> allow;
    QList<FieldEdit> edits;
    QStringList events;
    int returns = 0;
    bool allowsClear = true;
};

} // namespace

class TextFieldTest : public UiFixture
{
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        host = std::make_unique<QWidget>();
        host->resize(320, 100);
        field = new TextField(host.get());
        field->setGeometry(10, 10, 300, 31);
        field->setDelegate(&delegate);
        host->show();
        // Qt gives keyboard focus only to widgets in the active window, so this has to come before
        // the field is asked to take focus.
        QApplication::setActiveWindow(host.get());
        ASSERT_TRUE(field->becomeFirstResponder());
        // Taking focus has just logged a "begin"; dropping it lets tests compare the list with
        // their own events alone.
        delegate.events.clear();
    }

    // Owns the field as its Qt parent. Members are destroyed in reverse order, so the delegate
    // goes before the host and the field briefly outlives it.
    std::unique_ptr<QWidget> host;
    TextField *field = nullptr;
    RecordingFieldDelegate delegate;
};

TEST_F(TextFieldTest, EveryKindOfEditReachesTheDelegateAsRangeAndReplacement)
{
    int edited = 0;
    QObject::connect(field, &TextField::editingChanged, [&] { ++edited; });
    // The text runs "abc", then "ac" after the cursor steps left to 2 and "b" is deleted, then
    // "aXYc" after the paste at 1. The commit replaces the selected "aX", leaving the new
    // character followed by "Yc".
    input::type(field, "abc");
    input::key(field, Qt::Key_Left);
    input::backspace(field);                                 // deletes "b"
    input::paste(field, "XY");                               // at the cursor between "a" and "c"
    field->setSelection(0, 2);                               // "aX"
    input::commit(field, QString::fromUtf8("\xe4\xbd\xa0")); // input method text over a selection
    EXPECT_EQ(field->text(), QString::fromUtf8("\xe4\xbd\xa0") + "Yc");
    // Each range is a start and a length: {1, 1} with an empty replacement deletes "b", while {1,
    // 0} inserts without replacing.
    const QList<FieldEdit> expected{{{0, 0}, "a"},  {{1, 0}, "b"},
                                    {{2, 0}, "c"},  {{1, 1}, ""},
                                    {{1, 0}, "XY"}, {{0, 2}, QString::fromUtf8("\xe4\xbd\xa0")}};
    // Must stop the test on a mismatch, because the loop indexes both lists by the expected size.
    ASSERT_EQ(delegate.edits.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(delegate.edits[i].range, expected[i].range) << i;
        EXPECT_EQ(delegate.edits[i].replacement, expected[i].replacement) << i;
    }
    // One signal per edit, not per character: the two-character paste counts once, giving six.
    EXPECT_EQ(edited, expected.size());
}

TEST_F(TextFieldTest, RefusedEditsLeaveTextAndSignalsAlone)
{
    field->setText("12345");
    field->setCursorPosition(5);
    // A five-character limit, deletions always allowed.
    delegate.allow = [this](const TextRange &range, const QString &replacement) {
        // Computes the length after the edit. Typing "6" gives 5 + 1 - 0 = 6 and is refused;
        // pasting "abcde" over a selected "1234" gives 4 + 5 - 4 = 5 and passes.
        return replacement.isEmpty() ||
               field->text().size() + replacement.size() - range.length <= 5;
    };
    // Connected after setText, so the initial text isn't counted.
    int changed = 0;
    QObject::connect(field, &QLineEdit::textChanged, [&] { ++changed; });
    input::type(field, "6");
    input::paste(field, "789");
    input::commit(field, "x");
    EXPECT_EQ(field->text(), "12345");
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(delegate.edits.size(), 3);
    input::backspace(field);
    EXPECT_EQ(field->text(), "1234");
    field->selectAll();
    input::paste(field, "abcde"); // replaces all five... of four: exactly the limit
    EXPECT_EQ(field->text(), "abcde");
}

TEST_F(TextFieldTest, TextSetInCodeIsNeverVetoed)
{
    delegate.allow = [](const TextRange &, const QString &) {
        return false;
    };
    field->setText("hello");
    EXPECT_EQ(field->text(), "hello");
    field->clear();
    EXPECT_EQ(field->text(), "");
    // An empty list shows that the delegate isn't asked at all, rather than asked and overruled.
    EXPECT_TRUE(delegate.edits.isEmpty());
}

TEST_F(TextFieldTest, ClearButtonFollowsItsModeAndAsksTheDelegate)
{
    field->setText("abc");
    struct Case
    {
        TextField::ClearButtonMode mode;
        bool whileEditing;
        bool unlessEditing;
    };
    const QList<Case> cases{{TextField::ClearButtonMode::Never, false, false},
                            {TextField::ClearButtonMode::WhileEditing, true, false},
                            {TextField::ClearButtonMode::UnlessEditing, false, true},
                            {TextField::ClearButtonMode::Always, true, true}};
    // Each mode is checked with and without focus while the field holds text. The last case leaves
    // the mode at Always, so the button's disappearance at the end of the test comes from the
    // emptied text.
    for (const Case &c : cases) {
        field->setClearButtonMode(c.mode);
        ASSERT_TRUE(field->becomeFirstResponder());
        EXPECT_EQ(field->isClearButtonVisible(), c.whileEditing) << int(c.mode);
        field->resignFirstResponder();
        EXPECT_EQ(field->isClearButtonVisible(), c.unlessEditing) << int(c.mode);
    }
    delegate.allowsClear = false;
    field->pressClearButton();
    EXPECT_EQ(field->text(), "abc");
    delegate.allowsClear = true;
    int edited = 0;
    QObject::connect(field, &TextField::editingChanged, [&] { ++edited; });
    field->pressClearButton();
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(edited, 1);
    EXPECT_FALSE(field->isClearButtonVisible());
}

TEST_F(TextFieldTest, KeyboardOptionsBecomeInputMethodHints)
{
    field->setKeyboardType(TextInputTraits::KeyboardType::NumberPad);
    field->setReturnKeyType(TextInputTraits::ReturnKeyType::Send);
    field->setAutocapitalizationType(TextInputTraits::AutocapitalizationType::None);
    field->setAutocorrectionType(TextInputTraits::AutocorrectionType::No);
    const auto hints = Qt::InputMethodHints(field->inputMethodQuery(Qt::ImHints).toInt());
    EXPECT_TRUE(hints.testFlag(Qt::ImhDigitsOnly));
    EXPECT_TRUE(hints.testFlag(Qt::ImhNoAutoUppercase));
    EXPECT_TRUE(hints.testFlag(Qt::ImhNoPredictiveText));
    EXPECT_EQ(field->inputMethodQuery(Qt::ImEnterKeyType).toInt(), int(Qt::EnterKeySend));

    field->setSecureTextEntry(true);
    EXPECT_EQ(field->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(field->inputMethodHints().testFlag(Qt::ImhHiddenText));
    // A number-pad field: the PIN's digits are typed, the letters of the keyboard it lacks not.
    input::type(field, "4p7w1");
    EXPECT_EQ(field->text(), "471");
    // Only the displayed text is masked; text() still returns the real digits.
    EXPECT_NE(field->displayText(), "471");
}

TEST_F(TextFieldTest, ReturnAndFocusReachTheDelegateAndTheKeyboard)
{
    input::key(field, Qt::Key_Return);
    EXPECT_EQ(delegate.returns, 1);
    // Return is reported but doesn't end editing, even though the delegate answers true: focus and
    // keyboard both stay.
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_TRUE(Keyboard::sharedInstance().isVisible());
    EXPECT_TRUE(field->resignFirstResponder());
    EXPECT_FALSE(Keyboard::sharedInstance().isVisible());
    EXPECT_EQ(delegate.events, QStringList({"end"}));
    field->hide();
    EXPECT_FALSE(field->becomeFirstResponder());
}

TEST_F(TextFieldTest, AGoneDelegateIsNoLongerAsked)
{
    {
        RecordingFieldDelegate shortLived;
        shortLived.allow = [](const TextRange &, const QString &) {
            return false;
        };
        // The delegate dies at the end of this scope while still set on the field. Its rule
        // refuses everything, so "ok" can only appear if the field has stopped asking it.
        field->setDelegate(&shortLived);
    }
    input::type(field, "ok");
    EXPECT_EQ(field->text(), "ok");
    EXPECT_EQ(field->delegate(), nullptr);
}
