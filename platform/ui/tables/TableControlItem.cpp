#include "TableControlItem.h"

#include <QCheckBox>

std::shared_ptr<TableControlItem> TableControlItem::itemWithCaption(const QString &caption,
                                                                    QWidget *control)
{
    auto item = std::make_shared<TableControlItem>();
    item->setCaption(caption);
    item->setControl(control);
    return item;
}

std::shared_ptr<TableControlItem> TableControlItem::itemWithCaptionAndSwitch(const QString &caption,
                                                                             bool on)
{
    auto *toggle = new QCheckBox;
    toggle->setChecked(on);
    return itemWithCaption(caption, toggle);
}

TableControlItem::~TableControlItem()
{
    // The control may sit in a cell; QPointer knows whether the cell took it down already.
    delete m_control.data();
}

void TableControlItem::setControl(QWidget *control)
{
    if (m_control == control)
        return;
    delete m_control.data();
    m_control = control;
}
