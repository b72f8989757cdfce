/*
 * Builds a toolbar whose size hint grows with its items, and a label sized to its picture for use
 * as a title icon.
 */
#include "BarToolbar.h"

#include "platform/ui/navigation/BarButtonItem.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>

QLabel *makeTitleIconView(const QImage &image)
{
    auto *label = new QLabel;
    label->setPixmap(QPixmap::fromImage(image));
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->resize(label->sizeHint());
    return label;
}

BarToolbar::BarToolbar(int width, int height, const QColor &tint, QWidget *parent)
    : UIToolbarExt(parent), m_size(width, height)
{
    resize(m_size);
    setTintColor(tint);
    setTranslucent(true);
}

QSize BarToolbar::sizeHint() const
{
    // The toolbar's own spacing: a margin at both ends and between items.
    constexpr int margin = 6;
    const QList<BarButtonItem *> all = items();
    // Three items need 2 * 6 + 2 * 6 = 24 before their own widths; with none, max() stops the gap
    // count at 0 instead of -1.
    int needed = 2 * margin + int(std::max<qsizetype>(0, all.size() - 1)) * margin;
    for (BarButtonItem *item : all) {
        if (item->system() == BarButtonItem::SystemItem::FixedSpace)
            needed += item->width();
        else if (const QWidget *widget = widgetForItem(item))
            needed += widget->sizeHint().width();
    }
    // The constructor's width acts as a minimum, while its height is kept whatever the items need.
    return QSize(std::max(m_size.width(), needed), m_size.height());
}
