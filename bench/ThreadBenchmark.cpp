/*
 * Writes a short and a long thread into the store, then times three things for each: the bare
 * select, opening the screen with no bubble heights cached, and opening it with them cached. A
 * thread that could not be written has id 0 and ends the benchmark before any timing. Each run
 * compares the rows or bubbles it got with the number written, and one mismatch clears the flag
 * that becomes the result.
 */
#include "ThreadBenchmark.h"

#include "BenchFigures.h"
#include "BenchScreens.h"

#include "Classes/conversations/Emotifier.h"
#include "Classes/conversations/thread/BubbleController.h"
#include "Classes/conversations/thread/BubbleDataSource.h"
#include "Classes/conversations/thread/BubbleLayout.h"
#include "Classes/conversations/thread/ThreadMessageStore.h"
#include "Classes/shell/store/Database.h"
#include "Classes/shell/store/SqliteConnection.h"
#include "Classes/shell/store/SqliteStatement.h"

#include <QTextStream>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int kShortThreadMessages = 50;
constexpr int kLongThreadMessages = 5000;
constexpr int kThreadRuns = 7;

// One thread of `messages` messages with one party; every fifth message is outgoing, every 50th
// comes after a long gap (a date row), texts of one to a few lines. Answers the thread's id, 0
// when the store could not be filled.
int addThread(SqliteConnection &connection, int messages)
{
    // One transaction holds all the inserts; without it each of the 5,000 messages would be a
    // commit of its own.
    connection.exec(u"BEGIN"_s);
    SqliteStatement recipient(connection, u"INSERT INTO recipients (destination, "
                                          "chat_service_id, display_name) VALUES "
                                          "(?,0,'Bench Friend')"_s);
    // The message count, padded to four digits, ends the number, so the two threads get different
    // recipients: 50 gives +15550000050 and 5000 gives +15550005000.
    recipient.bind(1, u"+1555000%1"_s.arg(messages, 4, 10, QChar(u'0')));
    if (recipient.step() != SQLITE_DONE)
        return 0;
    // Read before the next insert, which would replace it with its own row id.
    const qint64 recipientId = connection.lastInsertRowId();
    SqliteStatement thread(connection, u"INSERT INTO threads (recipient_ids, "
                                       "unread_message_count) VALUES (?,0)"_s);
    thread.bind(1, QString::number(recipientId));
    if (thread.step() != SQLITE_DONE)
        return 0;
    const int threadId = int(connection.lastInsertRowId());
    SqliteStatement member(
        connection, u"INSERT INTO thread_recipients (thread_id, recipient_id) VALUES (?,?)"_s);
    member.bind(1, threadId);
    member.bind(2, recipientId);
    if (member.step() != SQLITE_DONE)
        return 0;
    SqliteStatement message(connection, u"INSERT INTO messages (thread_id, time_stamp, text, "
                                        "is_inbound, server_message_id, status) VALUES "
                                        "(?,?,?,?,?,2)"_s);
    QDateTime stamp(QDate(2011, 3, 4), QTime(8, 0), Qt::UTC);
    for (int m = 0; m < messages; ++m) {
        // Time only moves forward, so time order is also insertion order. Message 0 is stamped
        // 10:00:00, message 49 comes at 10:32:40, and message 50 jumps two hours to 12:32:40.
        stamp = stamp.addSecs(m % 50 == 0 ? 7200 : 40);
        QString text = u"Benchmark message %1 of the long thread"_s.arg(m);
        // Adds zero to three phrases in turn, so that neighbouring bubbles differ in text length;
        // message 7 gets three.
        for (int extra = 0; extra < m % 4; ++extra)
            text += u" and a few more words to wrap onto another line"_s;
        message.bind(1, threadId);
        message.bind(2, stamp.toString(u"yyyy-MM-dd HH:mm:ss.zzz"_s));
        message.bind(3, text);
        message.bind(4, m % 5 == 0 ? 0 : 1);
        // Keeps server ids unique across threads while a thread has fewer than a million messages:
        // message 17 of thread 2 gets 2000017. Widening before the multiplication avoids int
        // overflow for large thread ids.
        message.bind(5, qint64(threadId) * 1000000 + m);
        if (message.step() != SQLITE_DONE)
            return 0;
        // SQLite refuses new bindings on a statement that has been stepped but not reset.
        message.reset();
    }
    // The id is given out only once the commit has succeeded, so a nonzero answer means the rows
    // are stored.
    return connection.exec(u"COMMIT"_s) == SQLITE_OK ? threadId : 0;
}

// Creates the thread screen on top of the window and renders its first frame with the thread's
// rows in place (they are loaded on a worker); answers the bubbles it shows.
int openThread(int threadId)
{
    auto *screen = new BubbleController(threadId);
    // The condition tests the data source for null before asking whether its rows are loaded.
    // Without it, a frame painted before the worker finished could pass for the first one.
    const bool painted = paintFirstFrame(screen, [screen] {
        return screen->bubbleDataSource() && screen->bubbleDataSource()->isLoaded();
    });
    // Zero never equals the expected message count, so a screen that was not painted counts as a
    // failed run.
    if (!painted)
        return 0;
    return screen->bubbleDataSource() ? screen->bubbleDataSource()->bubbleCount() : 0;
}

