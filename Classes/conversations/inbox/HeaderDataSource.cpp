#include "HeaderDataSource.h"

#include "HeaderCell.h"
#include "HeaderStore.h"

#include "Classes/conversations/BubbleDataSource.h"
#include "Classes/conversations/BubbleMarkup.h"
#include "Classes/engine/EngineHooks.h"
#include "Classes/engine/KolvoMessage.h"
#include "Classes/engine/MessageDeleter.h"
#include "Classes/engine/Recipient.h"
#include "Classes/engine/Retriever.h"
#include "Classes/engine/ReversePhoneLookup.h"
#include "Classes/engine/Sender.h"
#include "Classes/shell/settings/Settings.h"
#include "Classes/shell/store/SqliteConnection.h"
#include "Classes/shell/text/KolvoAdditions.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/KeyedArchive.h"
#include "platform/foundation/Localizer.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/NotificationCenter.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QThreadPool>

#include <sqlite3.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The archive's root: the rows and the creation time of the database file they were read from.
const QString kArchiveItemsKey = u"items"_s;
const QString kArchiveDatabaseKey = u"dbCreationUnixTime"_s;

std::mutex &instanceMutex()
{
    static std::mutex mutex;
    return mutex;
}

HeaderDataSource *&instanceSlot()
{
    static HeaderDataSource *instance = nullptr;
    return instance;
}

void report(const StoreError &error)
{
    EngineHooks::reportSqliteError(error.code, error.message);
}

void reportOpenFailure(const SqliteConnection &connection)
{
    EngineHooks::reportSqliteError(connection.openResult(), connection.lastError());
}

bool isBlank(const QString &text)
{
    return text.trimmed().isEmpty();
}

void sortNewestFirst(QList<HeaderItemPtr> &items)
{
    std::stable_sort(
        items.begin(), items.end(),
        [](const HeaderItemPtr &a, const HeaderItemPtr &b) { return a->isNewerThan(*b); });
}

int indexOfThread(const QList<HeaderItemPtr> &items, int threadId)
{
    for (int i = 0; i < items.size(); ++i) {
        if (items.at(i)->threadId() == threadId)
            return i;
    }
    return -1;
}

// The search runs on the main thread between keystrokes; this is where a long one could stop.
int searchProgress(void *)
{
    return 0;
}

} // namespace

HeaderDataSource &HeaderDataSource::sharedInstance()
{
    std::lock_guard lock(instanceMutex());
    if (!instanceSlot())
        instanceSlot() = new HeaderDataSource();
    return *instanceSlot();
}

void HeaderDataSource::resetSharedInstanceForTesting()
{
    std::unique_ptr<HeaderDataSource> old;
    {
        std::lock_guard lock(instanceMutex());
        old.reset(std::exchange(instanceSlot(), nullptr));
    }
}

HeaderDataSource::HeaderDataSource()
{
    // Not at static initialisation: the recipients' class name lives in another file.
    static std::once_flag registered;
    std::call_once(registered, [] { HeaderItem::registerArchiveClass(); });
    m_deleteRequester = [] {
        MessageDeleter::messageDeleter()->addToQueue();
    };
    m_matchingRequester = [] {
        ReversePhoneLookup::reversePhoneLookup()->addToQueue();
    };
    observe();
}

HeaderDataSource::~HeaderDataSource()
{
    NotificationCenter::defaultCenter().removeObserver(this);
    closeSearchDb();
}

void HeaderDataSource::setDeleteRequester(DeleteRequester requester)
{
    m_deleteRequester = std::move(requester);
}

void HeaderDataSource::setMatchingRequester(MatchingRequester requester)
{
    m_matchingRequester = std::move(requester);
}

void HeaderDataSource::onMainThread(std::function<void()> work)
{
    if (MainThread::isMainThread()) {
        work();
        return;
    }
    const std::weak_ptr<char> alive = m_alive;
    MainThread::post([alive, work = std::move(work)] {
        if (!alive.expired())
            work();
    });
}

