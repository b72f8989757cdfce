/*
 * Checks the bar in which a message is written and sent: the length limit, the counter, the away
 * notice, the send button and the layout when the text wraps. Edits go through the editor, which
 * the bar judges before they take effect, and the bar asks its delegate about recipients, sending
 * and room to grow. BarOwner plays that delegate and keeps the sent texts. Limits and away mode
 * come from the shared settings, so SetUp puts them at known values, and the network queue is
 * suspended so that uploads can be counted.
 */
#include "tests/conversations/thread/BubbleFixture.h"

#include "Classes/conversations/SendBar.h"
#include "Classes/shell/network/NetworkOperation.h"
#include "Classes/shell/sync/SettingsUpdater.h"
#include "platform/ui/styles/StyledButton.h"
#include "platform/ui/styles/StyledLabel.h"
#include "platform/ui/text/TextEditor.h"

#include "UserInput.h"

namespace {

// The screen that holds the bar: it makes room when the editor grows, as the thread screen does.
class BarOwner : public SendBarDelegate
{
public:
    bool sendBarRecipientsAreValid(SendBar *) override { return recipientsValid; }
    void sendBarSend(SendBar *bar) override { sent << bar->textEditor()->text(); }
    // The height is a difference added to the present one, so the width stays as it is.
    bool sendBarShouldResizeBy(SendBar *bar, int height) override
    {
        bar->resize(bar->width(), bar->height() + height);
        return true;
    }

    bool recipientsValid = true;
    QStringList sent;
};

int settingsUploadsQueued()
{
    // Other operations may be queued too. The cast gives null for those, so they add 0.
    int count = 0;
    for (const auto &operation : NetworkOperation::queue().operations())
        count += dynamic_cast<SettingsUpdater *>(operation.get()) != nullptr;
    return count;
}

} // namespace

class SendBarTest : public BubbleFixture
{
protected:
    void SetUp() override
    {
        BubbleFixture::SetUp();
        // The cases below are worked out for a limit of 160 with away mode off.
        Settings::sharedInstance().setMaxMessageLength(160);
        Settings::sharedInstance().setAway(false);
        // The queue is emptied before it is suspended, so that counts start at 0.
        NetworkOperation::resetQueueForTesting();
        // Queued uploads stay in the queue where the test can see them.
        NetworkOperation::queue().setSuspended(true);
        host = new QWidget(&shownWindow());
        host->setGeometry(0, 0, 320, 400);
        host->show();
        bar = new SendBar(host);
        bar->setDelegate(&owner);
        // 49 is the bar's height with a single line of text, which the layout test relies on.
        bar->setGeometry(0, 300, 320, 49);
        bar->show();
    }

    void TearDown() override
    {
        // Deletes the bar with its parent while the owner, a member of the fixture, still exists,
        // and before the base fixture is torn down.
        delete host;
        NetworkOperation::resetQueueForTesting();
        BubbleFixture::TearDown();
    }

    TextEditor *editor() const { return bar->textEditor(); }
    void type(const QString &text) { UserInput::type(editor(), text); }

    BarOwner owner;
    QWidget *host = nullptr;
    SendBar *bar = nullptr;
};

