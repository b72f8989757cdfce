#pragma once

#include "IndexPath.h"
#include "TableItem.h"
#include "platform/foundation/LifetimeToken.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>

class ModelDelegate;

// Something that loads the data a screen shows. The base is always loaded and never loading;
// remote models override the state and load/cancel/invalidate.
//
// The delegate list does not retain its delegates, and a destroyed delegate is skipped. The
// did... calls below may be made on any thread: off the main thread they are posted to the main
// thread without waiting (a model must outlive its posted calls; a destroyed one sends nothing).
class Model
{
public:
    Model();
    virtual ~Model();

    void addDelegate(ModelDelegate *delegate);
    void removeDelegate(ModelDelegate *delegate);
    // The living delegates, in the order they were added.
    QList<ModelDelegate *> delegates() const;

    virtual bool isLoaded() const { return true; }
    virtual bool isLoading() const { return false; }
    virtual bool isLoadingMore() const { return false; }
    // True when the loaded data is too old and should be loaded again.
    virtual bool isOutdated() const { return false; }
    // Starts loading; with `more`, loads the next page after what is loaded.
    virtual void load(bool more) { Q_UNUSED(more) }
    virtual void cancel() {}
    // Marks the loaded data out of date; with `erase`, forgets it too.
    virtual void invalidate(bool erase) { Q_UNUSED(erase) }

    // Tell every delegate.
    void didStartLoad();
    void didFinishLoad();
    void didFailLoadWithError(const QString &error);
    void didCancelLoad();
    void didChange();
    void didUpdateObject(const TableItemPtr &object, const IndexPath &atIndexPath);
    void didInsertObject(const TableItemPtr &object, const IndexPath &atIndexPath);
    void didDeleteObject(const TableItemPtr &object, const IndexPath &atIndexPath);
    void beginUpdates();
    void endUpdates();
    void refreshDelegates();

private:
    void notify(std::function<void(ModelDelegate *)> call);

    struct Entry
    {
        ModelDelegate *delegate;
        std::weak_ptr<void> token;
    };
    mutable std::mutex m_mutex;
    QList<Entry> m_delegates;
    LifetimeToken m_lifetime;
};