// In each pair the second value is the median, which the ratios at the end rely on.
struct ThreadFigures
{
    std::pair<double, double> statement;
    std::pair<double, double> cold;
    std::pair<double, double> warm;
};

// Only ever lowers `ok`, so one flag can be passed through several calls and keeps an earlier
// failure. The cold runs must come before the warm ones: the last cold run leaves the measured
// heights that the first warm run needs.
ThreadFigures measureThread(int threadId, int messages, bool &ok)
{
    ThreadFigures figures;
    figures.statement = timedRuns(kThreadRuns, [&] {
        // Opening the connection and preparing the statement are part of the timed work.
        SqliteConnection connection = SqliteConnection::open();
        SqliteStatement statement(
            connection, QString::fromLatin1(ThreadMessageStore::kSelectThreadMessagesSql));
        statement.bind(1, threadId);
        int rows = 0;
        qint64 sum = 0;
        while (statement.step() == SQLITE_ROW) {
            ++rows;
            // Reads all six columns of every row, so that the figure includes fetching the values
            // and not just stepping. The sum is checked below, which gives the reads a use.
            sum += statement.columnText(0).size() + statement.columnText(1).size() +
                   statement.columnInt(2) + statement.columnInt64(3) + statement.columnInt(4) +
                   statement.columnInt(5);
        }
        ok = ok && rows == messages && sum != 0;
    });
    const auto check = [&](int shown) {
        ok = ok && shown == messages;
    };
    // Cold: no height measured yet, as at the first open after a launch.
    figures.cold = timedRuns(
        kThreadRuns, [&] { check(openThread(threadId)); },
        [] {
            resetScreens();
            BubbleHeightCache::resetForTesting();
        });
    // Warm: the same thread opened again in the same session.
    figures.warm = timedRuns(
        kThreadRuns, [&] { check(openThread(threadId)); }, resetScreens);
    // Clears the screen of the last warm run, so that it does not linger into the next thread's
    // measurements.
    resetScreens();
    return figures;
}

// Answers a dash when the divisor is zero or negative, so no infinity is printed. For example, 84
// and 12 give "7.00".
QString ratio(double a, double b)
{
    return b > 0 ? QString::number(a / b, 'f', 2) : u"-"_s;
}

} // namespace

bool runThreadBenchmark(QTextStream &out)
{
    out << "Thread: opening a thread of " << kShortThreadMessages << " and of "
        << kLongThreadMessages << " messages\n";
    Database::sharedInstance().createIfNecessaryWithForce(true);
    int shortThread = 0;
    int longThread = 0;
    {
        // The inner scope closes the filling connection before any timing starts. If it did not
        // open, both ids stay 0 and the check below ends the benchmark.
        SqliteConnection connection = SqliteConnection::open();
        if (connection.isOpen()) {
            shortThread = addThread(connection, kShortThreadMessages);
            longThread = addThread(connection, kLongThreadMessages);
        }
    }
    if (shortThread == 0 || longThread == 0) {
        out << "  the store could not be filled\n";
        return false;
    }
    prepareScreens();
    bool ok = true;
    const ThreadFigures small = measureThread(shortThread, kShortThreadMessages, ok);
    const ThreadFigures large = measureThread(longThread, kLongThreadMessages, ok);

    const QByteArray smallLabel = QByteArray::number(kShortThreadMessages);
    const QByteArray largeLabel = QByteArray::number(kLongThreadMessages);
    // The joined label is a temporary that lives until the end of this statement, so its pointer
    // is valid during the call but must not be kept afterwards.
    printFigures(out, ("thread statement alone, " + smallLabel + " messages").constData(),
                 small.statement);
    printFigures(out, ("thread statement alone, " + largeLabel + " messages").constData(),
                 large.statement);
    printFigures(out,
                 ("open to first frame, cold heights, " + smallLabel + " messages").constData(),
                 small.cold);
    printFigures(out,
                 ("open to first frame, cold heights, " + largeLabel + " messages").constData(),
                 large.cold);
    printFigures(out,
                 ("open to first frame, warm heights, " + smallLabel + " messages").constData(),
                 small.warm);
    printFigures(out,
                 ("open to first frame, warm heights, " + largeLabel + " messages").constData(),
                 large.warm);
    // The long thread has 100 times the messages of the short one. A ratio near 1 means that
    // opening hardly depends on length, and one near 100 that it grows in step with it.
    out << "  cold open, " << largeLabel << " / " << smallLabel
        << " messages (medians): " << ratio(large.cold.second, small.cold.second) << "\n";
    out << "  warm open, " << largeLabel << " / " << smallLabel
        << " messages (medians): " << ratio(large.warm.second, small.warm.second) << "\n";
    // Shows how many times the cost of the bare select a whole cold open takes.
    out << "  cold open / statement, " << largeLabel
        << " messages (medians): " << ratio(large.cold.second, large.statement.second) << "\n";
    // The figures above are printed even after a failed run; this line and the false answer mark
    // them as incomplete.
    if (!ok)
        out << "  a run did not show every message\n";
    out.flush();
    return ok;
}
