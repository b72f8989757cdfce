/*
 * Builds two pieces for a navigation bar: a label sized to the picture it shows, and a translucent
 * toolbar given its size and tint at creation.
 */
#include "NavigationBarParts.h"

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
