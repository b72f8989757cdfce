/*
 * Holds what a screen shows in its navigation bar and reports changes through changed(), including
 * those of its bar button items, which watch() forwards.
 */
#include "NavigationItem.h"

#include "BarButtonItem.h"

#include <QWidget>

NavigationItem::NavigationItem(QObject *parent) : QObject(parent)
{}

NavigationItem::~NavigationItem()
{
    delete m_titleView.data();
}

void NavigationItem::setTitle(const QString &title)
{
    if (title == m_title)
        return;
    m_title = title;
    Q_EMIT changed();
}

void NavigationItem::setTitleView(QWidget *view)
{
    // Setting the same view again must stop here, or the delete below would destroy the view being
    // set.
    if (m_titleView == view)
        return;
    delete m_titleView.data();
    m_titleView = view;
    Q_EMIT changed();
}

void NavigationItem::setLeftBarButtonItem(BarButtonItem *item)
{
    m_left = item;
    watch(item);
    Q_EMIT changed();
}

void NavigationItem::setRightBarButtonItem(BarButtonItem *item)
{
    m_right = item;
    watch(item);
    Q_EMIT changed();
}

void NavigationItem::setBackBarButtonItem(BarButtonItem *item)
{
    m_back = item;
    watch(item);
    Q_EMIT changed();
}

void NavigationItem::setHidesBackButton(bool hides)
{
    m_hidesBackButton = hides;
    Q_EMIT changed();
}

// Takes ownership of items without a parent and forwards their changes; a unique connection keeps
// an item that is set twice from reporting each change twice.
void NavigationItem::watch(BarButtonItem *item)
{
    if (!item)
        return;
    // Items without an owner belong to the navigation item.
    if (!item->parent())
        item->setParent(this);
    connect(item, &BarButtonItem::changed, this, &NavigationItem::changed, Qt::UniqueConnection);
}
