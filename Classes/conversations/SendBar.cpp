/*
 * Ties a text editor, a Send button and a counter together through the editor's callbacks.
 * textEditorShouldChangeTextInRange judges an edit before it happens, and textEditorDidChange then
 * refreshes the button and the counter. A change of height goes through textEditorShouldResizeBy,
 * which sets m_autoResized, queues a layout and asks the owner for its consent. layoutSubviews
 * reads that flag to show or hide the counter, and its first run with any height sets the baseline
 * the flag is measured against. A click and the keyboard shortcut both end in onSendButton, which
 * leaves the sending to the delegate.
 */
#include "SendBar.h"

#include "Classes/shell/settings/Settings.h"
#include "Classes/shell/sync/SettingsUpdater.h"
#include "platform/foundation/Localizer.h"
#include "platform/foundation/Scheduler.h"
#include "platform/ui/app/AlertView.h"
#include "platform/ui/styles/InnerShadowStyle.h"
#include "platform/ui/styles/Shape.h"
#include "platform/ui/styles/ShapeStyle.h"
#include "platform/ui/styles/SolidBorderStyle.h"
#include "platform/ui/styles/SolidFillStyle.h"
#include "platform/ui/styles/StyledButton.h"
#include "platform/ui/styles/StyledLabel.h"
#include "platform/ui/text/TextEditor.h"

#include <QKeyEvent>
#include <QResizeEvent>
#include <QTextDocument>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr int kMargin = 5;
constexpr int kCounterHeight = 15;

// A rounded box filled pale green with an inner shadow and a thin black border.
std::shared_ptr<Style> boxStyle(qreal radius)
{
    return Style::chain({ShapeStyle::make(Shape::roundedRectangle(radius)),
                         SolidFillStyle::make(QColor::fromRgbF(198 / 255.0, 1.0, 198 / 255.0, 0.5)),
                         InnerShadowStyle::make(QColor::fromRgbF(0, 0, 0, 0.5), 6, QPointF(1, 1)),
                         SolidBorderStyle::make(Qt::black, 1)});
}

} // namespace

SendBar::SendBar(QWidget *parent) : StyledView(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);

    m_textViewContainer = new StyledView(this);
    m_textViewContainer->setStyleChain(boxStyle(18));

    m_textEditor = new TextEditor(m_textViewContainer);
    m_textEditor->setFrameShape(QFrame::NoFrame);
    m_textEditor->setStyleSheet(u"background: transparent;"_s);
    // The viewport paints separately from the frame, so it too must leave its background out for
    // the container's green fill to show through.
    m_textEditor->viewport()->setAutoFillBackground(false);
    m_textEditor->setMaximumNumberOfLines(kMaximumNumberOfLines);
    m_textEditor->setEditorDelegate(this);
    // Ctrl+Return sends; Return alone starts a new line.
    m_textEditor->installEventFilter(this);

    m_counterViewContainer = new StyledView(this);
    m_counterViewContainer->setStyleChain(boxStyle(8));
    m_counterViewContainer->hide();
    m_counterView = new StyledLabel(m_counterViewContainer);
    m_counterView->setStyleWithSelector(u"sendCounter"_s);

    m_sendButton = new StyledButton(this);
    m_sendButton->setStylesWithSelector(u"primaryButton:"_s);
    m_sendButton->setTitleForState(Localizer::localizedString(u"Send"_s), ControlState::Normal);
    // A click leaves the focus in the editor: taking it would put the keyboard away and move
    // the bar, and the button with it, before the button is released.
    m_sendButton->setFocusPolicy(Qt::TabFocus);
    connect(m_sendButton, &QAbstractButton::clicked, this, &SendBar::onSendButton);

    updateCharsRemaining();
    // No delegate is set yet, so Send starts disabled; setDelegate works the state out again.
    updateSendButton();
}

SendBar::~SendBar()
{
    // textEditorShouldResizeBy queues a lambda that captures this bar. Cancelling it here keeps it
    // from running after the bar is gone.
    Scheduler::shared().cancelPreviousPerformRequests(this);
}

