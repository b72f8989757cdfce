/*
 * Puts each edit handled here to shouldChangeTextInRange as a range and a replacement, then
 * carries it out. Key presses, pastes and replaceRange end in applyEdit, while accepted
 * input-method text is left to the base class. None of them reports the change itself. The
 * textChanged handler in the constructor does that, by comparing the document with m_lastText, and
 * so calls didChangeText only when the text really differs. setText raises m_settingText to keep
 * its own change out of that path.
 */
#include "TextView.h"

#include "TextViewDelegate.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QTextBlock>

TextView::TextView(QWidget *parent) : QPlainTextEdit(parent)
{
    setUndoRedoEnabled(false);
    setAcceptDrops(false);
    setInputMethodHints(m_traits.inputMethodHints());
    // Composing input-method text changes the layout but not the text: no change to report.
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        const QString now = toPlainText();
        if (m_settingText || now == m_lastText)
            return;
        // Stored before the callback, so that an edit the delegate makes from inside it is
        // compared with the text it was just told about.
        m_lastText = now;
        didChangeText();
    });
}

TextView::~TextView() = default;

TextViewDelegate *TextView::delegate() const
{
    return m_delegate.get();
}

void TextView::setDelegate(TextViewDelegate *delegate)
{
    m_delegate.set(delegate);
}

void TextView::setText(const QString &text)
{
    // setPlainText emits textChanged before it returns, so the flag has to cover the whole call.
    m_settingText = true;
    setPlainText(text);
    // Read back rather than copied from the argument, because the document normalises line breaks:
    // "a\r\nb" comes back as "a\nb". Keeping the argument would make the next composition look
    // like a change.
    m_lastText = toPlainText();
    moveCursor(QTextCursor::End);
    m_settingText = false;
    textWasSet();
}

void TextView::setTraits(const TextInputTraits &traits)
{
    m_traits = traits;
    setInputMethodHints(m_traits.inputMethodHints());
}

QVariant TextView::inputMethodQuery(Qt::InputMethodQuery query) const
{
    if (query == Qt::ImEnterKeyType)
        return int(m_traits.enterKeyType());
    if (query == Qt::ImHints)
        return int(m_traits.inputMethodHints());
    return QPlainTextEdit::inputMethodQuery(query);
}

bool TextView::becomeFirstResponder()
{
    if (!isVisible() || !isEnabled())
        return false;
    if (window() && !window()->isActiveWindow())
        window()->activateWindow();
    // In a window that is not active yet, Qt gives the focus only on activation, so the answer can
    // be false although the focus arrives later.
    setFocus(Qt::OtherFocusReason);
    return hasFocus();
}

bool TextView::resignFirstResponder()
{
    if (hasFocus())
        clearFocus();
    return !hasFocus();
}

bool TextView::shouldChangeTextInRange(const TextRange &range, const QString &replacement)
{
    TextViewDelegate *d = delegate();
    return !d || d->textViewShouldChangeTextInRange(this, range, replacement);
}

void TextView::didChangeText()
{
    if (TextViewDelegate *d = delegate())
        d->textViewDidChange(this);
}

// The start is the smaller end whichever way the selection was dragged. Without a selection this
// is the cursor position with length 0.
TextRange TextView::selectedRange() const
{
    const QTextCursor cursor = textCursor();
    return {cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()};
}

bool TextView::replaceRange(const TextRange &range, const QString &replacement)
{
    // The range is checked before the delegate is asked, so it never sees one outside the text.
    // With 5 units, {5, 0} appends and {4, 2} is refused because it ends at 6.
    const int length = int(toPlainText().size());
    if (range.location < 0 || range.length < 0 || range.end() > length)
        return false;
    if (!shouldChangeTextInRange(range, replacement))
        return false;
    applyEdit(range, replacement);
    return true;
}

void TextView::applyEdit(const TextRange &range, const QString &replacement)
{
    QTextCursor cursor(document());
    cursor.setPosition(range.location);
    cursor.setPosition(range.end(), QTextCursor::KeepAnchor);
    // Inserting over a selection replaces it, and an empty replacement just deletes it. The
    // textChanged signal from here leads to didChangeText, so replacing text with the same text
    // reports nothing.
    cursor.insertText(replacement);
    setTextCursor(cursor);
    ensureCursorVisible();
}

