#pragma once

#include <QList>

class QWidget;

// Searches a view's subviews, depth first in child order, by class name: the exact class
// registered by Q_OBJECT, or any class it derives from.
class ViewHierarchy
{
public:
    static QList<QWidget *> subviewsOfClass(const QWidget *root, const char *className,
                                            bool includeSubclasses = true);
    static QWidget *firstSubviewOfClass(const QWidget *root, const char *className,
                                        bool includeSubclasses = true);
};
