#include "TableWidgetItem.h"

std::shared_ptr<TableWidgetItem> TableWidgetItem::itemWithWidget(QWidget *widget,
                                                                 bool drawsBackground)
{
    auto item = std::make_shared<TableWidgetItem>();
    item->setWidget(widget);
    item->setDrawsBackground(drawsBackground);
    return item;
}

TableWidgetItem::~TableWidgetItem()
{
    // The widget may sit in a cell; QPointer knows whether the cell took it down already.
    delete m_widget.data();
}

void TableWidgetItem::setWidget(QWidget *widget)
{
    if (m_widget == widget)
        return;
    delete m_widget.data();
    m_widget = widget;
}
