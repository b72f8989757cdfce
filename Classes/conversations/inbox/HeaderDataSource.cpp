#include "HeaderDataSource.h"

#include "HeaderDataSourceSupport.h"
#include "HeaderRowsBuilder.h"
#include "HeaderStore.h"

#include "Classes/conversations/thread/BubbleDataSource.h"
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
#include "platform/foundation/KeyedArchive.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/NotificationCenter.h"

#include <QDir>
#include <QFile>
#include <QHash>

#include <sqlite3.h>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The archive's root: the rows and the creation time of the database file they were read from.
// The rows are plain lists (HeaderItem::plainValues) under "rows"; archives of earlier versions
// hold keyed row objects under "items".
const QString kArchiveRowsKey = u"rows"_s;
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

} // namespace

namespace HeaderDataSourceSupport {

void report(const StoreError &error)
{
    EngineHooks::reportSqliteError(error.code, error.message);
}

void reportOpenFailure(const SqliteConnection &connection)
{
    EngineHooks::reportSqliteError(connection.openResult(), connection.lastError());
}

// The order of HeaderItem::isNewerThan, on keys read once per row rather than per comparison.
void sortNewestFirst(QList<HeaderItemPtr> &items)
{
    struct Key
    {
        bool readable;
        qint64 msecs;
        int threadId;
        HeaderItemPtr item;
    };
    std::vector<Key> keys;
    keys.reserve(size_t(items.size()));
    for (const HeaderItemPtr &item : std::as_const(items)) {
        const QDateTime time = item->timestamp();
        keys.push_back({time.isValid(), time.isValid() ? time.toMSecsSinceEpoch() : 0,
                        item->threadId(), item});
    }
    const auto newer = [](const Key &a, const Key &b) {
        if (a.readable != b.readable)
            return a.readable;
        if (a.msecs != b.msecs)
            return a.msecs > b.msecs;
        return a.threadId > b.threadId;
    };
    // The store gives its rows newest first: most often there is nothing to move.
    if (std::is_sorted(keys.begin(), keys.end(), newer))
        return;
    std::stable_sort(keys.begin(), keys.end(), newer);
    for (qsizetype i = 0; i < items.size(); ++i)
        items[i] = std::move(keys[size_t(i)].item);
}

int indexOfThread(const QList<HeaderItemPtr> &items, int threadId)
{
    for (int i = 0; i < items.size(); ++i) {
        if (items.at(i)->threadId() == threadId)
            return i;
    }
    return -1;
}

} // namespace HeaderDataSourceSupport

using namespace HeaderDataSourceSupport;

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
    // Its own notifications report the rows they change.
    m_answersGivenPaths = true;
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
    // The workers go with the members: first the one that reads them, after what it was given.
    closeSearchConnection();
}

void HeaderDataSource::startWorker(std::function<void()> work)
{
    m_worker.run(std::move(work));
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
    const std::weak_ptr<void> alive = m_alive.watch();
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
    // Each batch is built on the builder's worker while the statement reads the next: small
    // enough that the building starts early, large enough that handing one over costs little.
    constexpr qsizetype kBatchRows = 256;
    BuiltRows built;
    HeaderRowsBuilder builder(m_buildWorker);
    SqliteConnection connection = SqliteConnection::open();
    if (!connection.isOpen()) {
        built.failure = StoreError::couldNotOpen(connection);
        return built;
    }
    const auto read = HeaderStore(connection.handle())
                          .inboxRows(kBatchRows, [&builder](QList<HeaderStore::InboxRow> rows) {
                              builder.add(std::move(rows));
                          });
    if (!read) {
        built.failure = read.error();
        return built;
    }
    built.items = builder.finish();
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
    QList<HeaderItemPtr> items = built.items;
    QList<HeaderItemPtr> replaced;
    int oldCount = 0;
    QString searchText;
    {
        std::lock_guard lock(m_loadLock);
        oldCount = int(m_allItems.size());
        // A rebuild that could not read the store keeps the last good rows rather than show
        // an empty inbox until the next one.
        if (built.failure)
            items = m_allItems;
        replaced = std::exchange(m_allItems, items);
        m_filteredItems.reset();
        searchText = m_searchText;
    }
    // The replaced rows are freed on the worker: thousands of them would hold up the caller.
    // Rows a cell still draws stay alive through the cell's own reference.
    if (!replaced.isEmpty())
        startWorker([replaced = std::move(replaced)]() mutable { replaced.clear(); });
    if (!KolvoAdditions::isBlank(searchText))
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
    const std::weak_ptr<void> alive = m_alive.watch();
    startWorker([this, alive] {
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
        const bool plain = root.contains(kArchiveRowsKey);
        const QVariantList stored = root.value(plain ? kArchiveRowsKey : kArchiveItemsKey).toList();
        for (const QVariant &entry : stored) {
            HeaderItemPtr item =
                plain ? (entry.typeId() == QMetaType::QVariantList
                             ? HeaderItem::itemWithPlainValues(entry.toList())
                             : nullptr)
                      : std::dynamic_pointer_cast<HeaderItem>(entry.value<ArchivablePtr>());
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
    QVariantList rows;
    for (const HeaderItemPtr &item : allItems())
        rows.append(QVariant(item->plainValues()));
    const QVariantMap root{
        {kArchiveDatabaseKey, qint64(Settings::sharedInstance().dbCreationUnixTime())},
        {kArchiveRowsKey, rows}};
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
    // The search's worker is the main thread's to start work on.
    onMainThread([this] { closeSearchConnection(); });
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

void HeaderDataSource::resetUnreadMessageCountInBackground(int threadId)
{
    startWorker([this, threadId] { resetUnreadMessageCountForThreadId(threadId, nullptr); });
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
        if (KolvoAdditions::isBlank(name))
            name = KolvoAdditions::stringAsPhoneNumber(
                recipient->phoneNumberWithDb(connection.handle()));
        if (!KolvoAdditions::isBlank(name))
            names.append(name);
    }
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return a.compare(b) < 0; });
    return names.join(u',');
}
