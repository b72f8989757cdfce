/*
 * Puts a delegate's veto and phone-style keyboard options on top of QLineEdit. A typed key is
 * first checked against the traits and perhaps capitalised, then QLineEdit builds the new text and
 * hands it to VetoValidator, which asks shouldChangeCharacters and through it the delegate.
 * m_acceptedText holds the last text that got through and serves as the "before" side of the next
 * question. Focus events drive m_editing, which pairs the begin and end calls to the delegate and
 * decides with the mode whether the clear button shows.
 */
#include "TextField.h"

#include "TextFieldDelegate.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QValidator>

namespace {

// Qt's line edit validates the proposed text of every user edit before it shows it and takes
// the edit back when the validator answers Invalid; that is where the delegate gets its say.
class VetoValidator : public QValidator
{
public:
    // The field is also the QObject parent, so it owns the validator and the plain pointer stays
    // valid for the validator's life.
    explicit VetoValidator(TextField *field) : QValidator(field), m_field(field) {}

    State validate(QString &input, int &pos) const override
    {
        // QLineEdit also validates on Return, when nothing has changed; without the comparison the
        // delegate would be asked about an empty edit.
        if (m_field->isSettingText() || input == m_field->acceptedText())
            return Acceptable;
        return m_field->shouldChangeCharacters(m_field->acceptedText(), input, pos) ? Acceptable
                                                                                    : Invalid;
    }

private:
    TextField *m_field;
};

QIcon clearIcon()
{
    QPixmap pixmap(19, 19);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(178, 178, 178));
    // The disc spans 1 to 18, leaving a pixel for its smoothed edge, and shares its centre of 9.5
    // with the cross.
    painter.drawEllipse(QRectF(1, 1, 17, 17));
    painter.setPen(QPen(Qt::white, 2));
    painter.drawLine(QPointF(6, 6), QPointF(13, 13));
    painter.drawLine(QPointF(13, 6), QPointF(6, 13));
    return QIcon(pixmap);
}

} // namespace

TextField::TextField(QWidget *parent) : QLineEdit(parent)
{
    setValidator(new VetoValidator(this));
    m_clearAction = addAction(clearIcon(), QLineEdit::TrailingPosition);
    m_clearAction->setObjectName(QStringLiteral("clearButton"));
    connect(m_clearAction, &QAction::triggered, this, &TextField::pressClearButton);
    // textChanged fires for edits and for text set in code, so the accepted text follows both;
    // textEdited below is raised for user edits only.
    connect(this, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_acceptedText = text;
        updateClearButton();
    });
    connect(this, &QLineEdit::textEdited, this, &TextField::editingChanged);
    applyTraits();
    updateClearButton();
}

TextField::~TextField() = default;

TextFieldDelegate *TextField::delegate() const
{
    return m_delegate.get();
}

void TextField::setDelegate(TextFieldDelegate *delegate)
{
    m_delegate.set(delegate);
}

void TextField::setText(const QString &text)
{
    m_settingText = true;
    QLineEdit::setText(text);
    m_settingText = false;
    // Read back from QLineEdit because it may have shortened the text to its maximum length.
    m_acceptedText = QLineEdit::text();
}

void TextField::clear()
{
    setText(QString());
}

bool TextField::shouldChangeCharacters(const QString &before, const QString &after, int cursorAfter)
{
    if (!delegate())
        return true;
    QString replacement;
    // Typing "3" after "12" compares "12" with "123" at cursor 3 and gives position 2, length 0
    // and replacement "3".
    const TextRange range = TextRange::ofEdit(before, after, cursorAfter, &replacement);
    // QLineEdit already holds the proposed text here; the flag makes text() answer with the old
    // one while the delegate decides. QLineEdit::text is not virtual, so a call through a
    // QLineEdit pointer still sees the proposal.
    m_validating = true;
    const bool allowed =
        delegate()->textFieldShouldChangeCharactersInRange(this, range, replacement);
    m_validating = false;
    return allowed;
}

void TextField::setClearButtonMode(ClearButtonMode mode)
{
    m_clearButtonMode = mode;
    updateClearButton();
}

bool TextField::isClearButtonVisible() const
{
    return m_clearAction->isVisible();
}

