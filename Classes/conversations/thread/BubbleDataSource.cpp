/*
 * Keeps one thread's rows in step with the message store and with what is sent, received and
 * deleted. Loads and deletes run on workers over copied values, and their results change m_items
 * back on the main thread. Sent messages and status changes patch the rows directly. Ids being
 * deleted stay in m_pendingDeletes from the request until their pass commits or fails, which keeps
 * them out of further requests and out of the marked count. Rows are found by client message id
 * when a result is applied, because a load may have replaced the list since the request.
 */
#include "BubbleDataSource.h"

#include "BubbleCell.h"

#include "Classes/engine/EngineHooks.h"
#include "Classes/engine/KolvoMessage.h"
#include "Classes/engine/MessageDeleter.h"
#include "Classes/engine/Retriever.h"
#include "Classes/engine/Sender.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/NotificationCenter.h"

#include <sqlite3.h>

using namespace Qt::StringLiterals;

const QString BubbleDataSource::kMessageDeletedNotification = u"message_deleted"_s;

namespace {

void report(const StoreError &error)
{
    EngineHooks::reportSqliteError(error.code, error.message);
}

} // namespace

BubbleDataSource::BubbleDataSource(int threadId) : m_threadId(threadId)
{
    // Its own notifications report the rows they change.
    m_answersGivenPaths = true;
    // A default that setDeleteRequester() can replace; it runs after each committed pass.
    m_deleteRequester = [] {
        MessageDeleter::messageDeleter()->addToQueue();
    };
    observe();
}

BubbleDataSource::~BubbleDataSource()
{
    // The observers capture a bare pointer to this object, so they must be gone before it is.
    NotificationCenter::defaultCenter().removeObserver(this);
}

void BubbleDataSource::observe()
{
    NotificationCenter &center = NotificationCenter::defaultCenter();
    // A note without a message yields a null pointer, which the handler ignores.
    center.addObserver(this, Sender::kMessageAddedNotification, [this](const Notification &note) {
        senderMessageAdded(
            note.userInfo.value(u"message"_s).value<std::shared_ptr<KolvoMessage>>());
    });
    center.addObserver(
        this, Sender::kMessageStatusChangedNotification, [this](const Notification &note) {
            senderMessageStatusChanged(note.userInfo.value(u"client_message_id"_s).toInt(),
                                       note.userInfo.value(u"new_status"_s).toInt());
        });
    center.addObserver(this, Retriever::kGotMessagesNotification,
                       [this](const Notification &) { retrieverGotMessages(); });
}

int BubbleDataSource::bubbleCount() const
{
    int count = 0;
    for (const TableItemPtr &item : m_items)
        count += std::dynamic_pointer_cast<BubbleItem>(item) != nullptr;
    return count;
}

// Five marked bubbles of which two are being deleted give 3, so the screen's Delete button
// reflects only what a new request would take.
int BubbleDataSource::markedCount() const
{
    int count = 0;
    for (const TableItemPtr &item : m_items) {
        const auto bubble = std::dynamic_pointer_cast<BubbleItem>(item);
        count += bubble && bubble->selected() &&
                 !m_pendingDeletes.contains(bubble->message().clientMessageId);
    }
    return count;
}

// The start is announced only if no load was running. A load that supersedes another therefore
// shares its start, and since only the newest delivers, there is one finish for it too.
void BubbleDataSource::load(bool more)
{
    Q_UNUSED(more)
    if (!std::exchange(m_loading, true))
        didStartLoad();
    // Copied so that the worker never reads this object's members, which belong to the main
    // thread.
    const qint64 threadId = m_threadId;
    const SnapshotReader reader = m_snapshotReader;
    // The work holds values only; the newest load alone delivers, and nothing is delivered once
    // this model is gone.
    m_loadWork.start(
        [threadId, reader](const NewestWork::IsCurrent &) {
            return reader ? reader(threadId) : ThreadSnapshot::read(threadId);
        },
        [this](const ThreadSnapshot &snapshot) { applySnapshot(snapshot); });
}

