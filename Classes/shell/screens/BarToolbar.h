#pragma once

#include "Classes/shell/screens/UIToolbarExt.h"

#include <QColor>
#include <QList>

class BarButtonItem;
class QImage;
class QLabel;
class QObject;

// The picture a navigation bar shows in place of the title, at the picture's own size.
QLabel *makeTitleIconView(const QImage &image);

// Several bar buttons in one slot of a navigation bar: a transparent, translucent toolbar of a
// given width, wider only when its buttons need more room (a longer localized title), so that
// no button is cut off. Main thread only.
class BarToolbar : public UIToolbarExt
{
public:
    BarToolbar(int width, int height, const QColor &tint, QWidget *parent = nullptr);

    QSize sizeHint() const override;

    // A bar item showing a new toolbar with `items`, made by `makeItems` with the bar item as
    // their parent (they must outlive the toolbar, which the bar item destroys first).
    template <typename MakeItems>
    static BarButtonItem *barItem(int width, int height, const QColor &tint, QObject *owner,
                                  MakeItems makeItems);

private:
    QSize m_size;
};

#include "platform/ui/navigation/BarButtonItem.h"

template <typename MakeItems>
BarButtonItem *BarToolbar::barItem(int width, int height, const QColor &tint, QObject *owner,
                                   MakeItems makeItems)
{
    auto *toolbar = new BarToolbar(width, height, tint);
    auto *container = new BarButtonItem(toolbar, owner);
    const QList<BarButtonItem *> items = makeItems(container);
    toolbar->setItems(items);
    return container;
}