void TextField::updateClearButton()
{
    const bool hasText = !text().isEmpty() && !m_concealed;
    bool visible = false;
    switch (m_clearButtonMode) {
    case ClearButtonMode::Never:
        break;
    case ClearButtonMode::WhileEditing:
        visible = hasText && m_editing;
        break;
    case ClearButtonMode::UnlessEditing:
        visible = hasText && !m_editing;
        break;
    case ClearButtonMode::Always:
        visible = hasText;
        break;
    }
    m_clearAction->setVisible(visible);
}

void TextField::pressClearButton()
{
    if (text().isEmpty() || !isEnabled())
        return;
    // The clearing below goes through setText, which the validator lets pass, so this is the
    // question that decides it.
    if (delegate() && !delegate()->textFieldShouldClear(this))
        return;
    setText(QString());
    // setText raises no textEdited, so it is emitted by hand to make editingChanged fire as it
    // does for typing.
    Q_EMIT textEdited(QString());
}

void TextField::setTraits(const TextInputTraits &traits)
{
    m_traits = traits;
    applyTraits();
}

void TextField::setKeyboardType(TextInputTraits::KeyboardType type)
{
    m_traits.keyboardType = type;
    applyTraits();
}

void TextField::setReturnKeyType(TextInputTraits::ReturnKeyType type)
{
    m_traits.returnKeyType = type;
    applyTraits();
}

void TextField::setAutocapitalizationType(TextInputTraits::AutocapitalizationType type)
{
    m_traits.autocapitalizationType = type;
    applyTraits();
}

void TextField::setAutocorrectionType(TextInputTraits::AutocorrectionType type)
{
    m_traits.autocorrectionType = type;
    applyTraits();
}

void TextField::setSecureTextEntry(bool secure)
{
    m_traits.secureTextEntry = secure;
    applyTraits();
}

void TextField::applyTraits()
{
    // setEchoMode adjusts the input method hints itself, so the hints from the traits are set
    // after it and have the last word.
    setEchoMode(m_traits.secureTextEntry ? QLineEdit::Password : QLineEdit::Normal);
    setInputMethodHints(m_traits.inputMethodHints());
}

QVariant TextField::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // The return key type is not stored in the widget by applyTraits; input methods learn it by
    // asking here, which reloadInputViews prompts them to do.
    if (query == Qt::ImEnterKeyType)
        return int(m_traits.enterKeyType());
    if (query == Qt::ImHints)
        return int(m_traits.inputMethodHints());
    return QLineEdit::inputMethodQuery(query);
}

void TextField::reloadInputViews()
{
    if (hasFocus())
        QGuiApplication::inputMethod()->update(Qt::ImQueryAll);
}

bool TextField::becomeFirstResponder()
{
    // A directly connected receiver runs before the emit returns and may bring the field on show,
    // which is why visibility is tested again afterwards.
    if (!isVisible() && isEnabled())
        Q_EMIT scrollIntoViewRequested();
    if (!isVisible() || !isEnabled())
        return false;
    if (hasFocus())
        return true;
    if (window() && !window()->isActiveWindow())
        window()->activateWindow();
    setFocus(Qt::OtherFocusReason);
    // Asks for the real outcome, since focusInEvent gives the focus back when the delegate
    // refuses.
    return hasFocus();
}

bool TextField::resignFirstResponder()
{
    if (hasFocus())
        clearFocus();
    return !hasFocus();
}

