/*
 * Keeps the height of a text view matched to the number of wrapped lines it holds. Edits, text set
 * in code, width changes and new line limits all end in updateHeight, which counts the lines,
 * turns the count into pixels and offers the difference to the delegate before resizing. The
 * delegate is a plain pointer guarded by a lifetime token, so the other methods fetch it through
 * editorDelegate at the moment of use.
 */
#include "TextEditor.h"

#include "TextEditorDelegate.h"

#include <QResizeEvent>
#include <QScrollBar>
#include <QTextLayout>

#include <algorithm>

TextEditor::TextEditor(QWidget *parent) : TextView(parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    resize(width(), heightForNumberOfLines(m_minimumNumberOfLines));
}

TextEditor::~TextEditor() = default;

TextEditorDelegate *TextEditor::editorDelegate() const
{
    return m_editorDelegateToken.expired() ? nullptr : m_editorDelegate;
}

void TextEditor::setEditorDelegate(TextEditorDelegate *delegate)
{
    m_editorDelegate = delegate;
    // A null delegate leaves an empty token, which counts as expired, so editorDelegate answers
    // null without using the pointer.
    m_editorDelegateToken = delegate ? delegate->lifetimeToken() : std::weak_ptr<void>();
}

void TextEditor::setMaximumNumberOfLines(int lines)
{
    m_maximumNumberOfLines = std::max(0, lines);
    updateHeight();
}

void TextEditor::setMinimumNumberOfLines(int lines)
{
    m_minimumNumberOfLines = std::max(1, lines);
    updateHeight();
}

int TextEditor::numberOfLines() const
{
    // Measured with the document's own wrapping at the editor's width, so that it does not
    // depend on the view having been laid out or shown.
    const qreal margin = document()->documentMargin();
    // A widget narrower than its margins would give a zero or negative width; 1 keeps the layout
    // working.
    const qreal width = std::max<qreal>(1, contentsRect().width() - 2 * margin);
    QTextOption option = document()->defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    int lines = 0;
    // Empty pieces are kept, so "a" followed by a newline counts as two lines.
    const QStringList paragraphs = toPlainText().split(QLatin1Char('\n'));
    for (const QString &paragraph : paragraphs) {
        if (paragraph.isEmpty()) {
            ++lines;
            continue;
        }
        QTextLayout layout(paragraph, font());
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            ++lines;
        }
        layout.endLayout();
    }
    return std::max(1, lines);
}

int TextEditor::numberOfVisibleLines() const
{
    int lines = std::max(m_minimumNumberOfLines, numberOfLines());
    // The minimum wins over a smaller cap: with minimum 3, cap 2 and 10 lines of text the result
    // is min(10, max(2, 3)) = 3.
    if (m_maximumNumberOfLines > 0)
        lines = std::min(lines, std::max(m_maximumNumberOfLines, m_minimumNumberOfLines));
    return lines;
}

int TextEditor::heightForNumberOfLines(int lines) const
{
    const QMargins frame = contentsMargins();
    return lines * fontMetrics().lineSpacing() + int(2 * document()->documentMargin()) +
           frame.top() + frame.bottom();
}

QSize TextEditor::sizeHint() const
{
    return {TextView::sizeHint().width(), heightForNumberOfLines(numberOfVisibleLines())};
}

void TextEditor::updateHeight()
{
    // The delegate or the resize below may lead back here; the nested call returns at once instead
    // of asking the delegate again.
    if (m_updatingHeight)
        return;
    m_updatingHeight = true;
    // The scroll bars stay off: a desktop bar would be drawn over the owner's rounded box. Past
    // the cap the text scrolls to keep the cursor in view, and the wheel still scrolls it.
    const bool capped = m_maximumNumberOfLines > 0 && numberOfLines() > m_maximumNumberOfLines;
    const int wanted = heightForNumberOfLines(numberOfVisibleLines());
    // Signed: wanting 56 pixels at a height of 40 asks for +16. After a refusal the difference
    // remains, so the next call asks again.
    const int change = wanted - height();
    if (change != 0) {
        TextEditorDelegate *d = editorDelegate();
        if (!d || d->textEditorShouldResizeBy(this, change)) {
            resize(width(), wanted);
            updateGeometry();
        }
    }
    if (!capped)
        verticalScrollBar()->setValue(0);
    else
        ensureCursorVisible();
    m_updatingHeight = false;
}

bool TextEditor::shouldChangeTextInRange(const TextRange &range, const QString &replacement)
{
    TextEditorDelegate *d = editorDelegate();
    return !d || d->textEditorShouldChangeTextInRange(this, range, replacement);
}

void TextEditor::didChangeText()
{
    // The delegate hears first, so the height is measured after whatever it changes in reply.
    if (TextEditorDelegate *d = editorDelegate())
        d->textEditorDidChange(this);
    updateHeight();
}

void TextEditor::textWasSet()
{
    updateHeight();
}

void TextEditor::didBeginEditing()
{
    if (TextEditorDelegate *d = editorDelegate())
        d->textEditorDidBeginEditing(this);
}

void TextEditor::didEndEditing()
{
    if (TextEditorDelegate *d = editorDelegate())
        d->textEditorDidEndEditing(this);
}

void TextEditor::resizeEvent(QResizeEvent *event)
{
    TextView::resizeEvent(event);
    // Wrapping depends on the width alone, so the height changes made by updateHeight start no new
    // measurement.
    if (event->oldSize().width() != event->size().width())
        updateHeight();
}