void TextView::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo)) {
        event->accept();
        return;
    }
    if (isReadOnly()) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    // Learn what the key would do by pressing it on a hidden copy holding the same text and
    // selection; keys that change nothing (movement, selection) go to the view itself.
    if (!m_scratch) {
        m_scratch = std::make_unique<QPlainTextEdit>();
        m_scratch->setUndoRedoEnabled(false);
    }
    const QString before = toPlainText();
    // Tab must mean the same in both: with this set it moves the focus and changes no text,
    // otherwise it inserts a tab.
    m_scratch->setTabChangesFocus(tabChangesFocus());
    m_scratch->setPlainText(before);
    QTextCursor scratchCursor(m_scratch->document());
    const QTextCursor cursor = textCursor();
    // Anchor first, then position, so that the copy also gets the direction of the selection.
    scratchCursor.setPosition(cursor.anchor());
    scratchCursor.setPosition(cursor.position(), QTextCursor::KeepAnchor);
    m_scratch->setTextCursor(scratchCursor);
    // The copy of the event takes the trial's accepted state, leaving the original fresh for the
    // base class if nothing changes.
    QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->text(),
                   event->isAutoRepeat(), ushort(event->count()));
    QCoreApplication::sendEvent(m_scratch.get(), &copy);
    const QString after = m_scratch->toPlainText();
    if (after == before) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    event->accept();
    QString replacement;
    // For example, Backspace in "abc" with the cursor at 2 gives "ac", which is reported as range
    // {1, 1} with an empty replacement.
    const TextRange range =
        TextRange::ofEdit(before, after, m_scratch->textCursor().position(), &replacement);
    if (shouldChangeTextInRange(range, replacement))
        applyEdit(range, replacement);
}

void TextView::inputMethodEvent(QInputMethodEvent *event)
{
    // Pure composition commits and replaces nothing, so there is no edit to ask about yet.
    if (isReadOnly() || (event->commitString().isEmpty() && event->replacementLength() == 0)) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    const QTextCursor cursor = textCursor();
    TextRange range = selectedRange();
    // The replacement start counts from the cursor: at position 5, a start of -3 and a length of 3
    // give {2, 3}. A selection takes precedence, since committed text replaces it.
    if (!cursor.hasSelection())
        range = {cursor.position() + event->replacementStart(), event->replacementLength()};
    if (shouldChangeTextInRange(range, event->commitString())) {
        // Applied by the base class rather than applyEdit, because the event may also carry new
        // composing text and formatting.
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    // Refused: the composition ends and nothing is committed.
    QInputMethodEvent cleared;
    QPlainTextEdit::inputMethodEvent(&cleared);
}

// Reached by the menu's paste. A paste by key is tried on the hidden copy in keyPressEvent and
// applied from there. Content without text is ignored.
void TextView::insertFromMimeData(const QMimeData *source)
{
    if (isReadOnly() || !source || !source->hasText())
        return;
    const TextRange range = selectedRange();
    const QString text = source->text();
    if (shouldChangeTextInRange(range, text))
        applyEdit(range, text);
}

void TextView::focusInEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusInEvent(event);
    didBeginEditing();
}

void TextView::didBeginEditing()
{
    if (TextViewDelegate *d = delegate())
        d->textViewDidBeginEditing(this);
}

void TextView::didEndEditing()
{
    if (TextViewDelegate *d = delegate())
        d->textViewDidEndEditing(this);
}

void TextView::focusOutEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusOutEvent(event);
    didEndEditing();
}

void TextView::contextMenuEvent(QContextMenuEvent *event)
{
    std::unique_ptr<QMenu> menu(createStandardContextMenu(event->pos()));
    // actions() returns a list by value, so removing entries inside the loop does not disturb it.
    // The names are the ones Qt gives its standard actions.
    for (QAction *action : menu->actions()) {
        if (action->objectName() == QLatin1String("edit-undo") ||
            action->objectName() == QLatin1String("edit-redo"))
            menu->removeAction(action);
    }
    menu->exec(event->globalPos());
}