void HeaderDataSource::observe()
{
    NotificationCenter &center = NotificationCenter::defaultCenter();
    // The engine posts on the main thread; a post from elsewhere is handed over without waiting.
    auto on = [this, &center](const QString &name, std::function<void(const Notification &)> run) {
        center.addObserver(this, name, [this, run](const Notification &note) {
            onMainThread([run, note] { run(note); });
        });
    };
    on(Sender::kMessageAddedNotification, [this](const Notification &note) {
        senderMessageAdded(note.userInfo.value(u"message"_s).value<std::shared_ptr<KolvoMessage>>(),
                           note.userInfo.value(u"is_retriever"_s).toBool());
    });
    on(Sender::kMessageStatusChangedNotification, [this](const Notification &note) {
        senderMessageStatusChanged(note.userInfo.value(u"client_message_id"_s).toInt(),
                                   note.userInfo.value(u"new_status"_s).toInt());
    });
    on(Retriever::kDidStartLoadNotification,
       [this](const Notification &) { retrieverDidStartLoad(); });
    on(Retriever::kDidFinishLoadNotification,
       [this](const Notification &) { retrieverDidFinishLoad(); });
    on(Retriever::kGotMessagesNotification,
       [this](const Notification &) { retrieverGotMessages(); });
    on(Recipient::kInfoChangedNotification, [this](const Notification &note) {
        recipientsInfoChanged(
            note.userInfo.value(Recipient::kRecipientsKey).value<Recipient::List>());
    });
    on(BubbleDataSource::kMessageDeletedNotification, [this](const Notification &note) {
        QList<int> ids;
        for (const QVariant &id : note.userInfo.value(u"client_message_ids"_s).toList())
            ids.append(id.toInt());
        messagesDeleted(ids);
    });
}

QString HeaderDataSource::archivePath()
{
    return QDir(Settings::sharedInstance().documentsDirectory())
        .filePath(QString::fromLatin1(kArchiveFileName));
}

// ---- Rows

QList<HeaderItemPtr> HeaderDataSource::allItems() const
{
    std::lock_guard lock(m_loadLock);
    return m_allItems;
}

QList<HeaderItemPtr> HeaderDataSource::shownItems() const
{
    std::lock_guard lock(m_loadLock);
    return m_filteredItems ? *m_filteredItems : m_allItems;
}

int HeaderDataSource::unfilteredCount() const
{
    std::lock_guard lock(m_loadLock);
    return int(m_allItems.size());
}

HeaderItemPtr HeaderDataSource::itemForThreadId(int threadId) const
{
    std::lock_guard lock(m_loadLock);
    const int index = indexOfThread(m_allItems, threadId);
    return index < 0 ? nullptr : m_allItems.at(index);
}

IndexPath HeaderDataSource::replaceLocked(const HeaderItemPtr &old, const HeaderItemPtr &updated)
{
    if (const qsizetype index = m_allItems.indexOf(old); index >= 0)
        m_allItems[index] = updated;
    if (m_filteredItems) {
        const qsizetype index = m_filteredItems->indexOf(old);
        if (index < 0)
            return {};
        (*m_filteredItems)[index] = updated;
        return IndexPath::indexPathForRow(int(index), 0);
    }
    const qsizetype index = m_allItems.indexOf(updated);
    return index < 0 ? IndexPath() : IndexPath::indexPathForRow(int(index), 0);
}

std::pair<HeaderItemPtr, IndexPath> HeaderDataSource::removeThreadLocked(int threadId)
{
    const int index = indexOfThread(m_allItems, threadId);
    if (index < 0)
        return {nullptr, {}};
    const HeaderItemPtr item = m_allItems.takeAt(index);
    IndexPath path;
    if (m_filteredItems) {
        if (const qsizetype shown = m_filteredItems->indexOf(item); shown >= 0) {
            m_filteredItems->removeAt(shown);
            path = IndexPath::indexPathForRow(int(shown), 0);
        }
    } else {
        path = IndexPath::indexPathForRow(index, 0);
    }
    return {item, path};
}

// ---- Loading

