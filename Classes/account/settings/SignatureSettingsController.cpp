/*
 * Edits one short text between two moments: appearing loads it from the settings, and disappearing
 * writes it back if the dirty flag was raised in between. While the user types, the text view asks
 * before each change whether the length allows it, then reports the change, which refreshes the
 * counter and raises the flag. Keyboard events only record a size and lay the parts out again,
 * through the static layoutFor, which like the other static helpers needs no view.
 */
#include "SignatureSettingsController.h"

#include "Classes/shell/settings/Settings.h"
#include "Classes/shell/sync/SettingsUpdater.h"
#include "platform/foundation/Localizer.h"
#include "platform/ui/navigation/BarButtonItem.h"
#include "platform/ui/navigation/LayoutView.h"
#include "platform/ui/navigation/NavigationItem.h"
#include "platform/ui/styles/StyledLabel.h"
#include "platform/ui/styles/StyledView.h"
#include "platform/ui/text/TextView.h"

using namespace Qt::StringLiterals;

namespace {

// Spaces and tabs go from both ends; line breaks stay.
QString trimmedOfBlanks(const QString &text)
{
    // The scan stops at the first character that is neither space nor tab: "\t hi \n" becomes "hi
    // \n", because the line break shields the space before it.
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) {
        return c == u' ' || c == u'\t';
    };
    while (start < end && blank(text.at(start)))
        ++start;
    // Comparing with start rather than 0 keeps a text of blanks alone in range: start has already
    // reached the end, so the result is empty.
    while (end > start && blank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

} // namespace

SignatureSettingsController::SignatureSettingsController(QObject *parent) : ViewController(parent)
{}

bool SignatureSettingsController::allowsEdit(int length, int replacedLength,
                                             const QString &replacement)
{
    if (replacement.isEmpty())
        return true;
    // At 50 characters, inserting one gives 51 and is refused, while replacing three by two gives
    // 49 and passes. A text already over the limit may still shrink: from 55, replacing four by
    // two gives 53, which is below the old length.
    const int newLength = length + int(replacement.size()) - replacedLength;
    return !(newLength > kMaximumLength && newLength >= length);
}

QString SignatureSettingsController::remainingText(int length)
{
    const int remaining = kMaximumLength - length;
    // Only exactly one takes the singular; a full text leaves 0 and uses the plural form.
    if (remaining == 1)
        return Localizer::localizedString(u"1 Character Remaining"_s);
    return Localizer::localizedFormat(u"%d Characters Remaining"_s, {remaining});
}

SignatureSettingsController::Layout SignatureSettingsController::layoutFor(const QSize &size,
                                                                           int keyboardHeight)
{
    const int w = size.width();
    // With no keyboard the stored size is a default QSize, whose height is -1; qMax turns that
    // into 0 so the layout does not grow by a pixel.
    const int h = size.height() - qMax(0, keyboardHeight);
    Layout layout;
    // For 320 by 416 and a keyboard of 216, h is 200: the container is 300 by 165 and ends at 175,
    // and the counter runs from 180 to 195. The text view is a child of the container, so its
    // offset of 5 counts from the container's corner, giving 290 by 155.
    layout.container = QRect(10, 10, w - 20, h - 35);
    layout.counter = QRect(0, h - 20, w, 15);
    layout.textView = QRect(5, 5, layout.container.width() - 10, layout.container.height() - 10);
    return layout;
}

void SignatureSettingsController::loadView()
{
    auto *view = new LayoutView([this] { layoutSubviews(); });
    view->setAutoFillBackground(true);
    QPalette palette = view->palette();
    palette.setColor(QPalette::Window, Qt::white);
    view->setPalette(palette);

    m_container = new StyledView(view);
    m_container->setStyleWithSelector(u"signatureTextEditorStyle"_s);
    m_textView = new TextView(m_container);
    m_textView->setStyleSheet(u"background: transparent; border: none;"_s);
    QFont font = m_textView->font();
    font.setPixelSize(14);
    m_textView->setFont(font);
    m_textView->setDelegate(this);
    m_counter = new StyledLabel(view);
    m_counter->setStyleWithSelector(u"signatureCounter"_s);
    m_counter->setTextAlignment(Qt::AlignCenter);
    setView(view);

    m_clearButton = new BarButtonItem(Localizer::localizedString(u"Clear"_s),
                                      BarButtonItem::Style::Bordered, this);
    connect(m_clearButton, &BarButtonItem::triggered, this, &SignatureSettingsController::clear);
    navigationItem()->setRightBarButtonItem(m_clearButton);
    setTitle(Localizer::localizedString(u"Signature"_s));
    setAutoresizesForKeyboard(true);
}

bool SignatureSettingsController::persistView(QVariantMap &state)
{
    Q_UNUSED(state)
    return false;
}

void SignatureSettingsController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    const Settings &settings = Settings::sharedInstance();
    // The pending text wins even when it is empty, so a signature that was cleared but not yet
    // confirmed does not come back as the old one.
    const QString text =
        settings.hasPendingSignature() ? settings.pendingSignature() : settings.signature();
    m_textView->setText(text.left(kMaximumLength));
    updateCharsRemaining();
    layoutSubviews();
    m_textView->becomeFirstResponder();
    // The cursor is a local copy; moving it has no effect on the view until it is set back.
    QTextCursor cursor = m_textView->textCursor();
    cursor.movePosition(QTextCursor::End);
    m_textView->setTextCursor(cursor);
}

