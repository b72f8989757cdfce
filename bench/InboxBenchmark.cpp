/*
 * Measures the inbox at two store sizes and prints the figures for each, then a table of medians.
 * For each size it rebuilds the database, times the plain SQL against the model's load, then the
 * archive restore, the first painted frame and the search. The stages share one model and depend
 * on their order: the restore needs the archive saved after the load, and the search works on the
 * rows restored last. Every stage also checks its row counts, so a fast but incomplete run is
 * reported as a failure.
 */
#include "InboxBenchmark.h"

#include "BenchFigures.h"
#include "BenchScreens.h"

#include "Classes/conversations/inbox/HeaderControllerExt.h"
#include "Classes/conversations/inbox/HeaderDataSource.h"
#include "Classes/shell/store/Database.h"
#include "Classes/shell/store/SqliteConnection.h"
#include "Classes/shell/store/SqliteStatement.h"

#include <QCoreApplication>
#include <QTextStream>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

// The two store sizes, measured one after the other in the same run.
constexpr int kSmallThreads = 1000;
constexpr int kLargeThreads = 10000;
constexpr int kMessagesPerThread = 10;
// With five sorted times the median is the third, at index 2.
constexpr int kInboxRuns = 5;

// The medians of one store size, for the side-by-side table.
struct InboxFigures
{
    int threads = 0;
    double statement = 0;
    double load = 0;
    double keystroke = 0;
    double keystrokeOnMainThread = 0;
};

// The inbox statement as first written, without the order's tie-breaks.
constexpr const char *kPlainInboxSql =
    "select m.thread_id, m.time_stamp, m.text, tr.recipient_id, (select count(*) from messages "
    "where thread_id=t.thread_id), t.unread_message_count, m.status, m.client_message_id from "
    "messages m, threads t, thread_recipients tr, recipients r where m.thread_id=t.thread_id and "
    "tr.thread_id=t.thread_id and r.recipient_id=tr.recipient_id and m.time_stamp=(select "
    "max(time_stamp) from messages m1 where m1.thread_id=m.thread_id) order by m.time_stamp "
    "desc;";

// Recreates the database and fills it with predictable rows. The loop number t is used both as
// thread id and as recipient id, which relies on the new store numbering its rows from 1 in
// insertion order. Returns false at the first insert that fails.
bool fillInboxStore(int threads)
{
    Database::sharedInstance().createIfNecessaryWithForce(true);
    SqliteConnection connection = SqliteConnection::open();
    if (!connection.isOpen())
        return false;
    // One transaction covers all the inserts; otherwise SQLite would commit each row separately,
    // and filling the large store would take far longer.
    connection.exec(u"BEGIN"_s);
    SqliteStatement recipient(connection, u"INSERT INTO recipients (destination, "
                                          "chat_service_id, display_name) VALUES (?,0,?)"_s);
    SqliteStatement thread(connection, u"INSERT INTO threads (recipient_ids, "
                                       "unread_message_count) VALUES (?,?)"_s);
    SqliteStatement member(
        connection, u"INSERT INTO thread_recipients (thread_id, recipient_id) VALUES (?,?)"_s);
    SqliteStatement message(connection, u"INSERT INTO messages (thread_id, time_stamp, text, "
                                        "is_inbound, server_message_id, status) VALUES "
                                        "(?,?,?,1,?,2)"_s);
    int stamp = 0;
    for (int t = 1; t <= threads; ++t) {
        // The number is padded to seven digits: thread 42 gets "+15550000042", so each recipient
        // has a distinct destination.
        recipient.bind(1, u"+1555%1"_s.arg(t, 7, 10, QChar(u'0')));
        recipient.bind(2, u"Person %1"_s.arg(t));
        if (recipient.step() != SQLITE_DONE)
            return false;
        // A statement that has been stepped must be reset before its parameters can be bound
        // again.
        recipient.reset();
        thread.bind(1, QString::number(t));
        thread.bind(2, t % 3);
        if (thread.step() != SQLITE_DONE)
            return false;
        thread.reset();
        // Every tenth thread is a group of two.
        for (const int r : t % 10 == 0 && t > 1 ? QList<int>{t, t - 1} : QList<int>{t}) {
            member.bind(1, t);
            member.bind(2, r);
            if (member.step() != SQLITE_DONE)
                return false;
            member.reset();
        }
    }
    for (int m = 0; m < threads * kMessagesPerThread; ++m) {
        // Spreads consecutive messages over the threads. 7919 is prime and shares no factor with
        // 1000 or 10000, so each block of as many messages as threads visits each thread exactly
        // once, giving every thread ten. With 1000 threads, message 0 goes to thread 1 and message
        // 1 to thread 920. The largest product, 99999 * 7919, still fits a 32-bit int.
        const int t = 1 + (m * 7919) % threads;
        ++stamp;
        message.bind(1, t);
        // The counter is split into a clock time: stamp 3661 becomes 01:01:01.
        message.bind(2, u"2011-03-04 %1:%2:%3.000"_s.arg(stamp / 3600 % 24, 2, 10, QChar(u'0'))
                            .arg(stamp / 60 % 60, 2, 10, QChar(u'0'))
                            .arg(stamp % 60, 2, 10, QChar(u'0')));
        message.bind(3, u"Benchmark message %1 of thread %2"_s.arg(m).arg(t));
        message.bind(4, qint64(1000000 + m));
        if (message.step() != SQLITE_DONE)
            return false;
        message.reset();
    }
    return connection.exec(u"COMMIT"_s) == SQLITE_OK;
}

