#include "TableControlItem.h"

#include "TableDataSource.h"
#include "TableView.h"
#include "platform/ui/controls/Switch.h"

#include <QApplication>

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
    auto *toggle = new Switch;
    toggle->setOn(on);
    return itemWithCaption(caption, toggle);
}

Switch *TableControlItem::switchControl() const
{
    return qobject_cast<Switch *>(m_control.data());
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

TableView *TableControlItem::hostTable() const
{
    return m_hostTable;
}

void TableControlItem::setHostTable(TableView *table)
{
    m_hostTable = table;
}

namespace {

IndexPath pathOfControlItem(TableView *table, const TableItem *item)
{
    auto dataSource = std::dynamic_pointer_cast<TableDataSource>(table->dataSource());
    if (!dataSource)
        return {};
    for (int s = 0; s < table->numberOfSections(); ++s) {
        for (int r = 0; r < table->numberOfRowsInSection(s); ++r) {
            if (dataSource->objectForRowAtIndexPath(table, {s, r}).get() == item)
                return {s, r};
        }
    }
    return {};
}

} // namespace

bool TableControlItem::scrollIntoView()
{
    TableView *table = m_hostTable;
    IndexPath path = table ? pathOfControlItem(table, this) : IndexPath();
    if (!path.isValid()) {
        // A row that never came on screen has not met its table yet: look among the tables
        // on show. Only asked for when a control is wanted while hidden, so the walk is rare.
        table = nullptr;
        for (QWidget *widget : QApplication::allWidgets()) {
            auto *candidate = qobject_cast<TableView *>(widget);
            if (!candidate || !candidate->isVisible())
                continue;
            path = pathOfControlItem(candidate, this);
            if (path.isValid()) {
                table = candidate;
                m_hostTable = candidate;
                break;
            }
        }
    }
    if (!table || !path.isValid())
        return false;
    const QRect row = table->rectForRowAtIndexPath(path);
    const int top = table->contentOffset().y();
    if (table->cellForRowAtIndexPath(path) && row.top() >= top &&
        row.bottom() < top + table->height())
        return true;
    // At once, not animated: the caller goes on to use the control on screen.
    table->scrollToRowAtIndexPath(path, TableView::ScrollPosition::None, false);
    return true;
}
