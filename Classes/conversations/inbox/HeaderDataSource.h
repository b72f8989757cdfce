#pragma once

#include "HeaderItem.h"

#include "Classes/engine/StoreStatement.h"
#include "platform/foundation/BackgroundWorker.h"
#include "platform/foundation/LifetimeToken.h"
#include "platform/ui/tables/TableDataSource.h"

#include <QList>
#include <QSet>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class HeaderStore;
class KolvoMessage;
class Recipient;
class SqliteConnection;
struct sqlite3;

// The model and table data source of the inbox: one section with a HeaderItem per conversation
// thread, newest first. It builds the rows from the store in one statement, keeps them current
// from the engine's notifications, filters them for the inbox search, deletes whole threads,
// resets unread counts, and saves its rows to "HeaderDataSource.archive" for a fast next launch.
//
// Threading: main thread, except updateMessageCountsForItemWithThreadId, unload and
// threadForServerMessageId, which the receive pass calls on the network thread. The row lists
// are guarded by the model's lock, taken around every read and change, never while the delegates
// are told and never while SQL runs; a caller that holds the Database lock takes it second, and
// nothing here takes the Database lock. Rows are never changed once published: a change
// replaces the row by a changed copy, so a cell may keep drawing the row it was given. The
// delegates are told on the main thread (calls from the network thread are posted without
// waiting). Notifications posted on another thread are handled on the main thread. The search
// connection is opened, used and closed by the search's one worker, which only the main thread
// gives work; unload from the network thread asks the main thread to close it.
//
// One shared instance lives for the whole process (sharedInstance()); tests replace it with
// resetSharedInstanceForTesting().
class HeaderDataSource : public TableDataSource
{
public:
    static constexpr const char *kArchiveFileName = "HeaderDataSource.archive";
    // What runs after a committed thread delete to tell the server; by default queues the
    // message deleter.
    using DeleteRequester = std::function<void()>;
    // Told on the main thread when a thread delete ended: whether it committed.
    using DeleteDone = std::function<void(bool committed)>;
    // Queues address-book matching; by default the reverse phone lookup.
    using MatchingRequester = std::function<void()>;

    static HeaderDataSource &sharedInstance();
    // Drops the shared instance (its observers with it); the next sharedInstance() makes a new
    // one. Tests only, on the main thread.
    static void resetSharedInstanceForTesting();

    ~HeaderDataSource() override;

    // The archive's path in the documents folder.
    static QString archivePath();

    // Launch: the rows of the previous run, and with `deleteAfterRestore` the archive removed. An
    // archive that is missing, damaged or made for another database file gives no rows.
    void restoreWithDeleteAfterRestore(bool deleteAfterRestore);
    // Builds every row from the store again, on this thread (the launch). A build that fails
    // reports and keeps the rows there were.
    void loadFromDb();
    // The same with the store read on a worker and the rows put in place on the main thread
    // (the notifications' rebuilds); `then` runs after the rows are in place. A request made
    // while one runs is folded into one more rebuild after it.
    void reloadInBackground(std::function<void()> then = {});
    bool isReloading() const;
    // Writes the rows to the archive, replacing it whole.
    void save();
    // Forgets every row and closes the search; does nothing while a receive into an empty inbox
    // is loading. Any thread.
    void unload();

    // Every row / the rows shown (the search's matches while a search is set).
    QList<HeaderItemPtr> allItems() const;
    QList<HeaderItemPtr> shownItems() const;
    int unfilteredCount() const;
    // The row of a thread in allItems; nullptr when there is none.
    HeaderItemPtr itemForThreadId(int threadId) const;

    // Network thread: the thread of a stored message by its server id; 0 when none.
    int threadForServerMessageId(qint64 serverMessageId);
    // Reads the thread's counts and newest text into its row and tells the delegates; on `db`,
    // or a connection of its own for null. Answers the SQLite result, 0 also when the thread has
    // no row. Any thread.
    int updateMessageCountsForItemWithThreadId(int threadId, sqlite3 *db = nullptr);
    // Sets the thread's unread count to 0, then updates its row as above.
    int resetUnreadMessageCountForThreadId(int threadId, sqlite3 *db = nullptr);
    // The same on a worker, for a screen on the main thread.
    void resetUnreadMessageCountInBackground(int threadId);
    // The thread's recipients' names, sorted and joined with "," (a recipient without a name
    // shows its number); a null text when the store cannot be read.
    QString displayNameForThreadId(int threadId);

    // Removes the thread's row at once and deletes the thread from the store on a worker; the
    // server is asked to delete only after the delete committed. A thread without a row is left.
    void deleteThread(int threadId, DeleteDone done = {});
    // The same for a row the user deleted at `indexPath`. The row is found by its thread, so a
    // stale path never deletes another thread.
    void deleteItem(const HeaderItemPtr &item, const IndexPath &indexPath, DeleteDone done = {});

    // The inbox search. A null or blank text ends it at once. Otherwise the messages are
    // searched on the search's own worker, over its own connection kept between keystrokes, and
    // the newest search alone delivers: the rows whose thread has a matching message or whose
    // title holds the text, newest first, taken from the rows as they are when it delivers. The
    // delegates hear a start for each search and a finish for the one that delivers.
    QString searchText() const;
    void search(const QString &text) override;
    // True from a search until its rows are delivered (main thread).
    bool isSearching() const;
    // True while the search's own connection is open.
    bool hasSearchConnection() const;