SendBarDelegate *SendBar::delegate() const
{
    // The raw pointer is handed out just while the delegate's token is alive. Use this getter and
    // not m_delegate, and expect null.
    return m_delegateToken.expired() ? nullptr : m_delegate;
}

void SendBar::setDelegate(SendBarDelegate *delegate)
{
    m_delegate = delegate;
    // Pointer and token must change together. A null delegate gets an empty token, which counts as
    // expired.
    m_delegateToken = delegate ? delegate->lifetimeToken() : std::weak_ptr<void>();
    updateSendButton();
}

void SendBar::updateSendButton()
{
    SendBarDelegate *d = delegate();
    const bool valid = d && d->sendBarRecipientsAreValid(this);
    m_sendButton->setEnabled(valid && !m_textEditor->text().trimmed().isEmpty());
}

void SendBar::updateCharsRemaining()
{
    const QString text = m_textEditor->text();
    // If maxMessageLength were 160, ten 8-bit characters would show 150. Adding one character
    // above code 255 lowers the limit to 160 / 2 - 20 = 60, so the eleven characters show 49.
    m_counterView->setText(QString::number(limitForText(text) - int(text.size())));
}

bool SendBar::isMultiByte() const
{
    return isMultiByte(m_textEditor->text());
}

bool SendBar::isMultiByte(const QString &text)
{
    // A QChar is one UTF-16 unit: é (233) still counts as 8-bit, while an emoji stored as a
    // surrogate pair is two units, both above 255.
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() > 255; });
}

int SendBar::multibyteMaxChars()
{
    // A small limit from the server must not turn negative and refuse even a one-letter text.
    return std::max(0, Settings::sharedInstance().maxMessageLength() / 2 - 20);
}

int SendBar::limitForText(const QString &text)
{
    return isMultiByte(text) ? multibyteMaxChars() : Settings::sharedInstance().maxMessageLength();
}

AlertView *SendBar::awayAlert() const
{
    return m_awayAlert;
}

void SendBar::onSendButton()
{
    if (SendBarDelegate *d = delegate())
        d->sendBarSend(this);
    // The delegate may have changed or cleared the text while sending, so the button is worked out
    // afterwards.
    updateSendButton();
}

bool SendBar::textEditorShouldChangeTextInRange(TextEditor *editor, const TextRange &range,
                                                const QString &replacementText)
{
    Settings &settings = Settings::sharedInstance();
    // This test stands before the one for deletions, so while away mode is on a deletion is
    // refused too and brings up the notice.
    if (settings.away()) {
        showAwayAlert();
        settings.setAwayWarningIssued(true);
        return false;
    }
    // An empty replacement is a deletion. It skips the limit so that a text already too long can
    // be shortened step by step.
    if (replacementText.isEmpty())
        return true;
    // The limit is judged on the text the edit would leave, so that typing a character above
    // code 255 into a long 8-bit text cannot carry it past the multibyte limit.
    const QString before = editor->text();
    // The location is clamped first because the bound for the length depends on it. In a text of
    // 10 characters, location 8 with length 5 becomes 8 with length 2.
    const int location = std::clamp(range.location, 0, int(before.size()));
    const int length = std::clamp(range.length, 0, int(before.size()) - location);
    QString after = before;
    after.replace(location, length, replacementText);
    // With a limit of 160, adding one character above code 255 to 100 plain ones gives 101 against
    // a limit of 60, so the edit is refused.
    return after.size() <= limitForText(after);
}

void SendBar::textEditorDidChange(TextEditor *editor)
{
    Q_UNUSED(editor)
    updateSendButton();
    updateCharsRemaining();
}

bool SendBar::textEditorShouldResizeBy(TextEditor *editor, int height)
{
    // The argument is a change, not a new height. With a baseline of 30, an editor of 30 growing
    // by 14 gives 44 and sets the flag; shrinking by 14 again gives 30 and clears it.
    m_autoResized = editor->height() + height > m_initialTextEditorHeight;
    // The counter follows the flag at the next layout. Queuing one applies it even when the owner
    // does not resize the bar.
    Scheduler::shared().performAfterDelay(kRelayoutDelay, this, u"layout"_s,
                                          [this] { layoutSubviews(); });
    SendBarDelegate *d = delegate();
    return d ? d->sendBarShouldResizeBy(this, height) : true;
}

