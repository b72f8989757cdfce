#pragma once

#include "TextInputTraits.h"
#include "TextRange.h"
#include "platform/ui/app/DelegateLifetime.h"

#include <QLineEdit>
#include <QPointer>

#include <memory>

class QAction;
class TextFieldDelegate;

// A single-line text field whose delegate sees every user edit as a range and a replacement
// before it is applied and may refuse it: typing, deletion, paste, cut and input-method text
// all reach the delegate the same way. Setting the text in code is never vetoed. Undo and redo
// are left out because Qt would apply them without asking.
//
// The keyboard options act as a desktop keyboard can: the keyboard type refuses characters the
// phone's keyboard of that type could not type (TextInputTraits::admitsCharacter; pasted text is
// left to the delegate), a lower-case letter typed where word or all-letters capitalisation wants
// a capital is typed as a capital (never in secure entry, where the text must be exactly what was
// typed; sentence capitalisation, the default, is left to the typist's Shift key and to input
// methods), and Return follows the return chain (setNextField).
class TextField : public QLineEdit
{
    Q_OBJECT

public:
    enum class ClearButtonMode { Never, WhileEditing, UnlessEditing, Always };

    explicit TextField(QWidget *parent = nullptr);
    ~TextField() override;

    // Not retained: a destroyed delegate is no longer asked.
    TextFieldDelegate *delegate() const;
    void setDelegate(TextFieldDelegate *delegate);

    // The text; while the delegate is asked about an edit, the text before it.
    QString text() const { return m_validating ? m_acceptedText : QLineEdit::text(); }
    // Text set in code: no veto, no editing-changed signal.
    void setText(const QString &text);
    void clear();

    QString placeholder() const { return placeholderText(); }
    void setPlaceholder(const QString &placeholder) { setPlaceholderText(placeholder); }

    ClearButtonMode clearButtonMode() const { return m_clearButtonMode; }
    void setClearButtonMode(ClearButtonMode mode);
    // True while the clear button shows.
    bool isClearButtonVisible() const;
    // Presses the clear button, as a tap on it does.
    void pressClearButton();

    const TextInputTraits &traits() const { return m_traits; }
    void setTraits(const TextInputTraits &traits);
    void setKeyboardType(TextInputTraits::KeyboardType type);
    void setReturnKeyType(TextInputTraits::ReturnKeyType type);
    void setAutocapitalizationType(TextInputTraits::AutocapitalizationType type);
    void setAutocorrectionType(TextInputTraits::AutocorrectionType type);
    void setSecureTextEntry(bool secure);
    bool isSecureTextEntry() const { return m_traits.secureTextEntry; }

    // Focus as the phone calls it. Becoming first responder fails for a hidden or disabled field
    // and when the delegate refuses to begin editing.
    bool becomeFirstResponder();
    bool resignFirstResponder();
    bool isFirstResponder() const { return hasFocus(); }
    bool isEditing() const { return m_editing; }
    // Tells input methods that the keyboard options changed.
    void reloadInputViews();

    // The return chain: once the delegate lets a Return through (textFieldShouldReturn answers
    // true) and the field still has the keyboard, the next field that can take it becomes first
    // responder; the last field of a chain whose return key is Done gives up the keyboard (a field
    // outside any chain keeps it, whatever its return key). Not retained.
    TextField *nextField() const { return m_nextField; }
    void setNextField(TextField *next);

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

    // A hidden field that holds the keyboard, as the phone allows: concealed, the field draws
    // nothing and lets clicks through to what lies under it, yet it stays on show for the focus,
    // so it can be or become first responder, typing edits it (its delegate and editingChanged
    // hear of it as ever) and the keyboard notifications fire as for a field in view. Keys that
    // the field does not use (Up, Down, Page Up/Down) go to the given widget, for instance the
    // wheel that its typing steers.
    void setConcealed(bool concealed);
    bool isConcealed() const { return m_concealed; }
    void setUnusedKeysReceiver(QWidget *receiver) { m_unusedKeysReceiver = receiver; }

    // The veto, used by the field's validator; public for it only.
    bool shouldChangeCharacters(const QString &before, const QString &after, int cursorAfter);
    bool isSettingText() const { return m_settingText; }
    QString acceptedText() const { return m_acceptedText; }

Q_SIGNALS:
    // The user changed the text (typing, deletion, paste, clear button).
    void editingChanged();
    // The field takes the keyboard or is asked to while it is not on screen: whatever scrolls it
    // (a table row, a scroll view) brings it into sight.
    void scrollIntoViewRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void updateClearButton();
    void applyTraits();
    void followReturnChain();
    bool wantsCapitalAt(int position) const;

    WeakDelegate<TextFieldDelegate> m_delegate;
    QPointer<TextField> m_nextField;
    bool m_chained = false;
    TextInputTraits m_traits;
    ClearButtonMode m_clearButtonMode = ClearButtonMode::Never;
    QAction *m_clearAction = nullptr;
    QString m_acceptedText;
    bool m_settingText = false;
    bool m_editing = false;
    bool m_validating = false;
    bool m_concealed = false;
    QPointer<QWidget> m_unusedKeysReceiver;
};
