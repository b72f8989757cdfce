/*
 * Drives a multi-line editor with simulated keys, pastes and input method events, and checks what
 * it asks its delegate and what it does with the answer. An edit is put to the delegate first; if
 * accepted, the text changes and a change is reported. Growth in height takes a similar route, as
 * a question about the difference in height. The fixture's delegate logs these calls, and tests
 * steer its answers through its limit and its resize flag. The last test puts a plain text view
 * through the same veto with mime data.
 */
#include "InputTestSupport.h"
#include "UiFixture.h"

#include "platform/ui/text/TextEditor.h"
#include "platform/ui/text/TextEditorDelegate.h"
#include "platform/ui/text/TextViewDelegate.h"

#include <QMimeData>
#include <QScrollBar>

namespace {

// One question as the delegate received it. The range refers to the text before the change, so an
// insertion has length 0 and a deletion has an empty replacement.
struct Edit
{
    TextRange range;
    QString replacement;
};

// A message box's rule: a length limit, deletions always allowed, every question recorded.
class LimitDelegate : public TextEditorDelegate
{
public:
    bool textEditorShouldChangeTextInRange(TextEditor *editor, const TextRange &range,
                                           const QString &replacement) override
    {
        edits.append({range, replacement});
        // Comes before the length check so that text already over the limit can still be
        // shortened, as with a preset of six characters under a limit of 0.
        if (replacement.isEmpty())
            return true;
        // The text is still unchanged here, so the replaced part has to be subtracted. With "1234"
        // and a limit of 5, pasting "ab" gives 4 + 2 - 0 = 6 and is refused, while "a" gives 5 and
        // passes.
        return editor->text().size() + replacement.size() - range.length <= limit;
    }
    void textEditorDidChange(TextEditor *) override { ++changes; }
    bool textEditorShouldResizeBy(TextEditor *, int height) override
    {
        // Logged before answering, so refused requests are counted too.
        resizes.append(height);
        return allowsResize;
    }

    int limit = 1000;
    QList<Edit> edits;
    QList<int> resizes;
    int changes = 0;
    bool allowsResize = true;
};

} // namespace

class TextEditorTest : public UiFixture
{
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        host = std::make_unique<QWidget>();
        host->resize(320, 200);
        editor = new TextEditor(host.get());
        editor->move(5, 5);
        // Only the width is fixed; the height stays the editor's own, which the growth tests take
        // as one line.
        editor->resize(200, editor->height());
        editor->setEditorDelegate(&delegate);
        host->show();
        QApplication::setActiveWindow(host.get());
        ASSERT_TRUE(editor->becomeFirstResponder());
    }

    std::unique_ptr<QWidget> host;
    // Owned by the host widget, its parent.
    TextEditor *editor = nullptr;
    LimitDelegate delegate;
};

TEST_F(TextEditorTest, TypingReturnDeletionPasteAndInputMethodAreReportedBeforeApplying)
{
    input::type(editor, "hi\nyo");
    // Home goes to the start of the second line, position 3, because the newline counts as one
    // character. Delete therefore reports {3, 1}.
    input::key(editor, Qt::Key_Home);
    input::key(editor, Qt::Key_Delete); // "y"
    input::paste(editor, "AB");
    input::compose(editor, "n");
    EXPECT_EQ(delegate.edits.size(), 7); // composing alone is not an edit
    input::commit(editor, QString::fromUtf8("\xc3\xb1"));
    EXPECT_EQ(editor->text(), QString::fromUtf8("hi\nAB\xc3\xb1o"));
    const QList<Edit> expected{
        {{0, 0}, "h"}, {{1, 0}, "i"}, {{2, 0}, "\n"}, {{3, 0}, "y"},
        {{4, 0}, "o"}, {{3, 1}, ""},  {{3, 0}, "AB"}, {{5, 0}, QString::fromUtf8("\xc3\xb1")}};
    // Must stop the test on a mismatch, since the loop below indexes both lists.
    ASSERT_EQ(delegate.edits.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(delegate.edits[i].range, expected[i].range) << i;
        EXPECT_EQ(delegate.edits[i].replacement, expected[i].replacement) << i;
    }
    EXPECT_EQ(delegate.changes, int(expected.size()));
}

TEST_F(TextEditorTest, TheLimitRefusesTypingPasteAndInputMethodButNotDeletion)
{
    delegate.limit = 5;
    input::type(editor, "12345");
    EXPECT_EQ(editor->text(), "12345");
    // Drops the five changes from typing "12345", so the zero below speaks for the refused edits
    // alone.
    delegate.changes = 0;
    input::type(editor, "6");
    input::paste(editor, "78");
    input::key(editor, Qt::Key_Return, Qt::NoModifier, "\r");
    input::compose(editor, "x");
    input::commit(editor, "x");
    EXPECT_EQ(editor->text(), "12345");
    EXPECT_EQ(delegate.changes, 0);
    EXPECT_EQ(editor->inputMethodQuery(Qt::ImSurroundingText).toString(), "12345");
    input::backspace(editor);
    EXPECT_EQ(editor->text(), "1234");
    // A paste that would pass the limit is refused whole, not cut.
    input::paste(editor, "ab");
    EXPECT_EQ(editor->text(), "1234");
    input::paste(editor, "a");
    EXPECT_EQ(editor->text(), "1234a");
}

