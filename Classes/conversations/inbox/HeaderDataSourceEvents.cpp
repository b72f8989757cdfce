/*
 * Keeps the inbox rows in step with deletes, searches, sent messages and changed recipients, and
 * serves them to the table. Deletes and recipient updates do their store work on a worker with its
 * own connection, then post the result to the main thread, where the rows change. m_loadLock
 * guards the row lists and the search text; handlers gather changed rows under it and announce
 * them after releasing it. Posted work outlives the object at times, so it checks m_alive before
 * touching members. Searching narrows m_filteredItems and leaves m_allItems whole.
 */
#include "HeaderDataSource.h"

#include "HeaderCell.h"
#include "HeaderDataSourceSupport.h"
#include "HeaderStore.h"

#include "Classes/conversations/thread/BubbleMarkup.h"
#include "Classes/engine/KolvoMessage.h"
#include "Classes/engine/Recipient.h"
#include "Classes/shell/settings/Settings.h"
#include "Classes/shell/store/SqliteConnection.h"
#include "Classes/shell/text/KolvoAdditions.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Localizer.h"
#include "platform/foundation/MainThread.h"

// The inbox model's thread deletes, search, notification handlers and table data source; the
// rows, loading, archive and counts are in HeaderDataSource.cpp.

using namespace Qt::StringLiterals;
using namespace HeaderDataSourceSupport;

// ---- Deleting

void HeaderDataSource::deleteThread(int threadId, DeleteDone done)
{
    HeaderItemPtr item;
    IndexPath path;
    {
        // The lock covers only the removal; the announcement below runs after it is released.
        std::lock_guard lock(m_loadLock);
        std::tie(item, path) = removeThreadLocked(threadId);
    }
    // A thread without a row ends here with done(false), and the store is not touched.
    if (!item) {
        if (done)
            done(false);
        return;
    }
    // The row leaves the list before the store has deleted anything. An invalid path skips only
    // the announcement; the store delete still runs.
    if (path.isValid())
        didDeleteObject(item, path);
    startDelete(threadId, std::move(done));
}

void HeaderDataSource::deleteItem(const HeaderItemPtr &item, const IndexPath &indexPath,
                                  DeleteDone done)
{
    // The path may be out of date by now, so the thread id alone picks the row.
    Q_UNUSED(indexPath)
    if (!item) {
        if (done)
            done(false);
        return;
    }
    deleteThread(item->threadId(), std::move(done));
}

void HeaderDataSource::startDelete(int threadId, DeleteDone done)
{
    // The requester is copied and the object watched before the worker starts, because the data
    // source may be gone by the time the delete is done.
    const std::weak_ptr<void> alive = m_alive.watch();
    const DeleteRequester requester = m_deleteRequester;
    startWorker([this, alive, threadId, requester, done] {
        std::optional<StoreError> failure;
        {
            // SQLite's own write lock (BEGIN IMMEDIATE) serialises the delete with the engine's
            // writers; waiting for it happens here, off the main thread.
            SqliteConnection connection = SqliteConnection::open();
            // An empty failure means success: it is set when the connection does not open or the
            // delete returns an error.
            if (!connection.isOpen())
                failure = StoreError::couldNotOpen(connection);
            else if (auto deleted = HeaderStore(connection.handle()).deleteThread(threadId);
                     !deleted)
                failure = deleted.error();
        }
        // Reporting and the requester need nothing from the object, so they run even when it has
        // gone. Everything after the alive check uses members, and done is called only while the
        // object lives.
        MainThread::post([this, alive, threadId, failure, requester, done] {
            if (failure)
                report(*failure);
            else if (requester)
                requester();
            if (alive.expired())
                return;
            if (!failure) {
                // A rebuild that read the store before the commit may have brought the row back.
                HeaderItemPtr item;
                IndexPath path;
                {
                    std::lock_guard lock(m_loadLock);
                    std::tie(item, path) = removeThreadLocked(threadId);
                }
                if (item && path.isValid())
                    didDeleteObject(item, path);
            }
            if (done)
                done(!failure);
        });
    });
}

// ---- Search

QString HeaderDataSource::searchText() const
{
    std::lock_guard lock(m_loadLock);
    return m_searchText;
}

// Opened on the search's worker at the first search and kept between keystrokes; every member
// is used by that one worker only, except `open`.
struct HeaderDataSource::SearchConnection
{
    // Declared before the store so that destruction, which runs in reverse order, drops the store
    // first, as close() does.
    std::unique_ptr<SqliteConnection> connection;
    std::unique_ptr<HeaderStore> store;
    // Atomic because hasSearchConnection() reads it while the worker may be changing it.
    std::atomic<bool> open{false};