bool runInboxAt(int threads, QTextStream &out, InboxFigures &figures)
{
    figures.threads = threads;
    out << "Inbox: " << threads * kMessagesPerThread << " messages in " << threads << " threads\n";
    if (!fillInboxStore(threads)) {
        out << "  the store could not be filled\n";
        return false;
    }
    bool ok = true;
    HeaderDataSource &model = HeaderDataSource::sharedInstance();
    model.setMatchingRequester({});
    // Both sides are timed alternately, since their ratio is printed below. The raw side includes
    // opening the connection and preparing the statement.
    const auto [raw, load] = timedRunsInTurn(
        kInboxRuns,
        [&] {
            SqliteConnection connection = SqliteConnection::open();
            SqliteStatement statement(connection, QString::fromLatin1(kPlainInboxSql));
            int rows = 0;
            qint64 sum = 0;
            while (statement.step() == SQLITE_ROW) {
                ++rows;
                // Reads all eight columns, so the raw figure includes fetching the values; the sum
                // feeds the check below, so the reads are used.
                sum += statement.columnInt(0) + statement.columnInt(3) + statement.columnInt(4) +
                       statement.columnInt(5) + statement.columnInt(6) + statement.columnInt(7);
                sum += statement.columnText(1).size() + statement.columnText(2).size();
            }
            // The statement returns a row per recipient, so a group of two appears twice and the
            // count may exceed the number of threads. The model must give exactly one item per
            // thread.
            ok = ok && rows >= threads && sum != 0;
        },
        [&] {
            model.loadFromDb();
            ok = ok && model.unfilteredCount() == threads;
        });
    printFigures(out, "inbox statement alone (raw SQLite)", raw);
    printFigures(out, "loadFromDb", load);
    out << "  loadFromDb / statement (medians): "
        << QString::number(load.second / raw.second, 'f', 2) << "\n";

    // Writes the archive from the rows just loaded. The restores below read it, and passing false
    // keeps it for the next run.
    model.save();
    const auto restore = timedRuns(kInboxRuns, [&] {
        model.restoreWithDeleteAfterRestore(false);
        ok = ok && model.unfilteredCount() == threads;
    });
    printFigures(out, "restore from the archive", restore);

    // A launch: the rows come from the archive and the inbox screen paints them; the store is
    // read behind them.
    prepareScreens();
    // resetScreens runs untimed before each run, so every measurement starts without the previous
    // run's screen.
    const auto firstPaint = timedRuns(
        kInboxRuns,
        [&] {
            model.restoreWithDeleteAfterRestore(false);
            ok = ok && paintFirstFrame(new HeaderControllerExt) &&
                 model.unfilteredCount() == threads;
        },
        resetScreens);
    // The timed helper resets only before a run, so the last screen has to be removed here.
    resetScreens();
    printFigures(out, "restore and the inbox's first painted frame", firstPaint);

    // The search runs on its own worker: a keystroke costs the main thread the call, and the
    // person waits until its rows are delivered.
    const auto untilDelivered = [&] {
        // Delivery needs the event loop of this thread, so the wait processes events and sleeps
        // between them.
        while (model.isSearching())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    };
    model.search(u"B"_s); // opens the search's connection, as the first keystroke does
    untilDelivered();
    const auto keystroke = timedRuns(kInboxRuns, [&] {
        model.search(u"message 4242 "_s);
        untilDelivered();
    });
    // The trailing space in the search text matters: with 100000 messages, "message 4242" alone
    // would also match 42420 to 42429. With it, one message matches in either store.
    ok = ok && model.shownItems().size() == 1;
    printFigures(out, "one search keystroke until its rows show", keystroke);
    // Here the waiting is the untimed step: it lets the previous search finish, so only the call
    // itself is measured.
    const auto mainThreadShare = timedRuns(
        kInboxRuns, [&] { model.search(u"message 4242 "_s); }, untilDelivered);
    // The last timed call has no following run to wait for it, so its search is finished here.
    untilDelivered();
    printFigures(out, "one search keystroke on the main thread", mainThreadShare);
    // The model is shared, so the filter is cleared before the next store size uses it.
    model.search(QString());
    figures.statement = raw.second;
    figures.load = load.second;
    figures.keystroke = keystroke.second;
    figures.keystrokeOnMainThread = mainThreadShare.second;
    if (!ok)
        out << "  a run did not give every thread\n";
    out.flush();
    return ok;
}

} // namespace

bool runInboxBenchmark(QTextStream &out)
{
    bool ok = true;
    QList<InboxFigures> sizes;
    for (const int threads : {kSmallThreads, kLargeThreads}) {
        InboxFigures figures;
        // The call stands left of &&, so the second size is measured even after the first has
        // failed.
        ok = runInboxAt(threads, out, figures) && ok;
        sizes.append(figures);
    }
    out << "Inbox side by side (medians, ms):\n"
        << "  messages  threads  statement  loadFromDb  load/statement  keystroke  "
           "keystroke on main\n";
    for (const InboxFigures &f : std::as_const(sizes)) {
        // The widths equal those of the header's words, which keeps the columns aligned. The
        // main-thread share gets three decimals, so that a very short call does not round to zero
        // as easily.
        out << "  " << QString::number(f.threads * kMessagesPerThread).rightJustified(8) << "  "
            << QString::number(f.threads).rightJustified(7) << "  "
            << QString::number(f.statement, 'f', 2).rightJustified(9) << "  "
            << QString::number(f.load, 'f', 2).rightJustified(10) << "  "
            << QString::number(f.load / f.statement, 'f', 2).rightJustified(14) << "  "
            << QString::number(f.keystroke, 'f', 2).rightJustified(9) << "  "
            << QString::number(f.keystrokeOnMainThread, 'f', 3).rightJustified(17) << "\n";
    }
    out.flush();
    return ok;
}
