#pragma once

#include "TableControlItem.h"

class QLineEdit;

// A row with a caption and a one-line text field; the field is the item's control.
class TableTextFieldItem : public TableControlItem
{
public:
    static std::shared_ptr<TableTextFieldItem> itemWithCaption(const QString &caption,
                                                               const QString &text = {},
                                                               const QString &placeholder = {});
    TableTextFieldItem();

    QLineEdit *textField() const;
    QString text() const;
    void setText(const QString &text);
    QString placeholder() const;
    void setPlaceholder(const QString &placeholder);
};