    // The threads with a message holding the text; nothing when the store could not answer.
    std::optional<QSet<int>> threadsWithText(const QString &text)
    {
        if (!store && !openConnection())
            return std::nullopt;
        auto threads = store->threadsWithText(text);
        // A failed query drops the whole connection, so the next search opens a fresh one instead
        // of repeating the query on this one.
        if (!threads) {
            report(threads.error());
            close();
            return std::nullopt;
        }
        return QSet<int>(threads->cbegin(), threads->cend());
    }

    // Builds connection and store in locals and moves them into the members only when both are
    // ready. A failure in either step leaves the members as they were, and threadsWithText() tries
    // again at the next search.
    bool openConnection()
    {
        auto opened = std::make_unique<SqliteConnection>(SqliteConnection::open());
        if (!opened->isOpen()) {
            reportOpenFailure(*opened);
            return false;
        }
        auto prepared = std::make_unique<HeaderStore>(opened->handle());
        if (auto ready = prepared->prepareSearch(); !ready) {
            report(ready.error());
            return false;
        }
        connection = std::move(opened);
        store = std::move(prepared);
        open = true;
        return true;
    }

    // Calling it with nothing open does no harm, as resetting an empty pointer has no effect.
    void close()
    {
        // The statements go before their connection.
        store.reset();
        connection.reset();
        open = false;
    }
};

bool HeaderDataSource::hasSearchConnection() const
{
    // The pointer is null until the first search; after a close it stays set and only the flag
    // turns false.
    return m_searchConnection && m_searchConnection->open;
}

bool HeaderDataSource::isSearching() const
{
    return m_search.isPending();
}

void HeaderDataSource::search(const QString &text)
{
    {
        // Text and filter change under one lock, so a reader holding it cannot see a blank text
        // beside the old matches.
        std::lock_guard lock(m_loadLock);
        m_searchText = text;
        if (KolvoAdditions::isBlank(text))
            m_filteredItems.reset();
    }
    // The thread screen's bubbles highlight what the inbox searched for.
    BubbleMarkup::setSearchText(KolvoAdditions::isBlank(text) ? QString() : text);
    if (KolvoAdditions::isBlank(text)) {
        // The pending search is superseded because deliverSearch() would set m_filteredItems again
        // after it was cleared here.
        m_search.supersede();
        didChange();
        return;
    }
    // Pairs with didFinishLoad() in deliverSearch(). Until then the previous matches, if there
    // were any, stay in place.
    didStartLoad();
    // One worker: the connection is never used by two searches at once, and each keystroke's
    // statement waits for the one before it (or is skipped when a newer one came meanwhile).
    if (!m_searchConnection)
        m_searchConnection = std::make_shared<SearchConnection>();
    // The worker's closure shares ownership of the connection, so it stays valid for as long as
    // the search needs it.
    m_search.start(
        [connection = m_searchConnection, text](const NewestWork::IsCurrent &) {
            return connection->threadsWithText(text);
        },
        [this, text](const std::optional<QSet<int>> &matching) { deliverSearch(text, matching); });
}

// Keeps a row when its thread has a matching message or its title holds the text in any case. With
// the text "ann" and matching threads {4}, row 4 titled "Bob" and row 7 titled "Anna" both stay.
// An empty set still matches titles, while nullopt means the store gave no answer and leaves the
// earlier result alone.
void HeaderDataSource::deliverSearch(const QString &text,
                                     const std::optional<QSet<int>> &matchingThreads)
{
    if (matchingThreads) {
        std::lock_guard lock(m_loadLock);
        QList<HeaderItemPtr> result;
        for (const HeaderItemPtr &item : std::as_const(m_allItems)) {
            if (matchingThreads->contains(item->threadId()) ||
                item->title().contains(text, Qt::CaseInsensitive))
                result.append(item);
        }
        sortNewestFirst(result);
        m_filteredItems = std::move(result);
    }
    // Called without an answer too, so that the load begun in search() ends either way.
    didFinishLoad();
}

// The close is handed to the search's own work queue, since connection and store belong to its
// worker. The SearchConnection object is kept, and the next search opens it again.
void HeaderDataSource::closeSearchConnection()
{
    if (m_searchConnection)
        m_search.runAfter([connection = m_searchConnection] { connection->close(); });
}

// ---- Handlers