TEST_F(TextEditorTest, TextSetInCodeIsNotVetoedAndUndoCannotBypassTheVeto)
{
    delegate.limit = 0;
    editor->setText("preset");
    EXPECT_EQ(editor->text(), "preset");
    EXPECT_TRUE(delegate.edits.isEmpty());
    EXPECT_EQ(delegate.changes, 0);
    input::backspace(editor);
    // An undo here would put the "t" back, an insertion that the limit of 0 forbids.
    input::key(editor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(editor->text(), "prese");
}

TEST_F(TextEditorTest, GrowsLineByLineUpToTheCapThenScrolls)
{
    editor->setMaximumNumberOfLines(3);
    const int oneLine = editor->height();
    EXPECT_EQ(oneLine, editor->heightForNumberOfLines(1));
    input::type(editor, "a\n");
    EXPECT_EQ(editor->numberOfLines(), 2);
    EXPECT_EQ(editor->height(), editor->heightForNumberOfLines(2));
    input::type(editor, "b\nc\nd\n");
    // The lines are a, b, c, d and the empty one after the last newline.
    EXPECT_EQ(editor->numberOfLines(), 5);
    EXPECT_EQ(editor->numberOfVisibleLines(), 3);
    EXPECT_EQ(editor->height(), editor->heightForNumberOfLines(3));
    const int step = editor->heightForNumberOfLines(2) - oneLine;
    // One step for the second line and one for the third; lines four and five ask for nothing
    // because the cap is reached.
    EXPECT_EQ(delegate.resizes, QList<int>({step, step}));
    // Past the cap it scrolls to the cursor's line without drawing a scroll bar over the text.
    QCoreApplication::processEvents();
    EXPECT_FALSE(editor->verticalScrollBar()->isVisible());
    EXPECT_FALSE(editor->horizontalScrollBar()->isVisible());
    EXPECT_GT(editor->verticalScrollBar()->value(), 0);
    EXPECT_TRUE(editor->viewport()->rect().contains(editor->cursorRect()));
    // Long words wrap at the editor's width and count as lines too.
    editor->setText(QString(200, QLatin1Char('w')));
    EXPECT_GT(editor->numberOfLines(), 3);
    editor->setText(QString());
    EXPECT_EQ(editor->height(), oneLine);
    // Clearing the text drops from three lines to one in a single request, not one per line.
    EXPECT_EQ(delegate.resizes.last(), -2 * step);
}

TEST_F(TextEditorTest, AnOwnerThatRefusesTheResizeKeepsTheHeight)
{
    delegate.allowsResize = false;
    const int oneLine = editor->height();
    input::type(editor, "a\nb");
    // Asked again at each change while it still wants to grow.
    EXPECT_EQ(delegate.resizes.size(), 2);
    EXPECT_GT(delegate.resizes.first(), 0);
    EXPECT_EQ(editor->height(), oneLine);
}

namespace {
class PlainDelegate : public TextViewDelegate
{
public:
    bool textViewShouldChangeTextInRange(TextView *, const TextRange &range,
                                         const QString &text) override
    {
        asked.append(QString("%1,%2:%3").arg(range.location).arg(range.length).arg(text));
        return !text.contains(QLatin1Char('!'));
    }
    void textViewDidChange(TextView *) override { ++changes; }
    QStringList asked;
    int changes = 0;
};

// Hands data to the view as a drop or the context menu's paste does.
class DropTarget : public TextView
{
public:
    using TextView::insertFromMimeData;
    using TextView::TextView;
};
} // namespace

TEST_F(TextEditorTest, APlainTextViewVetoesDroppedAndPastedData)
{
    auto *view = new DropTarget(host.get());
    PlainDelegate plain;
    view->setDelegate(&plain);
    view->setText("one two");
    QTextCursor cursor = view->textCursor();
    // Selects "two", so the inserted data replaces the range {4, 3}. The refusal leaves the
    // selection alone, which is why both questions name the same range.
    cursor.setPosition(4);
    cursor.setPosition(7, QTextCursor::KeepAnchor);
    view->setTextCursor(cursor);
    QMimeData refused;
    refused.setText("2!");
    view->insertFromMimeData(&refused);
    EXPECT_EQ(view->text(), "one two");
    QMimeData accepted;
    accepted.setText("2");
    view->insertFromMimeData(&accepted);
    EXPECT_EQ(view->text(), "one 2");
    EXPECT_EQ(plain.asked, QStringList({"4,3:2!", "4,3:2"}));
    EXPECT_EQ(plain.changes, 1);
    // The text is now "one 2", five characters, so a range from 3 to 12 runs past its end and is
    // rejected.
    EXPECT_FALSE(view->replaceRange({3, 9}, "x"));
    EXPECT_TRUE(view->replaceRange({0, 3}, "1"));
    EXPECT_EQ(view->text(), "1 2");
}
