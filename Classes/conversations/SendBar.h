#pragma once

#include "platform/ui/app/AlertViewDelegate.h"
#include "platform/ui/app/DelegateLifetime.h"
#include "platform/ui/styles/StyledView.h"
#include "platform/ui/text/TextEditorDelegate.h"

#include <QPointer>

#include <memory>

class AlertView;
class QKeyEvent;
class SendBar;
class StyledButton;
class StyledLabel;
class TextEditor;

// What the send bar asks of the screen that holds it (the thread screen, the compose screen).
// Not retained by the bar.
class SendBarDelegate : public DelegateLifetime
{
public:
    // May Send be enabled as far as the recipients go.
    virtual bool sendBarRecipientsAreValid(SendBar *sendBar) = 0;
    // Send the editor's text now.
    virtual void sendBarSend(SendBar *sendBar) = 0;
    // The editor wants to grow (positive) or shrink by `height` pixels: the owner resizes the bar
    // and answers whether the editor may change its height.
    virtual bool sendBarShouldResizeBy(SendBar *sendBar, int height) = 0;
};

// The message entry bar: a rounded box holding a growing editor (three lines, then it scrolls),
// the Send button and, once the text takes more than one line, a counter of the characters still
// allowed above the button. In the editor Return starts a new line and Ctrl+Return sends, as
// Send does. A click on Send leaves the focus in the editor.
//
// Every user edit passes the bar's veto: while away mode is on nothing is typed and the user is
// offered to switch it off; deletions always pass; otherwise the text after the edit may hold at
// most Settings::maxMessageLength characters (UTF-16 units), or multibyteMaxChars when that text
// holds a character above code 255. An edit over the limit is refused whole (a paste is never
// cut). Text set in code is not checked: owners call updateCharsRemaining and updateSendButton.
//
// Threading: main thread only. The owner sets the bar's frame; the bar lays itself out.
class SendBar : public StyledView, public TextEditorDelegate, public AlertViewDelegate
{
    Q_OBJECT

public:
    static constexpr int kMaximumNumberOfLines = 3;
    static constexpr double kRelayoutDelay = 0.1;

    explicit SendBar(QWidget *parent = nullptr);
    ~SendBar() override;

    TextEditor *textEditor() const { return m_textEditor; }
    StyledButton *sendButton() const { return m_sendButton; }
    StyledView *textViewContainer() const { return m_textViewContainer; }
    StyledView *counterViewContainer() const { return m_counterViewContainer; }
    StyledLabel *counterView() const { return m_counterView; }

    SendBarDelegate *delegate() const;
    void setDelegate(SendBarDelegate *delegate);

    // Send is enabled exactly when the delegate finds the recipients valid and the text holds
    // something besides white space and line breaks.
    void updateSendButton();
    // The counter: the limit for the current text minus its length (below 0 when an owner set a
    // longer text).
    void updateCharsRemaining();
    bool isMultiByte() const;
    static bool isMultiByte(const QString &text);
    // Half the message limit less 20, never below 0.
    static int multibyteMaxChars();
    // The limit that applies to `text`.
    static int limitForText(const QString &text);

    bool autoResized() const { return m_autoResized; }
    int initialTextEditorHeight() const { return m_initialTextEditorHeight; }
    // The away-mode notice on screen, or nullptr.
    AlertView *awayAlert() const;

    void onSendButton();
    void layoutSubviews();

    // TextEditorDelegate
    bool textEditorShouldChangeTextInRange(TextEditor *editor, const TextRange &range,
                                           const QString &replacementText) override;
    void textEditorDidChange(TextEditor *editor) override;
    bool textEditorShouldResizeBy(TextEditor *editor, int height) override;

    // AlertViewDelegate: the away-mode answer.
    void alertViewClickedButtonAtIndex(AlertView *alertView, int buttonIndex) override;

    // Ctrl+Return (or Ctrl+Enter on the keypad): the editor's shortcut for Send.
    static bool isSendShortcut(const QKeyEvent *event);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showAwayAlert();
    void fitEditorToBox(int boxHeight);

    StyledView *m_textViewContainer = nullptr;
    TextEditor *m_textEditor = nullptr;
    StyledView *m_counterViewContainer = nullptr;
    StyledLabel *m_counterView = nullptr;
    StyledButton *m_sendButton = nullptr;
    QPointer<AlertView> m_awayAlert;
    bool m_autoResized = false;
    int m_initialTextEditorHeight = 0;
    SendBarDelegate *m_delegate = nullptr;
    std::weak_ptr<void> m_delegateToken;
};