// Parties and messages can fail independently, and each half that was read is used. The new rows
// are built in a local list and swapped in whole, so a failed read leaves the old rows untouched.
void BubbleDataSource::applySnapshot(const ThreadSnapshot &snapshot)
{
    m_loading = false;
    // Parties that cannot be read now keep the ones read before (none before the first load).
    if (snapshot.partiesFailure) {
        report(*snapshot.partiesFailure);
    } else {
        m_parties = snapshot.parties;
        m_title = snapshot.title;
    }
    if (snapshot.messagesFailure) {
        // The rows shown stay: a thread that cannot be read now is not an empty thread. One
        // failure is reported once.
        if (!snapshot.partiesFailure)
            report(*snapshot.messagesFailure);
        // The finish is announced on failure too, or observers would wait for ever. m_loaded keeps
        // its value, so a first load that fails still counts as not loaded.
        didFinishLoad();
        return;
    }
    QList<TableItemPtr> items;
    BubbleItemPtr initialItem;
    const QString search = m_searchText.trimmed();
    // Starting from 1970 gives the first dated message a separator. With messages at 10:00, 10:40
    // and 12:00, the gaps of 2400 and 4800 seconds then add one before the third only; a gap of
    // exactly 3600 adds none.
    QDateTime previous = QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
    // Room for the worst case, a separator before every message.
    items.reserve(snapshot.messages.size() * 2);
    for (const BubbleMessage &message : snapshot.messages) {
        // A message without a readable time gets no separator and leaves the previous time.
        if (message.timeStamp.isValid()) {
            if (previous.secsTo(message.timeStamp) > kSeparatorGapSecs)
                items.append(DateItem::itemWithDate(message.timeStamp));
            previous = message.timeStamp;
        }
        BubbleItemPtr bubble = BubbleItem::bubbleItemWithMessage(message);
        items.append(bubble);
        // Messages run oldest first and each match overwrites the last, so the newest match wins.
        // With no match the initial item ends up null.
        if (!search.isEmpty() && bubble->hasText() &&
            message.text.contains(search, Qt::CaseInsensitive))
            initialItem = bubble;
    }
    m_items = std::move(items);
    m_initialItem = initialItem;
    m_loaded = true;
    didFinishLoad();
}

// Outside a load the patched rows are already current. During one, load() replaces the running
// read without announcing a second start.
void BubbleDataSource::reloadIfLoading()
{
    if (m_loading)
        load(false);
}

int BubbleDataSource::numberOfRowsInSection(TableView *tableView, int section)
{
    Q_UNUSED(tableView)
    return section == 0 ? int(m_items.size()) : 0;
}

TableItemPtr BubbleDataSource::objectForRowAtIndexPath(TableView *tableView,
                                                       const IndexPath &indexPath)
{
    Q_UNUSED(tableView)
    if (indexPath.section != 0 || indexPath.row < 0 || indexPath.row >= m_items.size())
        return nullptr;
    return m_items.at(indexPath.row);
}

// Finds the very same item, not an equal one. A null or absent object gives an invalid path, which
// callers have to test.
IndexPath BubbleDataSource::indexPathForObject(const TableItemPtr &object)
{
    const qsizetype row = object ? m_items.indexOf(object) : -1;
    return row < 0 ? IndexPath() : IndexPath::indexPathForRow(int(row), 0);
}

TableCellClass BubbleDataSource::cellClassForObject(TableView *tableView,
                                                    const TableItemPtr &object)
{
    (void)tableView;
    return bubbleCellClassForObject(object);
}

// Only bubbles can be edited; a separator or a row out of range gives false.
bool BubbleDataSource::canEditRowAtIndexPath(TableView *tableView, const IndexPath &indexPath)
{
    return std::dynamic_pointer_cast<BubbleItem>(objectForRowAtIndexPath(tableView, indexPath)) !=
           nullptr;
}

// Searches from the top and returns -1 if no bubble has the id. The row holds only until the next
// insertion or removal.
int BubbleDataSource::rowOfClientMessageId(int clientMessageId) const
{
    for (int row = 0; row < m_items.size(); ++row) {
        const auto bubble = std::dynamic_pointer_cast<BubbleItem>(m_items.at(row));
        if (bubble && bubble->message().clientMessageId == clientMessageId)
            return row;
    }
    return -1;
}