void HeaderDataSource::senderMessageAdded(const std::shared_ptr<KolvoMessage> &message,
                                          bool isRetriever)
{
    // Messages from the retriever, and those arriving during a first load, are left out here.
    if (m_isLoading || isRetriever || !message)
        return;
    HeaderItemPtr item = itemForThreadId(message->threadId());
    if (!item) {
        item = HeaderItem::itemWithMessage(*message);
        // A thread without a row starts with one message, none of them unread.
        item->setMessageCount(1, 0);
    }
    {
        std::lock_guard lock(m_loadLock);
        // Taking the old row out before the prepend keeps the thread from being listed twice.
        removeThreadLocked(message->threadId());
        m_allItems.prepend(item);
        if (m_filteredItems)
            m_filteredItems->prepend(item);
    }
    // The row shows at the top at once; the rebuild brings the store's counts and names.
    refreshDelegates();
    reloadInBackground([this] { refreshDelegates(); });
}

// Replaces each row that carries this message with a copy holding the new status, so code still
// holding the old row sees no change in it. An id of 0 matches no row.
void HeaderDataSource::senderMessageStatusChanged(int clientMessageId, int newStatus)
{
    QList<std::pair<HeaderItemPtr, IndexPath>> changed;
    {
        std::lock_guard lock(m_loadLock);
        // The loop walks a copy of the list because replaceLocked() works on the rows while it
        // runs.
        const QList<HeaderItemPtr> rows = m_allItems;
        for (const HeaderItemPtr &row : rows) {
            if (row->clientMessageId() != clientMessageId || clientMessageId == 0)
                continue;
            HeaderItemPtr updated = row->clone();
            updated->setMessageStatus(newStatus);
            changed.append({updated, replaceLocked(row, updated)});
        }
    }
    for (const auto &[item, path] : std::as_const(changed)) {
        if (path.isValid())
            didUpdateObject(item, path);
    }
}

void HeaderDataSource::retrieverDidStartLoad()
{
    // True only when the inbox starts out empty. With 12 rows present a receive leaves it false,
    // and sent messages and recipient changes are handled at once.
    m_isLoading = unfilteredCount() == 0;
    didStartLoad();
}

void HeaderDataSource::retrieverDidFinishLoad()
{
    m_isLoading = false;
    m_isLoaded = true;
    didFinishLoad();
    // Matching asked for during the receive runs once now, and only when there is a row to
    // match: matching itself announces changes, which must not ask for it again and again.
    if (std::exchange(m_matchingPending, false) && unfilteredCount() > 0)
        queueMatching();
}

// Finds the rows with a changed recipient among their parties and has them read again. During a
// first load it only notes the request, which retrieverDidFinishLoad() takes up.
void HeaderDataSource::recipientsInfoChanged(const QList<std::shared_ptr<Recipient>> &recipients)
{
    if (m_isLoading) {
        m_matchingPending = true;
        return;
    }
    QSet<int> ids;
    for (const std::shared_ptr<Recipient> &recipient : recipients) {
        // Id 0 is left out, as it marks a party without a stored id and would match every such
        // party.
        if (recipient && recipient->recipientId() != 0)
            ids.insert(recipient->recipientId());
    }
    if (ids.isEmpty())
        return;
    QList<HeaderItemPtr> affected;
    for (const HeaderItemPtr &item : allItems()) {
        for (const HeaderParty &party : item->parties()) {
            if (ids.contains(party.recipientId)) {
                affected.append(item);
                // One matching party is enough; stopping here keeps a group row from being added
                // twice.
                break;
            }
        }
    }
    if (!affected.isEmpty())
        updateRowsOfRecipients(affected);
}

void HeaderDataSource::updateRowsOfRecipients(const QList<HeaderItemPtr> &rows)
{
    const std::weak_ptr<void> alive = m_alive.watch();
    // Names and pictures are read again from the store and the address book: off the main
    // thread, on one connection, into copies of the rows.
    startWorker([this, alive, rows] {
        // Each pair holds the row as it was and its refreshed copy; the old pointer is how the row
        // is found again on the main thread.
        QList<std::pair<HeaderItemPtr, HeaderItemPtr>> updates;
        {
            SqliteConnection connection = SqliteConnection::open();
            for (const HeaderItemPtr &row : rows) {
                // The copy reads its parties again.
                HeaderItemPtr updated = row->clone();
                updated->updateWithDb(connection.handle());
                updates.append({row, updated});
            }
        }
        MainThread::post([this, alive, updates] {
            if (alive.expired())
                return;
            QList<std::pair<HeaderItemPtr, IndexPath>> changed;
            {
                std::lock_guard lock(m_loadLock);
                for (const auto &[row, updated] : updates) {
                    // A row replaced meanwhile (a rebuild) already has the new names.
                    if (m_allItems.contains(row))
                        changed.append({updated, replaceLocked(row, updated)});
                }
            }
            for (const auto &[item, path] : std::as_const(changed)) {
                if (path.isValid())
                    didUpdateObject(item, path);
            }
        });
    });
}

