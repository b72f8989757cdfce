#pragma once

#include "HeaderItem.h"
#include "HeaderStore.h"

#include <QList>

#include <memory>

class BackgroundWorker;

// Builds the inbox rows from the inbox statement's result on a worker while the statement still
// runs on the caller's thread. The worker first reads every recipient of a thread once, on a
// connection of its own; then each batch of result rows given to add() becomes rows, and a
// thread whose result rows have all come (they come together, newest thread first) gets its
// title, picture and mark at once, so that little is left to do when the last batch arrives.
//
// Threading: construction, add() and finish() on one thread (the caller's); the building on
// `worker`, which must outlive the builder's jobs. A builder dropped without finish() leaves its
// jobs to run for nothing.
class HeaderRowsBuilder
{
public:
    explicit HeaderRowsBuilder(BackgroundWorker &worker);

    // Hands over the next result rows, in the order the statement gave them.
    void add(QList<HeaderStore::InboxRow> rows);
    // Waits for every batch; answers one row per thread, newest first (HeaderItem::isNewerThan).
    QList<HeaderItemPtr> finish();

private:
    struct State;

    BackgroundWorker &m_worker;
    std::shared_ptr<State> m_state;
};