void SignatureSettingsController::viewWillDisappear(bool animated)
{
    ViewController::viewWillDisappear(animated);
    if (!m_dirtyBit)
        return;
    // Lowered before storing, so leaving a second time without a further edit does not queue
    // another upload.
    m_dirtyBit = false;
    // The text is stored first, so the pending value is in place when the updater is queued.
    Settings::sharedInstance().setPendingSignature(trimmedOfBlanks(m_textView->text()));
    SettingsUpdater::settingsUpdaterWithDb(nullptr)->addToQueue();
}

bool SignatureSettingsController::textViewShouldChangeTextInRange(TextView *textView,
                                                                  const TextRange &range,
                                                                  const QString &replacementText)
{
    // The text view still holds the old text here, so the length passed on is the one before the
    // edit.
    return allowsEdit(int(textView->text().size()), range.length, replacementText);
}

void SignatureSettingsController::textViewDidChange(TextView *textView)
{
    Q_UNUSED(textView)
    updateCharsRemaining();
    m_dirtyBit = true;
}

void SignatureSettingsController::updateCharsRemaining()
{
    if (m_counter && m_textView)
        m_counter->setText(remainingText(int(m_textView->text().size())));
}

void SignatureSettingsController::clear()
{
    if (!m_textView)
        return;
    m_textView->setText(QString());
    updateCharsRemaining();
    // Raised here directly, so that leaving after Clear stores an empty signature. This holds even
    // if the text was empty already.
    m_dirtyBit = true;
}

void SignatureSettingsController::keyboardDidAppear(bool animated, const QRect &withBounds)
{
    ViewController::keyboardDidAppear(animated, withBounds);
    // Kept in a field because later layouts, such as those from the view's own callback, need the
    // height again.
    m_keyboardSize = withBounds.size();
    layoutSubviews();
}

void SignatureSettingsController::keyboardWillDisappear(bool animated, const QRect &withBounds)
{
    ViewController::keyboardWillDisappear(animated, withBounds);
    m_keyboardSize = QSize();
    layoutSubviews();
}

void SignatureSettingsController::layoutSubviews()
{
    QWidget *root = isViewLoaded() ? view() : nullptr;
    // The layout callback is handed to the view before the container exists and before setView, so
    // an early call has to end here. The container stands for the other two parts, which loadView
    // creates along with it.
    if (!root || !m_container)
        return;
    const Layout layout = layoutFor(root->size(), m_keyboardSize.height());
    m_container->setGeometry(layout.container);
    m_textView->setGeometry(layout.textView);
    m_counter->setGeometry(layout.counter);
}