HeaderDataSource::BuiltRows HeaderDataSource::buildRows()
{
    BuiltRows built;
    SqliteConnection connection = SqliteConnection::open();
    if (!connection.isOpen()) {
        built.failure = StoreError{
            connection.openResult(), connection.openResult(), connection.lastError(), {}};
        return built;
    }
    auto rows = HeaderStore(connection.handle()).inboxRows();
    if (!rows) {
        built.failure = rows.error();
        return built;
    }
    // One row per thread and one recipient per id, wherever the result rows put them.
    QList<HeaderItemPtr> &items = built.items;
    QHash<int, qsizetype> rowOfThread;
    QList<QList<std::shared_ptr<Recipient>>> recipients;
    QList<QSet<int>> recipientIds;
    for (const HeaderStore::InboxRow &row : *rows) {
        qsizetype index = rowOfThread.value(row.threadId, -1);
        if (index < 0) {
            auto item = std::make_shared<HeaderItem>();
            item->setTitle(u"..."_s);
            item->setText(row.text);
            item->setTimestamp(row.timeStamp);
            item->setURL(HeaderItem::urlForThreadId(row.threadId));
            item->setMessageCount(row.messageCount, row.unreadMessageCount);
            item->setThreadId(row.threadId);
            item->setMessageStatus(row.status);
            item->setClientMessageId(row.clientMessageId);
            index = items.size();
            rowOfThread.insert(row.threadId, index);
            items.append(item);
            recipients.emplace_back();
            recipientIds.emplace_back();
        }
        if (!recipientIds[index].contains(row.recipientId)) {
            recipientIds[index].insert(row.recipientId);
            recipients[index].append(Recipient::recipientWithId(row.recipientId));
        }
    }
    for (qsizetype i = 0; i < items.size(); ++i)
        items.at(i)->setRecipients(recipients.at(i), connection.handle());
    sortNewestFirst(items);
    return built;
}

void HeaderDataSource::loadFromDb()
{
    applyRows(buildRows());
}

void HeaderDataSource::applyRows(const BuiltRows &built)
{
    if (built.failure)
        report(*built.failure);
    const QList<HeaderItemPtr> &items = built.items;
    int oldCount = 0;
    QString searchText;
    {
        std::lock_guard lock(m_loadLock);
        oldCount = int(m_allItems.size());
        m_allItems = items;
        m_filteredItems.reset();
        searchText = m_searchText;
    }
    if (!isBlank(searchText))
        search(searchText);
    else
        didFinishLoad();
    m_isLoaded = !items.isEmpty();
    if (!items.isEmpty() && items.size() != oldCount)
        queueMatching();
}

void HeaderDataSource::reloadInBackground(std::function<void()> then)
{
    if (then)
        m_afterReload.append(std::move(then));
    if (m_reloadRunning) {
        // The running rebuild may have read the store before the change: one more follows it.
        m_reloadAgain = true;
        return;
    }
    m_reloadRunning = true;
    const std::weak_ptr<char> alive = m_alive;
    QThreadPool::globalInstance()->start([this, alive] {
        BuiltRows built = buildRows();
        MainThread::post([this, alive, built = std::move(built)] {
            if (alive.expired())
                return;
            applyRows(built);
            m_reloadRunning = false;
            if (std::exchange(m_reloadAgain, false)) {
                reloadInBackground();
                return;
            }
            const QList<std::function<void()>> after = std::exchange(m_afterReload, {});
            for (const std::function<void()> &work : after)
                work();
        });
    });
}

bool HeaderDataSource::isReloading() const
{
    return m_reloadRunning;
}

void HeaderDataSource::restoreWithDeleteAfterRestore(bool deleteAfterRestore)
{
    const QString path = archivePath();
    QList<HeaderItemPtr> items;
    const QVariantMap root = KeyedArchive::unarchiveValueWithFile(path).toMap();
    // Rows read from another database file (created again at this launch) would stand for
    // threads that are gone and hide that the store is empty.
    const qint64 savedFor = root.value(kArchiveDatabaseKey).toLongLong();
    const int current = Settings::sharedInstance().dbCreationUnixTime();
    if (current != 0 && savedFor == current) {
        for (const QVariant &entry : root.value(kArchiveItemsKey).toList()) {
            auto item = std::dynamic_pointer_cast<HeaderItem>(entry.value<ArchivablePtr>());
            if (!item) {
                items.clear(); // not an archive we wrote
                break;
            }
            items.append(item);
        }
    }
    // Two rows for one thread are not ours either.
    QSet<int> threads;
    for (const HeaderItemPtr &item : std::as_const(items))
        threads.insert(item->threadId());
    if (threads.size() != items.size())
        items.clear();

    {
        std::lock_guard lock(m_loadLock);
        m_allItems = items;
        m_filteredItems.reset();
    }
    m_isLoaded = !items.isEmpty();
    didFinishLoad();
    if (deleteAfterRestore)
        QFile::remove(path);
    if (!items.isEmpty())
        queueMatching();
}

