#pragma once

#include "platform/ui/navigation/BarButtonItem.h"
#include "platform/ui/navigation/ViewController.h"
#include "platform/ui/styles/StyledLabel.h"
#include "platform/ui/styles/StyledView.h"
#include "platform/ui/text/TextView.h"
#include "platform/ui/text/TextViewDelegate.h"

#include <QPointer>
#include <QSize>

// The signature editor at "tt://settings/signature": a text of at most 50 characters (UTF-16
// units, as the server counts them) with a live counter and a Clear button.
//
// It shows the pending signature when one is stored, else the confirmed one, cut to 50
// characters (cutting alone is no change). On leaving, a visit that changed the text stores it,
// trimmed of spaces and tabs at both ends, as the pending signature and queues a settings upload;
// the upload's reply confirms it. An unchanged visit stores and queues nothing.
//
// Main thread only. Never restored after a relaunch.
class SignatureSettingsController : public ViewController, public TextViewDelegate
{
    Q_OBJECT

public:
    static constexpr int kMaximumLength = 50;

    explicit SignatureSettingsController(QObject *parent = nullptr);

    // The 50-character rule for an edit of a text of `length` that replaces `replacedLength`
    // characters by `replacement`: a deletion always passes; otherwise an edit that would leave
    // more than 50 characters passes only when it does not lengthen the text.
    static bool allowsEdit(int length, int replacedLength, const QString &replacement);
    // "1 Character Remaining", or "%d Characters Remaining" for any other count.
    static QString remainingText(int length);
    // Where the parts go in bounds of `size` with a keyboard `keyboardHeight` high.
    struct Layout
    {
        QRect container;
        QRect counter;
        QRect textView;
    };
    static Layout layoutFor(const QSize &size, int keyboardHeight);

    TextView *textView() const { return m_textView; }
    StyledLabel *counterLabel() const { return m_counter; }
    BarButtonItem *clearButton() const { return m_clearButton; }
    bool isDirty() const { return m_dirtyBit; }

    void clear();
    void updateCharsRemaining();

    bool persistView(QVariantMap &state) override;

    // TextViewDelegate
    bool textViewShouldChangeTextInRange(TextView *textView, const TextRange &range,
                                         const QString &replacementText) override;
    void textViewDidChange(TextView *textView) override;

    void keyboardDidAppear(bool animated, const QRect &withBounds) override;
    void keyboardWillDisappear(bool animated, const QRect &withBounds) override;

protected:
    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    void layoutSubviews();

    QPointer<StyledView> m_container;
    QPointer<TextView> m_textView;
    QPointer<StyledLabel> m_counter;
    QPointer<BarButtonItem> m_clearButton;
    QSize m_keyboardSize;
    bool m_dirtyBit = false;
};
