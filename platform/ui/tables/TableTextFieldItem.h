#pragma once

#include "TableControlItem.h"

#include "platform/ui/text/TextField.h"

// A row with a caption and a one-line platform text field; the field is the item's control and
// keeps everything a TextField does: the delegate's veto before each edit, placeholder, clear
// button, keyboard type, return key and return chain, auto-capitalisation, secure entry, enabled
// state and first responder. The field writes in the font of the other rows.
//
// A field whose row is off screen is still the item's: asked to become first responder (by code
// or by the return chain), the row is scrolled into the table's sight first.
class TableTextFieldItem : public TableControlItem
{
public:
    static std::shared_ptr<TableTextFieldItem> itemWithCaption(const QString &caption,
                                                               const QString &text = {},
                                                               const QString &placeholder = {});
    TableTextFieldItem();

    TextField *textField() const;
    QString text() const;
    void setText(const QString &text);
    QString placeholder() const;
    void setPlaceholder(const QString &placeholder);

    // Not retained: the delegate of the field.
    void setDelegate(TextFieldDelegate *delegate);
    void setClearButtonMode(TextField::ClearButtonMode mode);
    void setKeyboardType(TextInputTraits::KeyboardType type);
    void setReturnKeyType(TextInputTraits::ReturnKeyType type);
    void setAutocapitalizationType(TextInputTraits::AutocapitalizationType type);
    void setAutocorrectionType(TextInputTraits::AutocorrectionType type);
    void setSecureTextEntry(bool secure);
    bool isEnabled() const;
    void setEnabled(bool enabled);

    // Return in this row's field moves the keyboard to the next row's field (see
    // TextField::setNextField).
    void setNextItem(const std::shared_ptr<TableTextFieldItem> &next);

    bool becomeFirstResponder();
    bool resignFirstResponder();
    bool isFirstResponder() const;
};
