#include "TableTextFieldItem.h"

#include <QLineEdit>

std::shared_ptr<TableTextFieldItem> TableTextFieldItem::itemWithCaption(const QString &caption,
                                                                        const QString &text,
                                                                        const QString &placeholder)
{
    auto item = std::make_shared<TableTextFieldItem>();
    item->setCaption(caption);
    item->setText(text);
    item->setPlaceholder(placeholder);
    return item;
}

TableTextFieldItem::TableTextFieldItem()
{
    auto *field = new QLineEdit;
    field->setFrame(false);
    setControl(field);
}

QLineEdit *TableTextFieldItem::textField() const
{
    return qobject_cast<QLineEdit *>(control());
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
    return textField() ? textField()->placeholderText() : QString();
}

void TableTextFieldItem::setPlaceholder(const QString &placeholder)
{
    if (textField())
        textField()->setPlaceholderText(placeholder);
}