void SendBar::alertViewClickedButtonAtIndex(AlertView *alertView, int buttonIndex)
{
    Q_UNUSED(alertView)
    if (buttonIndex <= 0)
        return;
    // The local setting changes at once, so the next edit is no longer stopped by the away test,
    // whatever the queued updater does.
    Settings::sharedInstance().setAway(false);
    SettingsUpdater::settingsUpdaterWithDb(nullptr)->addToQueue();
}

void SendBar::showAwayAlert()
{
    // One notice at a time: fast typing would otherwise pile up identical alerts.
    if (m_awayAlert && m_awayAlert->isShowing())
        return;
    auto *alert =
        new AlertView(Localizer::localizedString(u"Notice: Tarnel is ON"_s),
                      Localizer::localizedString(u"Would you like to turn Tarnel off?"_s), this,
                      Localizer::localizedString(u"No"_s), {Localizer::localizedString(u"Yes"_s)});
    // A QPointer becomes null when the alert is destroyed, so the test above cannot read a dead
    // alert.
    m_awayAlert = alert;
    alert->show();
}

bool SendBar::isSendShortcut(const QKeyEvent *event)
{
    const bool returnKey = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Enter on the keypad carries an extra keypad flag, which is masked out here. The comparison
    // below is exact, so Ctrl+Shift+Return does not send.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    return returnKey && modifiers == Qt::ControlModifier;
}

bool SendBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_textEditor && event->type() == QEvent::KeyPress &&
        isSendShortcut(static_cast<QKeyEvent *>(event))) {
        // As a tap on Send: nothing while Send is disabled, and never a new line.
        if (m_sendButton->isEnabled())
            onSendButton();
        return true;
    }
    return StyledView::eventFilter(watched, event);
}

void SendBar::resizeEvent(QResizeEvent *event)
{
    StyledView::resizeEvent(event);
    layoutSubviews();
}

void SendBar::fitEditorToBox(int boxHeight)
{
    // The editor's one-line height is made the box's first height, so that each further line
    // grows the editor, the box and the bar by the same amount.
    const QMargins frame = m_textEditor->contentsMargins();
    const int spare =
        boxHeight - m_textEditor->fontMetrics().lineSpacing() - frame.top() - frame.bottom();
    // The spare height is split above and below the line: a box of 40 with a line of 16 and no
    // frame leaves 24, a margin of 12. A box lower than one line gets no margin.
    m_textEditor->document()->setDocumentMargin(std::max(0, spare) / 2.0);
}

void SendBar::layoutSubviews()
{
    const int W = width();
    const int H = height();
    const QSize button = m_sendButton->sizeThatFits();
    // The three margins lie left of the box, between box and button, and right of the button. With
    // W 320 and a button 60 wide, the box is 245 wide and ends at 250, and the button starts at
    // 255.
    const QRect box(kMargin, kMargin, std::max(0, W - button.width() - 3 * kMargin),
                    std::max(0, H - 2 * kMargin));
    m_textViewContainer->setGeometry(box);
    // Done once, at the first layout with any height. Later layouts must leave the baseline alone,
    // or a grown editor would count as its first size.
    if (m_initialTextEditorHeight == 0 && box.height() > 0) {
        fitEditorToBox(box.height());
        m_initialTextEditorHeight = box.height();
    }
    // The editor is a child of the container, so its position is relative to the box and starts at
    // 0, 0.
    m_textEditor->setGeometry(0, 0, box.width(), box.height());

    const int x = W - button.width() - kMargin;
    if (m_autoResized) {
        m_counterViewContainer->setGeometry(x, box.top(), button.width(), kCounterHeight);
        m_counterView->setGeometry(0, 0, button.width(), kCounterHeight);
        m_counterViewContainer->show();
        // The button gives up the height the counter takes: in a box of 60 the counter has 15 and
        // the button 45, so both still end level with the box.
        m_sendButton->setGeometry(x, box.top() + kCounterHeight, button.width(),
                                  box.height() - kCounterHeight);
    } else {
        m_counterViewContainer->hide();
        m_sendButton->setGeometry(x, box.top(), button.width(), box.height());
    }
}
