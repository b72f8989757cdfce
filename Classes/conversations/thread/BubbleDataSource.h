#pragma once

#include "BubbleItems.h"
#include "ThreadSnapshot.h"

#include "platform/foundation/BackgroundWorker.h"
#include "platform/foundation/LifetimeToken.h"
#include "platform/ui/tables/TableDataSource.h"

#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

class KolvoMessage;
struct Notification;

// The model and table data source of one open conversation thread: one section of rows, a
// BubbleItem per message (oldest first) with a DateItem before a message that comes more than an
// hour after the previous one. It keeps the rows current from the send and receive
// notifications.
//
// Loading: every load (the first, and each reload on "retriever_got_messages") reads the thread's
// parties and messages on a worker into a ThreadSnapshot of plain values; the rows are built from
// it and swapped in on the main thread. Until then the rows stay as they were. Only the newest
// load delivers: an older one finishing later is dropped. A change that arrives while a load
// runs (a sent message, a status, a committed delete) is applied to the rows shown and starts a
// newer load, so that the snapshot delivered never predates it. Nothing here touches the
// database on the main thread.
//
// Deleting: the selected bubbles are deleted in passes of at most 100, each one transaction on a
// worker thread (so the main thread never waits on the database lock). The rows go only when a
// pass has committed; a failed pass leaves its bubbles in place, and the caller learns the outcome
// through the completion, so a failure never looks like an emptied thread.
//
// Threading: main thread only. The delegates are not retained (see Model). Work finishing on the
// worker after the data source is gone is dropped.
class BubbleDataSource : public TableDataSource
{
public:
    // Posted on the main thread after a delete pass committed: userInfo {"thread_id": int,
    // "client_message_ids": list of the deleted messages' local ids}.
    static const QString kMessageDeletedNotification;
    static constexpr int kDeletePassSize = 100;
    // A gap longer than this between two messages gets a separator.
    static constexpr qint64 kSeparatorGapSecs = 3600;

    // What runs after a committed pass to tell the server; by default queues the message
    // deleter.
    using DeleteRequester = std::function<void()>;
    // Told once when every asked-for pass has finished: whether every one committed.
    using DeleteDone = std::function<void(bool committed)>;
    // Reads a thread's snapshot; runs on a worker. By default ThreadSnapshot::read.
    using SnapshotReader = std::function<ThreadSnapshot(qint64 threadId)>;

    explicit BubbleDataSource(int threadId);
    ~BubbleDataSource() override;

    int threadId() const { return m_threadId; }
    void setThreadId(int threadId) { m_threadId = threadId; }
    // The inbox's search text; the newest bubble containing it becomes the initial item.
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text) { m_searchText = text; }
    BubbleItemPtr initialItem() const { return m_initialItem; }
    void setInitialItem(const BubbleItemPtr &item) { m_initialItem = item; }

    // The rows, oldest first.
    QList<TableItemPtr> allItems() const { return m_items; }
    // The thread's parties and title as the newest delivered load read them.
    QList<ThreadParty> parties() const { return m_parties; }
    // Null until a load delivered, or when the parties could not be read.
    QString title() const { return m_title; }
    int bubbleCount() const;
    // The marked bubbles whose deletion is not running.
    int markedCount() const;

    // Model: loaded once a load has delivered; every load reads the whole thread again, on a
    // worker (see above).
    void load(bool more) override;
    bool isLoaded() const override { return m_loaded; }
    bool isLoading() const override { return m_loading; }
    // Replaces how the worker reads the thread (tests: a slow or failing read).
    void setSnapshotReader(SnapshotReader reader) { m_snapshotReader = std::move(reader); }

    // Data source: one section.
    int numberOfRowsInSection(TableView *tableView, int section) override;
    TableItemPtr objectForRowAtIndexPath(TableView *tableView, const IndexPath &indexPath) override;
    IndexPath indexPathForObject(const TableItemPtr &object) override;
    bool canEditRowAtIndexPath(TableView *tableView, const IndexPath &indexPath) override;
    // DateCell for a separator, BubbleCell for a message.
    TableCellClass cellClassForObject(TableView *tableView, const TableItemPtr &object) override;

    // Notification handlers (public for the screen, which may forward to them).
    void senderMessageAdded(const std::shared_ptr<KolvoMessage> &message);
    void senderMessageStatusChanged(int clientMessageId, int newStatus);
    void retrieverGotMessages() { load(false); }

    // Deletes every selected bubble, in passes of kDeletePassSize.
    void deleteSelectedItems(DeleteDone done = {});
    // Deletes up to `count` selected bubbles in one pass.
    void deleteSelectedSubset(int count, DeleteDone done = {});
    // True while passes are running.
    bool isDeleting() const { return m_deletesInFlight > 0; }

    void setDeleteRequester(DeleteRequester requester) { m_deleteRequester = std::move(requester); }

private:
    struct Pass
    {
        QList<int> clientMessageIds;
    };

    void observe();
    // Builds the rows from a delivered snapshot and puts them in place (main thread).
    void applySnapshot(const ThreadSnapshot &snapshot);
    // A change made to the rows while a load runs: that load may have read the store before it.
    void reloadIfLoading();
    void startDeletes(QList<Pass> passes, DeleteDone done);
    // Applies a committed pass to the rows (main thread).
    void applyCommittedPass(const QList<int> &clientMessageIds);
    void removeDanglingSeparators();
    int rowOfClientMessageId(int clientMessageId) const;

    int m_threadId;
    QString m_searchText;
    BubbleItemPtr m_initialItem;
    QList<TableItemPtr> m_items;
    QList<ThreadParty> m_parties;
    QString m_title;
    SnapshotReader m_snapshotReader;
    bool m_loading = false;
    bool m_loaded = false;
    // Local ids of bubbles whose deletion is running, so that they are not asked for twice.
    QSet<int> m_pendingDeletes;
    int m_deletesInFlight = 0;
    DeleteRequester m_deleteRequester;
    // Lets work posted from the worker see that this data source is gone.
    LifetimeToken m_alive;
    // The deletes' passes, one at a time; going away waits for the pass that runs.
    BackgroundWorker m_deleteWorker{QStringLiteral("Thread deletes")};
    // The loads: a newer one supersedes the older ones, and the newest alone delivers.
    NewestWork m_loadWork{QStringLiteral("Thread loads")};
};
