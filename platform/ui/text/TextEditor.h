#pragma once

#include "TextView.h"

class TextEditorDelegate;

// A text view that grows with its text, one line at a time, up to a line cap and then scrolls
// (without scroll bars: it follows the cursor and the wheel). Before changing its height it asks
// its delegate, which makes room (or refuses).
class TextEditor : public TextView
{
    Q_OBJECT

public:
    explicit TextEditor(QWidget *parent = nullptr);
    ~TextEditor() override;

    // Not retained: a destroyed delegate is no longer asked.
    TextEditorDelegate *editorDelegate() const;
    void setEditorDelegate(TextEditorDelegate *delegate);

    // 0 means no cap.
    int maximumNumberOfLines() const { return m_maximumNumberOfLines; }
    void setMaximumNumberOfLines(int lines);
    int minimumNumberOfLines() const { return m_minimumNumberOfLines; }
    void setMinimumNumberOfLines(int lines);

    // Lines the text takes at the current width, wrapped as shown; an empty text has one.
    int numberOfLines() const;
    // Lines on show: numberOfLines held between the minimum and the cap.
    int numberOfVisibleLines() const;
    int heightForNumberOfLines(int lines) const;

    QSize sizeHint() const override;

protected:
    bool shouldChangeTextInRange(const TextRange &range, const QString &replacement) override;
    void didChangeText() override;
    void textWasSet() override;
    void didBeginEditing() override;
    void didEndEditing() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateHeight();

    TextEditorDelegate *m_editorDelegate = nullptr;
    std::weak_ptr<void> m_editorDelegateToken;
    int m_maximumNumberOfLines = 0;
    int m_minimumNumberOfLines = 1;
    bool m_updatingHeight = false;
};
