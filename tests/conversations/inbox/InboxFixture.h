#pragma once

#include "Classes/conversations/inbox/HeaderDataSource.h"
#include "Classes/shell/text/KolvoAdditions.h"
#include "tests/engine/EngineFixture.h"

#include "platform/ui/tables/ModelDelegate.h"

#include <QCoreApplication>
#include <QStringList>
#include <QThread>
#include <QThreadPool>

#include <optional>

// The calls an inbox screen would receive, as short texts ("update 1", "delete 0", ...), and
// whether each arrived on the main thread.
class InboxRecorder : public ModelDelegate
{
public:
    void modelDidStartLoad(Model *) override { record(u"start"_s); }
    void modelDidFinishLoad(Model *) override { record(u"finish"_s); }
    void modelDidChange(Model *) override { record(u"change"_s); }
    void modelDidUpdateObject(Model *, const TableItemPtr &, const IndexPath &path) override
    {
        record(u"update %1"_s.arg(path.row));
    }
    void modelDidDeleteObject(Model *, const TableItemPtr &, const IndexPath &path) override
    {
        record(u"delete %1"_s.arg(path.row));
    }
    void refresh() override { record(u"refresh"_s); }

    QStringList calls;
    bool offMainThread = false;

private:
    void record(const QString &call)
    {
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            offMainThread = true;
        calls << call;
    }
};

// A real store built by the script, an inbox model made afresh for each test, and helpers that
// store threads and messages. Server-side deletes and address-book matching are counted instead
// of queued.
class InboxFixture : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        HeaderDataSource::resetSharedInstanceForTesting();
        HeaderDataSource &inbox = model();
        inbox.setDeleteRequester([this] { ++deleteRequests; });
        inbox.setMatchingRequester([this] { ++matchingRequests; });
        inbox.addDelegate(&recorder);
    }

    void TearDown() override
    {
        // Deletes and rebuilds still running on a worker finish before the store goes.
        waitUntil([] {
            return QThreadPool::globalInstance()->activeThreadCount() == 0 &&
                   !model().isReloading();
        });
        QCoreApplication::processEvents();
        HeaderDataSource::resetSharedInstanceForTesting();
        EngineFixture::TearDown();
    }

    static HeaderDataSource &model() { return HeaderDataSource::sharedInstance(); }

    // A recipient of the texting service with a stored name (a null name stores NULL).
    static int person(const QString &number, const QString &name = {})
    {
        return int(exec(u"INSERT INTO recipients (destination, chat_service_id, display_name) "
                        "VALUES (?,0,?)"_s,
                        {number, name.isNull() ? QVariant() : name}));
    }

    // A thread of the recipients, in that membership order.
    static int thread(const QList<int> &recipientIds, int unread = 0)
    {
        QStringList identity;
        for (const int id : recipientIds)
            identity << QString::number(id);
        const int id = int(exec(u"INSERT INTO threads (recipient_ids, unread_message_count) "
                                "VALUES (?,?)"_s,
                                {identity.join(u','), unread}));
        for (const int recipient : recipientIds)
            exec(u"INSERT INTO thread_recipients (thread_id, recipient_id) VALUES (?,?)"_s,
                 {id, recipient});
        return id;
    }

    // Stores a message; answers its local id. A null server id stores NULL.
    static int message(int threadId, qint64 secs, const QString &text, QVariant serverId = {},
                       int status = 0)
    {
        return int(exec(u"INSERT INTO messages (thread_id, time_stamp, text, is_inbound, "
                        "server_message_id, status) VALUES (?,?,?,1,?,?)"_s,
                        {threadId, stamp(secs), text, serverId, status}));
    }

    static QString stamp(qint64 secs)
    {
        return KolvoAdditions::kolvoTimestampString(
            QDateTime::fromSecsSinceEpoch(1700000000 + secs, Qt::UTC));
    }

    // The shown rows' titles, top first.
    static QStringList titles()
    {
        QStringList result;
        for (const HeaderItemPtr &item : model().shownItems())
            result << item->title();
        return result;
    }

    static QList<int> threadIds()
    {
        QList<int> result;
        for (const HeaderItemPtr &item : model().shownItems())
            result << item->threadId();
        return result;
    }

    // Runs a thread delete and turns the event loop until it reports; answers whether it
    // committed.
    static bool deleteAndWait(int threadId)
    {
        std::optional<bool> outcome;
        model().deleteThread(threadId, [&](bool committed) { outcome = committed; });
        EXPECT_TRUE(waitUntil([&] { return outcome.has_value(); }, 30000));
        return outcome.value_or(false);
    }

    InboxRecorder recorder;
    int deleteRequests = 0;
    int matchingRequests = 0;
};