    // Model.
    bool isLoaded() const override { return m_isLoaded.load(); }
    bool isLoading() const override { return m_isLoading.load(); }
    void load(bool more) override { Q_UNUSED(more) }

    // Data source: one section.
    int numberOfRowsInSection(TableView *tableView, int section) override;
    TableItemPtr objectForRowAtIndexPath(TableView *tableView, const IndexPath &indexPath) override;
    IndexPath indexPathForObject(const TableItemPtr &object) override;
    TableCellClass cellClassForObject(TableView *tableView, const TableItemPtr &object) override;
    void tableViewCellWillAppearAtIndexPath(TableView *tableView, TableViewCell *cell,
                                            const IndexPath &indexPath) override;
    bool canEditRowAtIndexPath(TableView *tableView, const IndexPath &indexPath) override;
    void commitEditingStyle(TableView *tableView, EditingStyle style,
                            const IndexPath &indexPath) override;
    QString titleForEmpty() override;
    QString subtitleForEmpty() override;
    QImage imageForEmpty() override;

    // Notification handlers (main thread; public so that tests can drive them).
    void senderMessageAdded(const std::shared_ptr<KolvoMessage> &message, bool isRetriever);
    void senderMessageStatusChanged(int clientMessageId, int newStatus);
    void retrieverDidStartLoad();
    void retrieverDidFinishLoad();
    void retrieverGotMessages() { reloadInBackground(); }
    void recipientsInfoChanged(const QList<std::shared_ptr<Recipient>> &recipients);
    void messagesDeleted(const QList<int> &clientMessageIds);

    void setDeleteRequester(DeleteRequester requester);
    void setMatchingRequester(MatchingRequester requester);

private:
    HeaderDataSource();

    // Rows built from the store off the main thread, or the failure that kept them from it.
    struct BuiltRows
    {
        QList<HeaderItemPtr> items;
        std::optional<StoreError> failure;
    };
    BuiltRows buildRows();
    // Puts built rows in place and tells the delegates (main thread).
    void applyRows(const BuiltRows &built);

    void observe();
    // Runs `work` now on the main thread, else posts it there without waiting; dropped when the
    // model is gone by then.
    void onMainThread(std::function<void()> work);
    // Runs `work` on the model's worker, one at a time; the destructor waits for every such work,
    // which reads this model's members and never waits for the main thread.
    void startWorker(std::function<void()> work);
    // Replaces `old` by `updated` in both lists; answers updated's row among the shown rows, or
    // an invalid path. Call with the lock held.
    IndexPath replaceLocked(const HeaderItemPtr &old, const HeaderItemPtr &updated);
    // Removes the thread's row from both lists; answers the row and its path among the shown
    // rows before the removal. Call with the lock held.
    std::pair<HeaderItemPtr, IndexPath> removeThreadLocked(int threadId);
    int updateMessageCountsForItem(const HeaderItemPtr &item, sqlite3 *db);
    void startDelete(int threadId, DeleteDone done);
    // The rows of changed recipients rebuilt on a worker (their parties read again), then put in
    // place (main thread).
    void updateRowsOfRecipients(const QList<HeaderItemPtr> &rows);
    // Puts the newest search's matching threads in place (main thread). Without matches (the
    // statement failed) the shown rows stay as they were.
    void deliverSearch(const QString &text, const std::optional<QSet<int>> &matchingThreads);
    // Closes the search's connection on its worker.
    void closeSearchConnection();
    void queueMatching();

    mutable std::mutex m_loadLock;
    QList<HeaderItemPtr> m_allItems;
    // Null while no search is set.
    std::optional<QList<HeaderItemPtr>> m_filteredItems;
    QString m_searchText;
    std::atomic<bool> m_isLoading{false};
    std::atomic<bool> m_isLoaded{false};
    // The search's connection and prepared statement, used only by the search's one worker.
    struct SearchConnection;
    std::shared_ptr<SearchConnection> m_searchConnection;
    // Address-book matching asked for while a receive was loading; queued once when it ends.
    bool m_matchingPending = false;
    // The background rebuild (main thread).
    bool m_reloadRunning = false;
    bool m_reloadAgain = false;
    QList<std::function<void()>> m_afterReload;
    DeleteRequester m_deleteRequester;
    MatchingRequester m_matchingRequester;
    // Lets work posted to the main thread see that this model is gone.
    LifetimeToken m_alive;
    // The searches, one at a time on their own worker: the newest alone delivers.
    NewestWork m_search{QStringLiteral("Inbox search")};
    // Builds the rows (HeaderRowsBuilder) while the worker below runs the inbox statement; it
    // outlives that worker, whose rebuild waits for it.
    BackgroundWorker m_buildWorker{QStringLiteral("Inbox rows")};
    // Last, so that it goes first: its destruction waits for the work that reads the members.
    BackgroundWorker m_worker{QStringLiteral("Inbox")};
};
