/*
 * Keeps a bar's items and a widget slot for each in two lists that share their index. Setting the
 * items, or a change to one of them, rebuilds the widgets, and a rebuild ends with the same layout
 * pass that runs on every resize. Widgets made for the bar are deleted on the next rebuild, while
 * an item's custom view is only borrowed and is let go without a parent.
 */
#include "Toolbar.h"

#include "BarButtonItem.h"

#include <QLinearGradient>
#include <QPainter>

Toolbar::Toolbar(QWidget *parent) : QWidget(parent), m_tint(109, 132, 162)
{
    setFixedHeight(barHeight);
}

QList<BarButtonItem *> Toolbar::items() const
{
    QList<BarButtonItem *> items;
    for (const auto &item : m_items) {
        // Items are not owned here, so one deleted elsewhere leaves a null slot that is skipped.
        if (item)
            items.append(item);
    }
    return items;
}

void Toolbar::setItems(const QList<BarButtonItem *> &items)
{
    // Without this, items taken off the bar would still trigger rebuilds, and items set again
    // would be connected twice.
    for (const auto &item : std::as_const(m_items)) {
        if (item)
            disconnect(item, nullptr, this, nullptr);
    }
    m_items.clear();
    for (auto *item : items) {
        m_items.append(item);
        connect(item, &BarButtonItem::changed, this, &Toolbar::rebuild);
        // The QPointer is already null when destroyed() is emitted, so the rebuild gives that slot
        // no widget.
        connect(item, &QObject::destroyed, this, &Toolbar::rebuild);
    }
    rebuild();
}

void Toolbar::setTintColor(const QColor &color)
{
    m_tint = color;
    update();
}

void Toolbar::setTranslucent(bool translucent)
{
    m_translucent = translucent;
    update();
}

QWidget *Toolbar::widgetForItem(const BarButtonItem *item) const
{
    const auto index = m_items.indexOf(const_cast<BarButtonItem *>(item));
    return index >= 0 && index < m_widgets.size() ? m_widgets.at(index).data() : nullptr;
}

void Toolbar::rebuild()
{
    // Borrowed views must lose their parent first: the parent test in the next loop then spares
    // them from deletion.
    for (const auto &view : std::as_const(m_borrowed)) {
        if (view) {
            view->hide();
            view->setParent(nullptr);
        }
    }
    m_borrowed.clear();
    for (const auto &widget : std::as_const(m_widgets)) {
        if (widget && widget->parent() == this) {
            widget->hide();
            // Deferred deletion lets a rebuild start from a handler of the very widget being
            // replaced.
            widget->deleteLater();
        }
    }
    m_widgets.clear();
    for (const auto &item : std::as_const(m_items)) {
        QWidget *widget = item ? item->makeWidget(this) : nullptr;
        if (widget && widget == item->customView())
            m_borrowed.append(widget);
        // Null is appended too, which keeps the widget list in step with the items.
        m_widgets.append(widget);
        if (widget)
            widget->show();
    }
    layoutWidgets();
}

namespace {

constexpr int kMargin = 6;

} // namespace

QSize Toolbar::minimumSizeHint() const
{
    // With buttons of 60 and 40 around a flexible space this gives 12 + 12 + 100 = 124.
    int needed = 2 * kMargin + qMax(0, int(m_items.size()) - 1) * kMargin;
    for (int i = 0; i < m_items.size(); ++i) {
        BarButtonItem *item = m_items.at(i);
        if (!item)
            continue;
        if (item->system() == BarButtonItem::SystemItem::FixedSpace)
            needed += item->width();
        else if (QWidget *widget = m_widgets.value(i))
            needed += widget->sizeHint().width();
    }
    return {needed, barHeight};
}

void Toolbar::layoutWidgets()
{
    int fixed = 0;
    int buttons = 0;
    int flexible = 0;
    for (int i = 0; i < m_items.size(); ++i) {
        BarButtonItem *item = m_items.at(i);
        if (!item)
            continue;
        if (item->system() == BarButtonItem::SystemItem::FlexibleSpace)
            ++flexible;
        else if (item->system() == BarButtonItem::SystemItem::FixedSpace)
            fixed += item->width();
        else if (QWidget *widget = m_widgets.value(i))
            buttons += widget->sizeHint().width();
    }
    const int gaps = qMax(0, int(m_items.size()) - 1) * kMargin;
    // At width 320, two 60-wide buttons around one flexible space leave room 320 - 12 - 12 = 296
    // and free 176. The second button then starts at 6 + 66 + 182 = 254 and ends at 314, one
    // margin from the edge.
    const int room = qMax(0, width() - 2 * kMargin - gaps - fixed);
    const int free = qMax(0, room - buttons);
    // Buttons that do not fit share the room in proportion to their natural widths.
    const bool squeezed = buttons > room;
    int x = kMargin;
    for (int i = 0; i < m_items.size(); ++i) {
        BarButtonItem *item = m_items.at(i);
        if (!item)
            continue;
        if (item->system() == BarButtonItem::SystemItem::FlexibleSpace) {
            x += (flexible > 0 ? free / flexible : 0) + kMargin;
        } else if (item->system() == BarButtonItem::SystemItem::FixedSpace) {
            x += item->width() + kMargin;
        } else if (QWidget *widget = m_widgets.value(i)) {
            QSize size = widget->sizeHint().boundedTo(QSize(width(), height() - 8));
            // Natural widths 200 and 100 in a room of 150 become 100 and 50.
            if (squeezed && buttons > 0)
                size.setWidth(widget->sizeHint().width() * room / buttons);
            widget->setGeometry(x, (height() - size.height()) / 2, size.width(), size.height());
            x += size.width() + kMargin;
        }
    }
}

void Toolbar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QColor top = m_tint.lighter(125);
    QColor bottom = m_tint.darker(115);
    if (m_translucent) {
        top.setAlpha(150);
        bottom.setAlpha(150);
    }
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0.0, top);
    gradient.setColorAt(1.0, bottom);
    painter.fillRect(rect(), gradient);
}

void Toolbar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutWidgets();
}
