/*
 * Both public searches pass an empty list to one recursive walk, which tests a child before that
 * child's own children, so a parent comes out ahead of its descendants. The root is only the
 * starting point and is not tested itself; a null root leaves the list empty.
 */
#include "ViewHierarchy.h"

#include <QWidget>

namespace {

bool matches(const QWidget *widget, const char *className, bool includeSubclasses)
{
    return includeSubclasses ? widget->inherits(className)
                             : qstrcmp(widget->metaObject()->className(), className) == 0;
}

void collect(const QWidget *parent, const char *className, bool includeSubclasses,
             QList<QWidget *> &found, bool firstOnly)
{
    for (QObject *child : parent->children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        if (!widget)
            continue;
        if (matches(widget, className, includeSubclasses)) {
            found.append(widget);
            if (firstOnly)
                return;
        }
        collect(widget, className, includeSubclasses, found, firstOnly);
        // The match may have been made deeper down, so every level of the recursion has to stop
        // here; otherwise the walk would go on to later siblings.
        if (firstOnly && !found.isEmpty())
            return;
    }
}

} // namespace

QList<QWidget *> ViewHierarchy::subviewsOfClass(const QWidget *root, const char *className,
                                                bool includeSubclasses)
{
    QList<QWidget *> found;
    if (root)
        collect(root, className, includeSubclasses, found, false);
    return found;
}

QWidget *ViewHierarchy::firstSubviewOfClass(const QWidget *root, const char *className,
                                            bool includeSubclasses)
{
    QList<QWidget *> found;
    if (root)
        collect(root, className, includeSubclasses, found, true);
    return found.value(0);
}
