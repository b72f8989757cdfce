#include "HeaderRowsBuilder.h"

#include "HeaderDataSourceSupport.h"

#include "Classes/engine/Recipient.h"
#include "Classes/engine/RecipientStore.h"
#include "Classes/shell/store/SqliteConnection.h"
#include "Classes/shell/text/KolvoAdditions.h"
#include "platform/foundation/BackgroundWorker.h"

#include <QHash>

#include <future>
#include <vector>

using namespace Qt::StringLiterals;

// Touched only by the worker's jobs, one at a time; `done` carries the rows back.
struct HeaderRowsBuilder::State
{
    SqliteConnection connection;
    QHash<int, HeaderRecipient> recipientOfId;
    QList<HeaderItemPtr> items;
    QHash<int, qsizetype> rowOfThread;
    // The recipients' ids of each row, in the order the result gave them.
    std::vector<QList<int>> recipientIds;
    // The rows before this index have their parties; one of them given a recipient later (its
    // result rows did not come together) is set again at the end.
    qsizetype settled = 0;
    QList<qsizetype> unsettled;
    std::promise<QList<HeaderItemPtr>> done;

    void readRecipients();
    void addRows(const QList<HeaderStore::InboxRow> &rows);
    void setParties(qsizetype index);
    QList<HeaderItemPtr> finish();
};

void HeaderRowsBuilder::State::readRecipients()
{
    connection = SqliteConnection::open();
    if (!connection.isOpen())
        return;
    // Without the list (the statement failed) each recipient is read on its own in setParties.
    const auto rows = RecipientStore(connection.handle()).recipientsInThreads();
    if (!rows)
        return;
    // The settings are read once for the whole inbox, not once per recipient.
    const Recipient::SpecialContacts special = Recipient::SpecialContacts::fromSettings();
    recipientOfId.reserve(rows->size());
    for (const RecipientStore::Row &row : *rows) {
        const std::shared_ptr<Recipient> recipient = Recipient::recipientWithRow(row, special);
        recipientOfId.insert(int(row.recipientId),
                             HeaderRecipient::of(*recipient, connection.handle(), true));
    }
}

void HeaderRowsBuilder::State::addRows(const QList<HeaderStore::InboxRow> &rows)
{
    for (const HeaderStore::InboxRow &row : rows) {
        qsizetype index = rowOfThread.value(row.threadId, -1);
        if (index < 0) {
            auto item = std::make_shared<HeaderItem>();
            item->setTitle(u"..."_s);
            item->setText(row.text);
            if (!row.timeStamp.isNull())
                item->setTimestamp(KolvoAdditions::dateFromKolvoTimestamp(row.timeStamp));
            item->setURL(HeaderItem::urlForThreadId(row.threadId));
            item->setMessageCount(row.messageCount, row.unreadMessageCount);
            item->setThreadId(row.threadId);
            item->setMessageStatus(row.status);
            item->setClientMessageId(row.clientMessageId);
            index = items.size();
            rowOfThread.insert(row.threadId, index);
            items.append(item);
            recipientIds.emplace_back();
        }
        QList<int> &ids = recipientIds[size_t(index)];
        if (!ids.contains(row.recipientId)) {
            ids.append(row.recipientId);
            if (index < settled && !unsettled.contains(index))
                unsettled.append(index);
        }
    }
    // Every row but the newest may still get result rows in the next batch.
    for (; settled + 1 < items.size(); ++settled)
        setParties(settled);
}

void HeaderRowsBuilder::State::setParties(qsizetype index)
{
    const QList<int> &ids = recipientIds[size_t(index)];
    // A recipient the list did not give (it failed, or the row came after it) is read on its
    // own, once.
    for (const int id : ids) {
        if (!recipientOfId.contains(id)) {
            const std::shared_ptr<Recipient> recipient = Recipient::recipientWithId(id);
            recipientOfId.insert(id, HeaderRecipient::of(*recipient, connection.handle(), true));
        }
    }
    // No insertion from here on, so the pointers into the table stay valid.
    std::vector<const HeaderRecipient *> parties;
    parties.reserve(size_t(ids.size()));
    for (const int id : ids)
        parties.push_back(&*recipientOfId.constFind(id));
    items.at(index)->setRecipients(parties);
}

QList<HeaderItemPtr> HeaderRowsBuilder::State::finish()
{
    for (; settled < items.size(); ++settled)
        setParties(settled);
    for (const qsizetype index : std::as_const(unsettled))
        setParties(index);
    connection.close();
    HeaderDataSourceSupport::sortNewestFirst(items);
    return std::exchange(items, {});
}

HeaderRowsBuilder::HeaderRowsBuilder(BackgroundWorker &worker)
    : m_worker(worker), m_state(std::make_shared<State>())
{
    m_worker.run([state = m_state] { state->readRecipients(); });
}

void HeaderRowsBuilder::add(QList<HeaderStore::InboxRow> rows)
{
    m_worker.run([state = m_state, rows = std::move(rows)] { state->addRows(rows); });
}

QList<HeaderItemPtr> HeaderRowsBuilder::finish()
{
    std::future<QList<HeaderItemPtr>> rows = m_state->done.get_future();
    m_worker.run([state = m_state] { state->done.set_value(state->finish()); });
    return rows.get();
}
