/*
 * Keeps a list of delegates with their lifetime tokens and passes load and change events to the
 * living ones. Each event is wrapped in a lambda for notify, which moves to the main thread if
 * needed, copies the list under the mutex and calls the delegates outside it.
 */
#include "Model.h"

#include "ModelDelegate.h"

#include "platform/foundation/MainThread.h"

Model::Model() = default;
Model::~Model() = default;

void Model::addDelegate(ModelDelegate *delegate)
{
    if (!delegate)
        return;
    std::lock_guard lock(m_mutex);
    // Adding a delegate twice has no effect. An expired entry does not count, since a new delegate
    // can get the address of a destroyed one.
    for (const Entry &entry : m_delegates) {
        if (entry.delegate == delegate && !entry.token.expired())
            return;
    }
    m_delegates.append({delegate, delegate->lifetimeToken()});
}

void Model::removeDelegate(ModelDelegate *delegate)
{
    std::lock_guard lock(m_mutex);
    // Expired entries are swept out here as well, whichever delegate is being removed.
    m_delegates.removeIf([delegate](const Entry &entry) {
        return entry.delegate == delegate || entry.token.expired();
    });
}

QList<ModelDelegate *> Model::delegates() const
{
    std::lock_guard lock(m_mutex);
    QList<ModelDelegate *> living;
    for (const Entry &entry : m_delegates) {
        if (!entry.token.expired())
            living.append(entry.delegate);
    }
    return living;
}

void Model::notify(std::function<void(ModelDelegate *)> call)
{
    if (!MainThread::isMainThread()) {
        // The posted call may run after the model is gone, so it checks a watch on the model's
        // lifetime before touching this. The second notify then runs on the main thread and goes
        // straight to the delegates.
        std::weak_ptr<void> alive = m_lifetime.watch();
        MainThread::post([this, alive, call = std::move(call)] {
            if (!alive.expired())
                notify(call);
        });
        return;
    }
    QList<Entry> entries;
    {
        // Calling with the mutex held would deadlock once a delegate added or removed one in its
        // callback. As the round uses this copy, a living delegate removed meanwhile is still
        // told, and one added is not.
        std::lock_guard lock(m_mutex);
        entries = m_delegates;
    }
    // A delegate may go away while an earlier one is told (a screen closing), so each token is
    // checked right before its call.
    for (const Entry &entry : entries) {
        if (auto held = entry.token.lock())
            call(entry.delegate);
    }
}

void Model::didStartLoad()
{
    notify([this](ModelDelegate *d) { d->modelDidStartLoad(this); });
}

void Model::didFinishLoad()
{
    notify([this](ModelDelegate *d) { d->modelDidFinishLoad(this); });
}

void Model::didFailLoadWithError(const QString &error)
{
    // The error is captured by value because the caller's string may be gone when a posted call
    // runs.
    notify([this, error](ModelDelegate *d) { d->modelDidFailLoadWithError(this, error); });
}

void Model::didCancelLoad()
{
    notify([this](ModelDelegate *d) { d->modelDidCancelLoad(this); });
}

void Model::didChange()
{
    notify([this](ModelDelegate *d) { d->modelDidChange(this); });
}

void Model::didUpdateObject(const TableItemPtr &object, const IndexPath &atIndexPath)
{
    notify([=, this](ModelDelegate *d) { d->modelDidUpdateObject(this, object, atIndexPath); });
}

void Model::didInsertObject(const TableItemPtr &object, const IndexPath &atIndexPath)
{
    notify([=, this](ModelDelegate *d) { d->modelDidInsertObject(this, object, atIndexPath); });
}

void Model::didDeleteObject(const TableItemPtr &object, const IndexPath &atIndexPath)
{
    notify([=, this](ModelDelegate *d) { d->modelDidDeleteObject(this, object, atIndexPath); });
}

void Model::beginUpdates()
{
    notify([this](ModelDelegate *d) { d->modelDidBeginUpdates(this); });
}

void Model::endUpdates()
{
    notify([this](ModelDelegate *d) { d->modelDidEndUpdates(this); });
}

void Model::refreshDelegates()
{
    notify([](ModelDelegate *d) { d->refresh(); });
}