void HeaderDataSource::save()
{
    QVariantList items;
    for (const HeaderItemPtr &item : allItems())
        items.append(QVariant::fromValue(ArchivablePtr(item)));
    const QVariantMap root{
        {kArchiveDatabaseKey, qint64(Settings::sharedInstance().dbCreationUnixTime())},
        {kArchiveItemsKey, items}};
    if (!KeyedArchive::archiveRootValue(root, archivePath()))
        qWarning() << "HeaderDataSource: the inbox archive could not be written";
}

void HeaderDataSource::unload()
{
    if (m_isLoading)
        return;
    {
        std::lock_guard lock(m_loadLock);
        m_allItems.clear();
        m_filteredItems.reset();
    }
    m_isLoaded = false;
    // The search's connection belongs to the main thread; it is closed there.
    onMainThread([this] { closeSearchDb(); });
    didChange();
}

void HeaderDataSource::queueMatching()
{
    if (m_matchingRequester)
        m_matchingRequester();
}

// ---- Counts

int HeaderDataSource::updateMessageCountsForItemWithThreadId(int threadId, sqlite3 *db)
{
    const HeaderItemPtr item = itemForThreadId(threadId);
    if (!item)
        return SQLITE_OK;
    return updateMessageCountsForItem(item, db);
}

int HeaderDataSource::updateMessageCountsForItem(const HeaderItemPtr &item, sqlite3 *db)
{
    const int threadId = item->threadId();
    std::optional<HeaderStore::Counts> counts;
    std::optional<QString> text;
    int result = SQLITE_OK;
    {
        // The store is read without the model's lock, which a caller may take after the
        // Database lock: the lock is held only to put the new row in place.
        SqliteConnection connection = SqliteConnection::borrowOrOpen(db);
        if (!connection.isOpen())
            return connection.openResult();
        HeaderStore store(connection.handle());
        if (auto read = store.counts(threadId); !read)
            report(read.error());
        else
            counts = *read;
        auto newest = store.newestText(threadId);
        if (!newest) {
            report(newest.error());
            result = newest.error().code;
        } else if (*newest) {
            text = **newest;
        }
    }

    HeaderItemPtr updated;
    IndexPath path;
    {
        std::lock_guard lock(m_loadLock);
        const int index = indexOfThread(m_allItems, threadId);
        if (index < 0)
            return result;
        const HeaderItemPtr current = m_allItems.at(index);
        updated = current->clone();
        if (counts)
            updated->setMessageCount(counts->messageCount, counts->unreadMessageCount);
        updated->setText(text.value_or(QString()));
        path = replaceLocked(current, updated);
    }
    if (path.isValid())
        didUpdateObject(updated, path);
    return result;
}

int HeaderDataSource::resetUnreadMessageCountForThreadId(int threadId, sqlite3 *db)
{
    SqliteConnection connection = SqliteConnection::borrowOrOpen(db);
    if (!connection.isOpen()) {
        reportOpenFailure(connection);
        return connection.openResult();
    }
    if (auto reset = HeaderStore(connection.handle()).resetUnreadCount(threadId); !reset)
        report(reset.error());
    return updateMessageCountsForItemWithThreadId(threadId, connection.handle());
}

int HeaderDataSource::threadForServerMessageId(qint64 serverMessageId)
{
    SqliteConnection connection = SqliteConnection::open();
    if (!connection.isOpen()) {
        reportOpenFailure(connection);
        return 0;
    }
    auto thread = HeaderStore(connection.handle()).threadOfServerMessageId(serverMessageId);
    if (!thread) {
        report(thread.error());
        return 0;
    }
    return *thread;
}

QString HeaderDataSource::displayNameForThreadId(int threadId)
{
    SqliteConnection connection = SqliteConnection::open();
    if (!connection.isOpen())
        return {};
    auto ids = HeaderStore(connection.handle()).recipientIds(threadId);
    if (!ids)
        return {};
    QStringList names;
    QSet<qint64> seen;
    for (const qint64 id : *ids) {
        if (seen.contains(id) || id <= 0 || id > std::numeric_limits<int>::max())
            continue;
        seen.insert(id);
        const std::shared_ptr<Recipient> recipient = Recipient::recipientWithId(int(id));
        QString name = recipient->compositeNameWithDb(connection.handle());
        if (isBlank(name))
            name = KolvoAdditions::stringAsPhoneNumber(
                recipient->phoneNumberWithDb(connection.handle()));
        if (!isBlank(name))
            names.append(name);
    }
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return a.compare(b) < 0; });
    return names.join(u',');
}

// ---- Deleting

