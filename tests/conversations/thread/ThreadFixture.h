#pragma once

#include "Classes/conversations/thread/BubbleDataSource.h"
#include "tests/engine/EngineFixture.h"

#include "platform/ui/tables/ModelDelegate.h"

#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

// Holds the first read of a thread on its worker until the test lets it go: a slow load. Every
// read has finished when it is destroyed.
class HeldFirstRead
{
public:
    ~HeldFirstRead()
    {
        release();
        while (m_finished.load() != m_calls.load())
            std::this_thread::yield();
    }

    BubbleDataSource::SnapshotReader reader()
    {
        return [this](qint64 threadId) {
            const int call = m_calls.fetch_add(1);
            ThreadSnapshot snapshot = ThreadSnapshot::read(threadId);
            if (call == 0) {
                std::unique_lock lock(m_mutex);
                m_released.wait(lock, [this] { return m_free; });
            }
            m_finished.fetch_add(1);
            return snapshot;
        };
    }
    void release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_free = true;
        }
        m_released.notify_all();
    }
    int calls() const { return m_calls.load(); }
    int finished() const { return m_finished.load(); }

private:
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_free = false;
    std::atomic<int> m_calls{0};
    std::atomic<int> m_finished{0};
};

// The calls a thread screen would receive, as short texts ("delete 3", "update 1", ...).
class RecordingModelDelegate : public ModelDelegate
{
public:
    void modelDidStartLoad(Model *) override { calls << u"start"_s; }
    void modelDidFinishLoad(Model *) override { calls << u"finish"_s; }
    void modelDidUpdateObject(Model *, const TableItemPtr &, const IndexPath &path) override
    {
        calls << u"update %1"_s.arg(path.row);
    }
    void modelDidDeleteObject(Model *, const TableItemPtr &, const IndexPath &path) override
    {
        calls << u"delete %1"_s.arg(path.row);
    }
    void refresh() override { calls << u"refresh"_s; }

    QStringList calls;
};

// A real store with one thread of two recipients; messages are stored by the tests.
class ThreadFixture : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        const qint64 alice = insertRecipient(u"+15550001111"_s, 0);
        const qint64 bob = insertRecipient(u"+15550002222"_s, 0);
        threadId = int(exec(u"INSERT INTO threads (recipient_ids, unread_message_count) VALUES "
                            "(?, 4)"_s,
                            {u"%1,%2"_s.arg(alice).arg(bob)}));
        exec(u"INSERT INTO thread_recipients (thread_id, recipient_id) VALUES (?,?)"_s,
             {threadId, alice});
        exec(u"INSERT INTO thread_recipients (thread_id, recipient_id) VALUES (?,?)"_s,
             {threadId, bob});
        otherThreadId = int(exec(u"INSERT INTO threads (recipient_ids) VALUES ('9')"_s));
    }

    // Stores a message; answers its local id. A null time stamp, text or server id stores NULL.
    qint64 addMessage(const QString &timeStamp, const QString &text, int isInbound = 1,
                      QVariant serverMessageId = {}, int status = 0, int thread = 0)
    {
        return exec(u"INSERT INTO messages (thread_id, time_stamp, text, is_inbound, "
                    "server_message_id, status) VALUES (?,?,?,?,?,?)"_s,
                    {thread ? thread : threadId, timeStamp.isNull() ? QVariant() : timeStamp,
                     text.isNull() ? QVariant() : text, isInbound, serverMessageId, status});
    }

    // Loads the thread model and turns the event loop until the worker's rows are in place.
    static void loadAndWait(BubbleDataSource &source)
    {
        source.load(false);
        EXPECT_TRUE(waitUntil([&] { return !source.isLoading(); }));
    }

    // "D" for a separator, "B" for a bubble, in row order.
    static QString shape(const BubbleDataSource &source)
    {
        QString result;
        for (const TableItemPtr &item : source.allItems())
            result += std::dynamic_pointer_cast<DateItem>(item) ? u'D' : u'B';
        return result;
    }

    static QString stamp(qint64 secs)
    {
        return KolvoAdditions::kolvoTimestampString(
            QDateTime::fromSecsSinceEpoch(1700000000 + secs, Qt::UTC));
    }

    int threadId = 0;
    int otherThreadId = 0;
};