void BubbleDataSource::senderMessageAdded(const std::shared_ptr<KolvoMessage> &message)
{
    if (!message || message->threadId() != m_threadId)
        return;
    // A load may already have brought this message in, and adding it again would show it twice.
    if (rowOfClientMessageId(message->clientMessageId()) >= 0)
        return;
    BubbleMessage value;
    value.text = message->text().trimmed();
    value.timeStamp = message->timeStamp();
    value.inbound = message->inbound();
    value.systemMsg = message->systemMsg();
    value.serverMessageId = message->serverMessageId();
    value.clientMessageId = message->clientMessageId();
    value.status = message->status();

    // Uses the same gap rule as a load, measured from the last row, so a message sent 61 minutes
    // after the previous one gets a separator and one sent after 59 does not.
    if (!m_items.isEmpty()) {
        if (const auto last = std::dynamic_pointer_cast<BubbleItem>(m_items.last())) {
            const QDateTime lastTime = last->message().timeStamp;
            if (lastTime.isValid() && value.timeStamp.isValid() &&
                lastTime.secsTo(value.timeStamp) > kSeparatorGapSecs)
                m_items.append(DateItem::itemWithDate(value.timeStamp));
        }
    }
    m_items.append(BubbleItem::bubbleItemWithMessage(value));
    refreshDelegates();
    reloadIfLoading();
}

void BubbleDataSource::senderMessageStatusChanged(int clientMessageId, int newStatus)
{
    const int row = rowOfClientMessageId(clientMessageId);
    if (row < 0)
        return;
    // The unchecked cast holds because rowOfClientMessageId() returns only rows that carry a
    // bubble.
    const auto bubble = std::static_pointer_cast<BubbleItem>(m_items.at(row));
    bubble->setStatus(newStatus);
    didUpdateObject(bubble, IndexPath::indexPathForRow(row, 0));
    reloadIfLoading();
}

void BubbleDataSource::deleteSelectedItems(DeleteDone done)
{
    QList<Pass> passes;
    for (const TableItemPtr &item : std::as_const(m_items)) {
        const auto bubble = std::dynamic_pointer_cast<BubbleItem>(item);
        if (!bubble || !bubble->selected() ||
            m_pendingDeletes.contains(bubble->message().clientMessageId))
            continue;
        // A new pass opens when there is none or the last one is full, so no pass is ever empty:
        // 250 marked bubbles give passes of 100, 100 and 50.
        if (passes.isEmpty() || passes.last().clientMessageIds.size() >= kDeletePassSize)
            passes.append(Pass());
        passes.last().clientMessageIds.append(bubble->message().clientMessageId);
    }
    startDeletes(passes, std::move(done));
}

// Takes the oldest marked bubbles first and puts them all in one transaction; kDeletePassSize does
// not limit the count given here.
void BubbleDataSource::deleteSelectedSubset(int count, DeleteDone done)
{
    Pass pass;
    for (const TableItemPtr &item : std::as_const(m_items)) {
        if (pass.clientMessageIds.size() >= count)
            break;
        const auto bubble = std::dynamic_pointer_cast<BubbleItem>(item);
        if (bubble && bubble->selected() &&
            !m_pendingDeletes.contains(bubble->message().clientMessageId))
            pass.clientMessageIds.append(bubble->message().clientMessageId);
    }
    startDeletes(pass.clientMessageIds.isEmpty() ? QList<Pass>() : QList<Pass>{pass},
                 std::move(done));
}