void HeaderDataSource::deleteThread(int threadId, DeleteDone done)
{
    HeaderItemPtr item;
    IndexPath path;
    {
        std::lock_guard lock(m_loadLock);
        std::tie(item, path) = removeThreadLocked(threadId);
    }
    if (!item) {
        if (done)
            done(false);
        return;
    }
    if (path.isValid())
        didDeleteObject(item, path);
    startDelete(threadId, std::move(done));
}

void HeaderDataSource::deleteItem(const HeaderItemPtr &item, const IndexPath &indexPath,
                                  DeleteDone done)
{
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
    const std::weak_ptr<char> alive = m_alive;
    const DeleteRequester requester = m_deleteRequester;
    QThreadPool::globalInstance()->start([this, alive, threadId, requester, done] {
        std::optional<StoreError> failure;
        {
            // SQLite's own write lock (BEGIN IMMEDIATE) serialises the delete with the engine's
            // writers; waiting for it happens here, off the main thread.
            SqliteConnection connection = SqliteConnection::open();
            if (!connection.isOpen())
                failure = StoreError{
                    connection.openResult(), connection.openResult(), connection.lastError(), {}};
            else if (auto deleted = HeaderStore(connection.handle()).deleteThread(threadId);
                     !deleted)
                failure = deleted.error();
        }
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

bool HeaderDataSource::hasSearchConnection() const
{
    return m_searchConnection != nullptr;
}

void HeaderDataSource::search(const QString &text)
{
    {
        std::lock_guard lock(m_loadLock);
        m_searchText = text;
        if (isBlank(text))
            m_filteredItems.reset();
    }
    // The thread screen's bubbles highlight what the inbox searched for.
    BubbleMarkup::setSearchText(isBlank(text) ? QString() : text);
    if (isBlank(text)) {
        didChange();
        return;
    }
    didStartLoad();
    if (auto matches = matchingItems(text)) {
        std::lock_guard lock(m_loadLock);
        m_filteredItems = *matches;
    }
    didFinishLoad();
}

bool HeaderDataSource::openSearchDb()
{
    auto connection = std::make_unique<SqliteConnection>(SqliteConnection::open());
    if (!connection->isOpen()) {
        reportOpenFailure(*connection);
        return false;
    }
    auto store = std::make_unique<HeaderStore>(connection->handle());
    if (auto prepared = store->prepareSearch(); !prepared) {
        report(prepared.error());
        return false;
    }
    sqlite3_progress_handler(connection->handle(), 50, searchProgress, nullptr);
    m_searchConnection = std::move(connection);
    m_searchStore = std::move(store);
    return true;
}

void HeaderDataSource::closeSearchDb()
{
    // The statements go before their connection.
    m_searchStore.reset();
    m_searchConnection.reset();
}

std::optional<QList<HeaderItemPtr>> HeaderDataSource::matchingItems(const QString &text)
{
    const QList<HeaderItemPtr> all = allItems();
    QList<HeaderItemPtr> result;
    QSet<int> taken;
    if (m_searchStore || openSearchDb()) {
        auto threads = m_searchStore->threadsWithText(text);
        if (!threads) {
            report(threads.error());
            closeSearchDb();
            return std::nullopt;
        }
        const QSet<int> matching(threads->cbegin(), threads->cend());
        for (const HeaderItemPtr &item : all) {
            if (matching.contains(item->threadId())) {
                result.append(item);
                taken.insert(item->threadId());
            }
        }
    }
    for (const HeaderItemPtr &item : all) {
        if (!taken.contains(item->threadId()) && item->title().contains(text, Qt::CaseInsensitive))
            result.append(item);
    }
    sortNewestFirst(result);
    return result;
}

// ---- Handlers

void HeaderDataSource::senderMessageAdded(const std::shared_ptr<KolvoMessage> &message,
                                          bool isRetriever)
{
    if (m_isLoading || isRetriever || !message)
        return;
    HeaderItemPtr item = itemForThreadId(message->threadId());
    if (!item) {
        item = HeaderItem::itemWithMessage(*message);
        item->setMessageCount(1, 0);
    }
    {
        std::lock_guard lock(m_loadLock);
        removeThreadLocked(message->threadId());
        m_allItems.prepend(item);
        if (m_filteredItems)
            m_filteredItems->prepend(item);
    }
    // The row shows at the top at once; the rebuild brings the store's counts and names.
    refreshDelegates();
    reloadInBackground([this] { refreshDelegates(); });
}

void HeaderDataSource::senderMessageStatusChanged(int clientMessageId, int newStatus)
{
    QList<std::pair<HeaderItemPtr, IndexPath>> changed;
    {
        std::lock_guard lock(m_loadLock);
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

void HeaderDataSource::recipientsInfoChanged(const QList<std::shared_ptr<Recipient>> &recipients)
{
    if (m_isLoading) {
        m_matchingPending = true;
        return;
    }
    QSet<int> ids;
    for (const std::shared_ptr<Recipient> &recipient : recipients) {
        if (recipient && recipient->recipientId() != 0)
            ids.insert(recipient->recipientId());
    }
    if (ids.isEmpty())
        return;
    QList<HeaderItemPtr> affected;
    for (const HeaderItemPtr &item : allItems()) {
        for (const std::shared_ptr<Recipient> &recipient : item->recipients()) {
            if (ids.contains(recipient->recipientId())) {
                affected.append(item);
                break;
            }
        }
    }
    if (!affected.isEmpty())
        updateRowsOfRecipients(affected, ids);
}

void HeaderDataSource::updateRowsOfRecipients(const QList<HeaderItemPtr> &rows,
                                              const QSet<int> &recipientIds)
{
    const std::weak_ptr<char> alive = m_alive;
    // Names and pictures are read again from the store and the address book: off the main
    // thread, on one connection, into copies of the rows.
    QThreadPool::globalInstance()->start([this, alive, rows, recipientIds] {
        QList<std::pair<HeaderItemPtr, HeaderItemPtr>> updates;
        {
            SqliteConnection connection = SqliteConnection::open();
            for (const HeaderItemPtr &row : rows) {
                for (const std::shared_ptr<Recipient> &recipient : row->recipients()) {
                    if (recipientIds.contains(recipient->recipientId()))
                        recipient->invalidate();
                }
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
    if (indexPath.section != 0 || indexPath.row < 0 || indexPath.row >= shown.size())
        return nullptr;
    return shown.at(indexPath.row);
}

IndexPath HeaderDataSource::indexPathForObject(const TableItemPtr &object)
{
    const auto item = std::dynamic_pointer_cast<HeaderItem>(object);
    if (!item)
        return {};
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
        header->setBackgroundWithRow(indexPath.row, numberOfRowsInSection(tableView, 0));
        header->refreshCellStyleWithEmotify(false);
    }
    TableDataSource::tableViewCellWillAppearAtIndexPath(tableView, cell, indexPath);
}

bool HeaderDataSource::canEditRowAtIndexPath(TableView *tableView, const IndexPath &indexPath)
{
    return objectForRowAtIndexPath(tableView, indexPath) != nullptr;
}

void HeaderDataSource::commitEditingStyle(TableView *tableView, EditingStyle style,
                                          const IndexPath &indexPath)
{
    Q_UNUSED(style)
    const auto item =
        std::dynamic_pointer_cast<HeaderItem>(objectForRowAtIndexPath(tableView, indexPath));
    if (item)
        deleteItem(item, indexPath);
}

IndexPath HeaderDataSource::tableViewWillUpdateObject(TableView *tableView,
                                                      const TableItemPtr &object,
                                                      const IndexPath &atIndexPath)
{
    Q_UNUSED(tableView)
    Q_UNUSED(object)
    return atIndexPath;
}

IndexPath HeaderDataSource::tableViewWillRemoveObject(TableView *tableView,
                                                      const TableItemPtr &object,
                                                      const IndexPath &atIndexPath)
{
    Q_UNUSED(tableView)
    Q_UNUSED(object)
    return atIndexPath;
}

QString HeaderDataSource::titleForEmpty()
{
    if (!isBlank(searchText()))
        return {};
    return Localizer::localizedString(u"no_messages_in_header_view"_s);
}

QString HeaderDataSource::subtitleForEmpty()
{
    if (!isBlank(searchText()))
        return {};
    const Settings &settings = Settings::sharedInstance();
    const QString number = settings.teravoxPhoneNumber();
    if (number.isEmpty())
        return Localizer::localizedString(u"acquiring_account_information"_s);
    return Localizer::localizedFormat(
        u"no_messages_in_header_view_subtitle"_s,
        {settings.clientName(), KolvoAdditions::stringAsFormattedPhoneNumber(number)});
}

QImage HeaderDataSource::imageForEmpty()
{
    if (!isBlank(searchText()))
        return {};
    return QImage(Bundle::pathForResource(u"logo-250x75.png"_s));
}