TEST_F(SendBarTest, EditsAreJudgedAgainstTheLimitOfTheResultingText)
{
    // A single character like this lowers the limit for the whole text, from 160 to 60.
    const QString wide(1, QChar(0x0436)); // above code 255
    struct Case
    {
        const char *name;
        QString before;
        TextRange range;
        QString replacement;
        bool accepted;
    };
    // What counts is the text after the edit: replacing 5 of 160 characters by 5 others gives 160
    // and passes. A deletion passes even if the text is still too long, as when 170 becomes 169.
    // One wide character added to 100 others makes 101, over the limit of 60, and is refused
    // although 160 would allow it.
    const QList<Case> cases = {
        {"the 160th character", QString(159, u'a'), {159, 0}, u"a"_s, true},
        {"the 161st character", QString(160, u'a'), {160, 0}, u"a"_s, false},
        {"a paste up to exactly the limit", QString(150, u'a'), {150, 0}, QString(10, u'b'), true},
        {"a paste over the limit", QString(150, u'a'), {150, 0}, QString(11, u'b'), false},
        {"a selection replaced within the limit", QString(160, u'a'), {0, 5}, u"bbbbb"_s, true},
        {"a deletion from a text over the limit", QString(170, u'a'), {0, 1}, QString(), true},
        {"an accented 8-bit letter", QString(159, u'a'), {159, 0}, u"\u00e9"_s, true},
        {"the 60th wide character", wide.repeated(59), {59, 0}, wide, true},
        {"a 61st character of a wide text", wide.repeated(60), {60, 0}, u"a"_s, false},
        {"a wide character making a long text wide", QString(100, u'a'), {100, 0}, wide, false},
        {"a wide character making a short text wide", QString(59, u'a'), {59, 0}, wide, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // setText() is not held to the limit, which lets a case start from a text that is already
        // too long.
        editor()->setText(c.before);
        EXPECT_EQ(editor()->replaceRange(c.range, c.replacement), c.accepted);
        // A refused edit must leave the text exactly as it was. A paste that is too long is not
        // cut to fit.
        QString expected = c.before;
        if (c.accepted)
            expected.replace(c.range.location, c.range.length, c.replacement);
        EXPECT_EQ(editor()->text(), expected);
    }
}

TEST_F(SendBarTest, TypingStopsAtTheLimitAndTheCounterFollows)
{
    Settings::sharedInstance().setMaxMessageLength(12);
    // "hello world," has exactly 12 characters. Each key after that is refused by itself, which
    // leaves the beginning of the text.
    type(u"hello world, friend"_s);
    EXPECT_EQ(editor()->text(), u"hello world,"_s);
    EXPECT_EQ(bar->counterView()->text(), u"0"_s);
    UserInput::key(editor(), Qt::Key_Backspace);
    EXPECT_EQ(editor()->text(), u"hello world"_s);
    EXPECT_EQ(bar->counterView()->text(), u"1"_s);
}

TEST_F(SendBarTest, MultibyteLimitIsHalfTheLimitLessTwentyAndNeverNegative)
{
    // 160 / 2 - 20 is 60. For 41 the division drops the half, so 20 - 20 gives 0, and for 30 the
    // result of -5 is raised to 0.
    const QList<QPair<int, int>> cases = {{160, 60}, {200, 80}, {41, 0}, {30, 0}, {1, 0}};
    for (const auto &[limit, expected] : cases) {
        SCOPED_TRACE(limit);
        Settings::sharedInstance().setMaxMessageLength(limit);
        EXPECT_EQ(SendBar::multibyteMaxChars(), expected);
    }
    Settings::sharedInstance().setMaxMessageLength(160);
    editor()->setText(QString(1, QChar(0x0436)));
    // Called by hand after setText(). When the user types, the counter follows without it. One
    // wide character leaves 60 - 1 = 59.
    bar->updateCharsRemaining();
    EXPECT_EQ(bar->counterView()->text(), u"59"_s);
    // An owner may fill the editor past the limit; the counter then goes below 0.
    editor()->setText(QString(170, u'a'));
    bar->updateCharsRemaining();
    EXPECT_EQ(bar->counterView()->text(), u"-10"_s);
}

TEST_F(SendBarTest, AwayModeRefusesEveryEditUntilTheUserSwitchesItOff)
{
    Settings &settings = Settings::sharedInstance();
    // "Yes" has to come last, because the typing after the loop needs away mode to be off.
    for (const QString &answer : {u"No"_s, u"Yes"_s}) {
        SCOPED_TRACE(answer.toStdString());
        settings.setAway(true);
        // Cleared for each round, as the notice of the round before has set it.
        settings.setAwayWarningIssued(false);
        // Two keystrokes, both refused, yet just one alert may come up.
        type(u"ab"_s);
        EXPECT_TRUE(editor()->text().isEmpty());
        EXPECT_TRUE(settings.awayWarningIssued());
        // One notice however fast the user types.
        ASSERT_EQ(AlertView::visibleAlerts().size(), 1);
        AlertView *alert = AlertView::visibleAlert();
        EXPECT_EQ(alert->title(), u"Notice: Tarnel is ON"_s);
        EXPECT_EQ(alert->message(), u"Would you like to turn Tarnel off?"_s);
        // Deleting is refused as well.
        editor()->setText(u"x"_s);
        EXPECT_FALSE(editor()->replaceRange({0, 1}, QString()));
        editor()->setText(QString());
        ASSERT_TRUE(alert->pressButtonWithTitle(answer));
        // "No" keeps away mode on, and "Yes" turns it off.
        EXPECT_EQ(settings.away(), answer == u"No"_s);
        // The queue is not emptied between rounds. "No" adds no upload, so the count is 0 and then
        // 1.
        EXPECT_EQ(settingsUploadsQueued(), answer == u"Yes"_s ? 1 : 0);
    }
    // The refused keystrokes are not replayed; the next one is taken.
    EXPECT_TRUE(editor()->text().isEmpty());
    type(u"c"_s);
    EXPECT_EQ(editor()->text(), u"c"_s);
    EXPECT_TRUE(AlertView::visibleAlerts().isEmpty());
}

TEST_F(SendBarTest, SendIsEnabledForValidRecipientsAndSomeText)
{
    struct Case
    {
        const char *name;
        bool recipientsValid;
        QString text;
        bool enabled;
    };
    // White space alone does not count as text, but blanks around real text do no harm.
    const QList<Case> cases = {
        {"empty", true, QString(), false},
        {"blanks and line breaks", true, u"  \n\t \n"_s, false},
        {"text", true, u" hi\n"_s, true},
        {"text without valid recipients", false, u"hi"_s, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        owner.recipientsValid = c.recipientsValid;
        editor()->setText(QString());
        // With an empty text there is no edit to bring the button up to date, so the bar is asked
        // directly.
        if (!c.text.isEmpty())
            ASSERT_TRUE(editor()->replaceRange({0, 0}, c.text));
        else
            bar->updateSendButton();
        EXPECT_EQ(bar->sendButton()->isEnabled(), c.enabled);
        // Clicked in every case: a disabled button must not reach the delegate.
        UserInput::click(bar->sendButton());
        EXPECT_EQ(owner.sent.size(), c.enabled ? 1 : 0);
        owner.sent.clear();
    }
}

TEST_F(SendBarTest, CounterShowsAboveSendOnceTheTextWraps)
{
    type(u"short"_s);
    // The button's place is measured against the box around the text, here and again once it has
    // grown.
    const QRect box = bar->textViewContainer()->geometry();
    EXPECT_FALSE(bar->autoResized());
    EXPECT_TRUE(bar->counterViewContainer()->isHidden());
    // With one line of text the send button is as high as the box, which leaves no room for the
    // counter.
    EXPECT_EQ(bar->sendButton()->geometry().top(), box.top());
    EXPECT_EQ(bar->sendButton()->height(), box.height());
    EXPECT_EQ(bar->height(), 49);

    type(u" and then a much longer text that surely wraps"_s);
    // Fatal, because the checks below mean nothing unless the text really wraps.
    ASSERT_GT(editor()->numberOfLines(), 1);
    EXPECT_TRUE(bar->autoResized());
    EXPECT_GT(bar->height(), 49);
    EXPECT_FALSE(bar->counterViewContainer()->isHidden());
    const QRect grown = bar->textViewContainer()->geometry();
    // The counter takes the top 15 pixels of the button's column, and the button starts below it
    // but ends level with the box.
    EXPECT_EQ(bar->counterViewContainer()->geometry(),
              QRect(bar->sendButton()->x(), grown.top(), bar->sendButton()->width(), 15));
    EXPECT_EQ(bar->sendButton()->geometry().top(), grown.top() + 15);
    EXPECT_EQ(bar->sendButton()->geometry().bottom(), grown.bottom());
    // The two typed parts make 51 characters, so the counter shows 109.
    EXPECT_EQ(bar->counterView()->text(), QString::number(160 - editor()->text().size()));

    // Deleting everything must undo the growth, or the bar would stay tall over an empty editor.
    editor()->selectAll();
    UserInput::key(editor(), Qt::Key_Backspace);
    EXPECT_FALSE(bar->autoResized());
    EXPECT_TRUE(bar->counterViewContainer()->isHidden());
    EXPECT_EQ(bar->height(), 49);
}