void BubbleDataSource::startDeletes(QList<Pass> passes, DeleteDone done)
{
    // Nothing to delete counts as success, and the completion runs before this call returns.
    if (passes.isEmpty()) {
        if (done)
            done(true);
        return;
    }
    // Registered before the worker starts, so a second request made meanwhile skips these ids.
    for (const Pass &pass : std::as_const(passes))
        for (const int id : pass.clientMessageIds)
            m_pendingDeletes.insert(id);
    ++m_deletesInFlight;

    const std::weak_ptr<void> alive = m_alive.watch();
    const qint64 threadId = m_threadId;
    // Each result is posted back in order; the rows change only for a committed pass.
    auto onMain = [alive](std::function<void()> work) {
        // The check runs on the main thread, right before the work and where this object lives, so
        // the object cannot go between the two.
        MainThread::post([alive, work = std::move(work)] {
            if (!alive.expired())
                work();
        });
    };
    // The worker itself uses only its copies; this object is touched solely inside the work posted
    // through onMain.
    m_deleteWorker.run([this, passes, threadId, done, onMain] {
        bool committed = true;
        for (int i = 0; i < passes.size(); ++i) {
            const QList<int> ids = passes.at(i).clientMessageIds;
            // SQLite's own write lock (BEGIN IMMEDIATE) serialises the pass with the engine's
            // writers. The process-wide write lock is not taken: waiting out another writer while
            // holding it could stall a writer on the main thread.
            const std::optional<StoreError> failure =
                ThreadMessageStore::deleteMessagesOnOwnConnection(threadId, ids).failure();
            if (failure) {
                committed = false;
                QList<int> unfinished;
                // One failure ends the whole request. If the second of three passes fails, the
                // first stays deleted, while the ids of the second and third are released and can
                // be asked for again.
                for (int j = i; j < passes.size(); ++j)
                    unfinished += passes.at(j).clientMessageIds;
                onMain([this, failure = *failure, unfinished] {
                    for (const int id : unfinished)
                        m_pendingDeletes.remove(id);
                    report(failure);
                });
                break;
            }
            onMain([this, ids] { applyCommittedPass(ids); });
        }
        // Posted after all the passes, so the completion sees the final rows and a flight count
        // that no longer includes this request.
        onMain([this, committed, done] {
            --m_deletesInFlight;
            if (done)
                done(committed);
        });
    });
}

void BubbleDataSource::applyCommittedPass(const QList<int> &clientMessageIds)
{
    for (const int id : clientMessageIds) {
        m_pendingDeletes.remove(id);
        // Looked up anew for each id, because every removal shifts the rows below it. The path
        // reported is the row's place at the moment it went.
        const int row = rowOfClientMessageId(id);
        if (row < 0)
            continue; // a reload since the pass began already dropped it
        const TableItemPtr item = m_items.takeAt(row);
        // The initial item must not point to a bubble that has left the rows.
        if (item == m_initialItem)
            m_initialItem.reset();
        didDeleteObject(item, IndexPath::indexPathForRow(row, 0));
    }
    // Waits until the whole pass is out, since a separator may lose its last bubble only with the
    // final id.
    removeDanglingSeparators();

    QVariantList ids;
    for (const int id : clientMessageIds)
        ids.append(id);
    // Lists every id of the pass, including those whose row was already gone, because their
    // messages were deleted as well.
    NotificationCenter::defaultCenter().postOnMainThread(
        kMessageDeletedNotification, nullptr,
        {{u"thread_id"_s, m_threadId}, {u"client_message_ids"_s, ids}}, false);
    if (m_deleteRequester)
        m_deleteRequester();
    // A load that read the store before the commit would bring the deleted bubbles back.
    reloadIfLoading();
}

// With rows date 1, A, date 2, B, deleting A leaves date 1 directly before date 2, so date 1 goes
// and date 2 stays with B.
void BubbleDataSource::removeDanglingSeparators()
{
    auto isDate = [this](qsizetype row) {
        return std::dynamic_pointer_cast<DateItem>(m_items.at(row)) != nullptr;
    };
    // A separator is dropped when nothing follows it or another separator does.
    for (qsizetype row = 0; row < m_items.size();) {
        if (isDate(row) && (row + 1 == m_items.size() || isDate(row + 1))) {
            const TableItemPtr item = m_items.takeAt(row);
            didDeleteObject(item, IndexPath::indexPathForRow(int(row), 0));
            // The row number stays put because the next item has moved into this place and has to
            // be tested too.
            continue;
        }
        ++row;
    }
}
