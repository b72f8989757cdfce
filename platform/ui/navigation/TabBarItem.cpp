/*
 * Holds a tab's title and image; each setter emits changed() even when the new value equals the
 * old.
 */
#include "TabBarItem.h"

TabBarItem::TabBarItem(const QString &title, const QImage &image, int tag, QObject *parent)
    : QObject(parent), m_title(title), m_image(image), m_tag(tag)
{}

void TabBarItem::setTitle(const QString &title)
{
    m_title = title;
    Q_EMIT changed();
}

void TabBarItem::setImage(const QImage &image)
{
    m_image = image;
    Q_EMIT changed();
}