void TextField::keyPressEvent(QKeyEvent *event)
{
    // Accepted without effect, so the key neither reaches QLineEdit's history nor travels on to a
    // parent.
    if (event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo)) {
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        QPointer<TextField> self(this);
        const bool allowed = !delegate() || delegate()->textFieldShouldReturn(this);
        // The delegate may have closed the screen that held the field.
        if (!self)
            return;
        // Runs even when the delegate answered false, so returnPressed can still fire; the answer
        // governs the return chain alone. Its receivers may destroy the field, hence the second
        // check of self.
        QLineEdit::keyPressEvent(event);
        if (self && allowed)
            followReturnChain();
        return;
    }
    const QString typed = event->text();
    // Backspace, Tab and the like carry control characters, which are not printable, so they skip
    // the trait checks, as do Ctrl and Meta shortcuts.
    const bool typing = !typed.isEmpty() && typed.at(0).isPrint() &&
                        !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier));
    if (typing) {
        for (const QChar c : typed) {
            if (!m_traits.admitsCharacter(c)) {
                event->accept();
                return;
            }
        }
        // A typed letter replaces the selection, so what matters is the text before the
        // selection's start. With Words, "l" typed after "ann " becomes "L".
        const int position = hasSelectedText() ? selectionStart() : cursorPosition();
        if (typed.size() == 1 && typed.at(0).isLower() && wantsCapitalAt(position)) {
            // The capital travels in a new event, whose accepted state is copied back for the
            // original's sender.
            QKeyEvent capital(event->type(), event->key(), event->modifiers(), typed.toUpper(),
                              event->isAutoRepeat(), ushort(event->count()));
            QLineEdit::keyPressEvent(&capital);
            event->setAccepted(capital.isAccepted());
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
    const bool unused = event->key() == Qt::Key_Up || event->key() == Qt::Key_Down ||
                        event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown;
    if (unused && m_unusedKeysReceiver) {
        // Accepted here so that the key does not also go up to the parent widgets.
        event->accept();
        QKeyEvent forwarded(event->type(), event->key(), event->modifiers(), event->text(),
                            event->isAutoRepeat(), ushort(event->count()));
        QCoreApplication::sendEvent(m_unusedKeysReceiver, &forwarded);
    }
}

void TextField::setConcealed(bool concealed)
{
    if (concealed == m_concealed)
        return;
    m_concealed = concealed;
    setAttribute(Qt::WA_TransparentForMouseEvents, concealed);
    updateClearButton();
    update();
}

void TextField::paintEvent(QPaintEvent *event)
{
    if (m_concealed)
        return;
    QLineEdit::paintEvent(event);
}

bool TextField::wantsCapitalAt(int position) const
{
    if (m_traits.secureTextEntry)
        return false;
    const QString before = QLineEdit::text().left(position);
    switch (m_traits.autocapitalizationType) {
    case TextInputTraits::AutocapitalizationType::None:
        return false;
    case TextInputTraits::AutocapitalizationType::AllCharacters:
        return true;
    case TextInputTraits::AutocapitalizationType::Words:
        return before.isEmpty() || before.back().isSpace();
    case TextInputTraits::AutocapitalizationType::Sentences:
        // A desktop typist starts sentences with Shift; input methods read the hint.
        return false;
    }
    return false;
}

void TextField::followReturnChain()
{
    // The delegate or a returnPressed receiver may already have moved the focus; the chain must
    // not take it back.
    if (!hasFocus())
        return;
    // Fields that cannot take the keyboard (disabled, or hidden with nothing to reveal them) are
    // passed over; a chain that comes back round stops.
    int steps = 0;
    // Meeting this field again ends a simple ring. The step limit ends a loop that bypasses it,
    // such as A to B to C and back to B.
    for (TextField *next = m_nextField; next && next != this && steps < 64;
         next = next->nextField(), ++steps) {
        if (next->isEnabled() && next->becomeFirstResponder())
            return;
    }
    if (!m_nextField && m_chained && m_traits.returnKeyType == TextInputTraits::ReturnKeyType::Done)
        resignFirstResponder();
}

void TextField::setNextField(TextField *next)
{
    m_nextField = next;
    if (next)
        next->m_chained = true;
}

void TextField::focusInEvent(QFocusEvent *event)
{
    // Refusal comes before m_editing is set, so the focus loss that follows reports no end of
    // editing.
    if (delegate() && !delegate()->textFieldShouldBeginEditing(this)) {
        clearFocus();
        return;
    }
    QLineEdit::focusInEvent(event);
    Q_EMIT scrollIntoViewRequested();
    if (!m_editing) {
        m_editing = true;
        updateClearButton();
        if (delegate())
            delegate()->textFieldDidBeginEditing(this);
    }
}

void TextField::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    if (m_editing) {
        m_editing = false;
        updateClearButton();
        if (delegate())
            delegate()->textFieldDidEndEditing(this);
    }
}

void TextField::contextMenuEvent(QContextMenuEvent *event)
{
    // The caller owns the standard menu. Its undo and redo entries are dropped to match
    // keyPressEvent, which blocks their shortcuts.
    std::unique_ptr<QMenu> menu(createStandardContextMenu());
    for (QAction *action : menu->actions()) {
        if (action->objectName() == QLatin1String("edit-undo") ||
            action->objectName() == QLatin1String("edit-redo"))
            menu->removeAction(action);
    }
    menu->exec(event->globalPos());
}
