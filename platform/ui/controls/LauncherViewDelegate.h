#pragma once

#include "LauncherItem.h"
#include "platform/ui/app/DelegateLifetime.h"

class LauncherView;

// What a launcher tells its owner. Every operation is optional.
class LauncherViewDelegate : public DelegateLifetime
{
public:
    virtual void launcherViewDidSelectItem(LauncherView *launcher, const LauncherItemPtr &item)
    {
        Q_UNUSED(launcher)
        Q_UNUSED(item)
    }
    virtual void launcherViewDidBeginEditing(LauncherView *launcher) { Q_UNUSED(launcher) }
    virtual void launcherViewDidEndEditing(LauncherView *launcher) { Q_UNUSED(launcher) }
    // An item was deleted in edit mode.
    virtual void launcherViewDidRemoveItem(LauncherView *launcher, const LauncherItemPtr &item)
    {
        Q_UNUSED(launcher)
        Q_UNUSED(item)
    }
};
