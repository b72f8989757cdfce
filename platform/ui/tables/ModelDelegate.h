#pragma once

#include "IndexPath.h"
#include "TableItem.h"
#include "platform/ui/app/DelegateLifetime.h"

#include <QString>

class Model;

// What a model tells the screens that show it. Models do not retain their delegates: a
// delegate destroyed first is skipped. Every call arrives on the main thread.
class ModelDelegate : public DelegateLifetime
{
public:
    virtual void modelDidStartLoad(Model *model) { Q_UNUSED(model) }
    virtual void modelDidFinishLoad(Model *model) { Q_UNUSED(model) }
    virtual void modelDidFailLoadWithError(Model *model, const QString &error)
    {
        Q_UNUSED(model)
        Q_UNUSED(error)
    }
    virtual void modelDidCancelLoad(Model *model) { Q_UNUSED(model) }
    // Everything may have changed; show the model again.
    virtual void modelDidChange(Model *model) { Q_UNUSED(model) }
    virtual void modelDidUpdateObject(Model *model, const TableItemPtr &object,
                                      const IndexPath &atIndexPath)
    {
        Q_UNUSED(model)
        Q_UNUSED(object)
        Q_UNUSED(atIndexPath)
    }
    virtual void modelDidInsertObject(Model *model, const TableItemPtr &object,
                                      const IndexPath &atIndexPath)
    {
        Q_UNUSED(model)
        Q_UNUSED(object)
        Q_UNUSED(atIndexPath)
    }
    virtual void modelDidDeleteObject(Model *model, const TableItemPtr &object,
                                      const IndexPath &atIndexPath)
    {
        Q_UNUSED(model)
        Q_UNUSED(object)
        Q_UNUSED(atIndexPath)
    }
    virtual void modelDidBeginUpdates(Model *model) { Q_UNUSED(model) }
    virtual void modelDidEndUpdates(Model *model) { Q_UNUSED(model) }
    // The model asks its screens to draw everything again.
    virtual void refresh() {}
};