// Rebuilds only when a deleted message is one that a row carries. With rows carrying 31 and 40,
// deleting {12, 40} reloads and deleting {12} does not.
void HeaderDataSource::messagesDeleted(const QList<int> &clientMessageIds)
{
    const QSet<int> ids(clientMessageIds.cbegin(), clientMessageIds.cend());
    bool newestDeleted = false;
    for (const HeaderItemPtr &item : allItems())
        newestDeleted = newestDeleted || ids.contains(item->clientMessageId());
    if (!newestDeleted)
        return;
    reloadInBackground([this] { refreshDelegates(); });
}

// ---- Data source

int HeaderDataSource::numberOfRowsInSection(TableView *tableView, int section)
{
    Q_UNUSED(tableView)
    return section == 0 ? int(shownItems().size()) : 0;
}

TableItemPtr HeaderDataSource::objectForRowAtIndexPath(TableView *tableView,
                                                       const IndexPath &indexPath)
{
    Q_UNUSED(tableView)
    const QList<HeaderItemPtr> shown = shownItems();
    // The range check and the access use the same copy of the list, so the row cannot vanish
    // between them.
    if (indexPath.section != 0 || indexPath.row < 0 || indexPath.row >= shown.size())
        return nullptr;
    return shown.at(indexPath.row);
}

IndexPath HeaderDataSource::indexPathForObject(const TableItemPtr &object)
{
    const auto item = std::dynamic_pointer_cast<HeaderItem>(object);
    if (!item)
        return {};
    // The search compares pointers, so a copy of a row is not found and gives an invalid path, as
    // does an object that is no HeaderItem.
    const qsizetype index = shownItems().indexOf(item);
    return index < 0 ? IndexPath() : IndexPath::indexPathForRow(int(index), 0);
}

TableCellClass HeaderDataSource::cellClassForObject(TableView *tableView,
                                                    const TableItemPtr &object)
{
    if (std::dynamic_pointer_cast<HeaderItem>(object))
        return TableCellClass::of<HeaderCell>();
    return TableDataSource::cellClassForObject(tableView, object);
}

void HeaderDataSource::tableViewCellWillAppearAtIndexPath(TableView *tableView, TableViewCell *cell,
                                                          const IndexPath &indexPath)
{
    if (auto *header = qobject_cast<HeaderCell *>(cell)) {
        // The background depends on the row's position and on the number of rows shown.
        header->setBackgroundWithRow(indexPath.row, numberOfRowsInSection(tableView, 0));
        header->refreshCellStyleWithEmotify(false);
    }
    TableDataSource::tableViewCellWillAppearAtIndexPath(tableView, cell, indexPath);
}

bool HeaderDataSource::canEditRowAtIndexPath(TableView *tableView, const IndexPath &indexPath)
{
    // A path that leads to a row can be edited; one out of range or in another section cannot.
    return objectForRowAtIndexPath(tableView, indexPath) != nullptr;
}

void HeaderDataSource::commitEditingStyle(TableView *tableView, EditingStyle style,
                                          const IndexPath &indexPath)
{
    // Whatever the style, a commit deletes the row.
    Q_UNUSED(style)
    const auto item =
        std::dynamic_pointer_cast<HeaderItem>(objectForRowAtIndexPath(tableView, indexPath));
    if (item)
        deleteItem(item, indexPath);
}

QString HeaderDataSource::titleForEmpty()
{
    // A search without matches shows no title, subtitle or picture; the three methods test the
    // text the same way.
    if (!KolvoAdditions::isBlank(searchText()))
        return {};
    return Localizer::localizedString(u"no_messages_in_header_view"_s);
}

QString HeaderDataSource::subtitleForEmpty()
{
    if (!KolvoAdditions::isBlank(searchText()))
        return {};
    const Settings &settings = Settings::sharedInstance();
    const QString number = settings.teravoxPhoneNumber();
    // Without a phone number there is nothing to format, so the account text stands in for the
    // subtitle.
    if (number.isEmpty())
        return Localizer::localizedString(u"acquiring_account_information"_s);
    return Localizer::localizedFormat(
        u"no_messages_in_header_view_subtitle"_s,
        {settings.clientName(), KolvoAdditions::stringAsFormattedPhoneNumber(number)});
}

QImage HeaderDataSource::imageForEmpty()
{
    if (!KolvoAdditions::isBlank(searchText()))
        return {};
    return QImage(Bundle::pathForResource(u"logo-250x75.png"_s));
}
