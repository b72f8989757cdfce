/*
 * Wraps a TextField as the control of a table row. The item keeps no copy of the text or the
 * settings: the accessors find the field through textField() and pass the call on, so the field is
 * the single place where this state lives. When there is no such field, setters do nothing and
 * getters answer with an empty or false value.
 */
#include "TableTextFieldItem.h"

std::shared_ptr<TableTextFieldItem> TableTextFieldItem::itemWithCaption(const QString &caption,
                                                                        const QString &text,
                                                                        const QString &placeholder)
{
    auto item = std::make_shared<TableTextFieldItem>();
    // The constructor has already made the field, so the text and placeholder set here reach it at
    // once.
    item->setCaption(caption);
    item->setText(text);
    item->setPlaceholder(placeholder);
    return item;
}

TableTextFieldItem::TableTextFieldItem()
{
    auto *field = new TextField;
    field->setFrame(false);
    // The field lives as long as the item and dies with it, so the item outlives the connection.
    QObject::connect(field, &TextField::scrollIntoViewRequested, field,
                     [this] { scrollIntoView(); });
    // Until this call textField() finds nothing, and the setters that go through it would be
    // ignored.
    setControl(field);
}

TextField *TableTextFieldItem::textField() const
{
    // Gives null when there is no control and also when the control is some other kind of widget,
    // which is why the callers test the result.
    return qobject_cast<TextField *>(control());
}

QString TableTextFieldItem::text() const
{
    return textField() ? textField()->text() : QString();
}

void TableTextFieldItem::setText(const QString &text)
{
    if (textField())
        textField()->setText(text);
}

QString TableTextFieldItem::placeholder() const
{
    return textField() ? textField()->placeholder() : QString();
}

void TableTextFieldItem::setPlaceholder(const QString &placeholder)
{
    if (textField())
        textField()->setPlaceholder(placeholder);
}

void TableTextFieldItem::setDelegate(TextFieldDelegate *delegate)
{
    if (textField())
        textField()->setDelegate(delegate);
}

void TableTextFieldItem::setClearButtonMode(TextField::ClearButtonMode mode)
{
    if (textField())
        textField()->setClearButtonMode(mode);
}

void TableTextFieldItem::setKeyboardType(TextInputTraits::KeyboardType type)
{
    if (textField())
        textField()->setKeyboardType(type);
}

void TableTextFieldItem::setReturnKeyType(TextInputTraits::ReturnKeyType type)
{
    if (textField())
        textField()->setReturnKeyType(type);
}

void TableTextFieldItem::setAutocapitalizationType(TextInputTraits::AutocapitalizationType type)
{
    if (textField())
        textField()->setAutocapitalizationType(type);
}

void TableTextFieldItem::setAutocorrectionType(TextInputTraits::AutocorrectionType type)
{
    if (textField())
        textField()->setAutocorrectionType(type);
}

void TableTextFieldItem::setSecureTextEntry(bool secure)
{
    if (textField())
        textField()->setSecureTextEntry(secure);
}

bool TableTextFieldItem::isEnabled() const
{
    // A missing field counts as disabled.
    return textField() && textField()->isEnabled();
}

void TableTextFieldItem::setEnabled(bool enabled)
{
    if (textField())
        textField()->setEnabled(enabled);
}

void TableTextFieldItem::setNextItem(const std::shared_ptr<TableTextFieldItem> &next)
{
    // The link is made between the two fields, and the next item itself is not kept here, so this
    // call does not extend its life. A null item clears the link.
    if (textField())
        textField()->setNextField(next ? next->textField() : nullptr);
}

bool TableTextFieldItem::becomeFirstResponder()
{
    return textField() && textField()->becomeFirstResponder();
}

bool TableTextFieldItem::resignFirstResponder()
{
    // Without a field there is no focus to give up, so this succeeds, whereas becomeFirstResponder
    // fails in the same case.
    return !textField() || textField()->resignFirstResponder();
}

bool TableTextFieldItem::isFirstResponder() const
{
    return textField() && textField()->isFirstResponder();
}
