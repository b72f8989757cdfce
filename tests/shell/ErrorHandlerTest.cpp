/*
 * Drives the shared ErrorHandler and checks the alert views that result. Each test raises errors
 * by direct calls, real SQLite connections, changes of network status or worker threads, then
 * compares the visible alerts with the state the handler reports. The handler and the list of
 * visible alerts are shared by the whole process, so a test that shows several alerts in turn
 * dismisses one before raising the next. Because dismissals and calls from other threads are
 * finished through the event loop, events are drained or waited for before the outcome is checked.
 */
#include "ApiServiceFixture.h"

#include <QThread>

#include <sqlite3.h>

namespace {

// sqlite3_close_v2 accepts a connection that still has open statements and frees it once the last
// one is finalized, so the order in which the two kinds of handle are destroyed does not matter.
struct SqliteCloser
{
    void operator()(sqlite3 *db) const { sqlite3_close_v2(db); }
};
using SqliteHandle = std::unique_ptr<sqlite3, SqliteCloser>;

struct ErrorStatementFinalizer
{
    void operator()(sqlite3_stmt *statement) const { sqlite3_finalize(statement); }
};
using StatementHandle = std::unique_ptr<sqlite3_stmt, ErrorStatementFinalizer>;

// The comparison is exact, so the two spaces after the full stop are part of the expected text.
const QString kUnknownError =
    QStringLiteral("An unknown error has occurred.  Please try again later.");

} // namespace

class ErrorHandlerTest : public ApiServiceFixture
{
protected:
    // Static, like serverError(), so that the worker lambdas can use it without capturing the
    // fixture.
    static ErrorHandler &handler() { return ErrorHandler::sharedInstance(); }

    // Counts error alerts and no-Internet alerts together; with one of each open the answer is 2.
    static int alertCount() { return int(AlertView::visibleAlerts().size()); }

    static void dismissAll()
    {
        for (AlertView *alert : AlertView::visibleAlerts())
            alert->pressButton(0);
        // Delivers whatever the button presses posted, so the next error meets a handler that is
        // free to show it.
        drainEvents();
    }

    // Only the message and the page address vary between tests. Leaving out the address gives a
    // server error without a page, which flippedToUrl() must refuse.
    static ApiRequestError serverError(const QString &message, const QString &url = QString())
    {
        return ApiRequestError(nullptr, QStringLiteral("get_messages"), message,
                               QStringLiteral("some_id"), url);
    }

    // Every call opens a new connection to the same file, so two handles from one test compete for
    // the same locks. With the default timeout of 0 a blocked statement returns SQLITE_BUSY at
    // once instead of waiting.
    SqliteHandle openDatabase(int busyTimeoutMs = 0)
    {
        sqlite3 *db = nullptr;
        // EXPECT is used because the ASSERT macros return without a value and cannot stand in a
        // function that returns a handle.
        EXPECT_EQ(sqlite3_open(tempPath(QStringLiteral("errors.db")).toUtf8().constData(), &db),
                  SQLITE_OK);
        sqlite3_busy_timeout(db, busyTimeoutMs);
        // The handle takes ownership even if opening failed, since SQLite normally hands out a
        // connection in that case too and it still has to be closed.
        return SqliteHandle(db);
    }

    // Sets the network's status and lets the monitors' reports arrive.
    static void setNetwork(Reachability::NetworkStatus status)
    {
        Reachability::setNetworkStatus(status);
        drainEvents();
    }
};

// Covers the life of the single error alert: shown, kept while other errors arrive through all
// three entry points, then released by its button so that a later error can show.
TEST_F(ErrorHandlerTest, OneAlertAtATimeAndTheNextAfterDismissal)
{
    handler().showErrorWithNSError(0, KolvoError(0, QStringLiteral("first")));
    ASSERT_EQ(alertCount(), 1);
    AlertView *alert = AlertView::visibleAlert();
    EXPECT_EQ(alert->title(), "Oops");
    EXPECT_EQ(alert->message(), "first");
    ASSERT_EQ(alert->numberOfButtons(), 1);
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "OK");
    EXPECT_EQ(handler().alertView(), alert);
    EXPECT_TRUE(handler().isShowingErrorAlert());

    // Errors that arrive meanwhile are dropped, not queued.
    handler().showErrorWithNSError(500, std::nullopt);
    handler().showApiRequestError(serverError(QStringLiteral("second")));
    handler().showSqliteError(nullptr);
    EXPECT_EQ(alertCount(), 1);
    EXPECT_EQ(visibleAlertMessage(), "first");

    alert->pressButton(0);
    drainEvents();
    EXPECT_EQ(alertCount(), 0);
    EXPECT_EQ(handler().alertView(), nullptr);
    EXPECT_FALSE(handler().isShowingErrorAlert());

    // Had "second" been queued, it would have appeared after the dismissal; seeing "third" as the
    // only alert proves it was discarded.
    handler().showApiRequestError(serverError(QStringLiteral("third")));
    ASSERT_EQ(alertCount(), 1);
    EXPECT_EQ(visibleAlertMessage(), "third");
}

// Pins the order in which the text is chosen: the error's description first, then a positive
// status code, then the general text. So 500 with "Disk full" shows "Disk full", 404 alone shows
// "HTTP Error Code 404 returned", and 0 or -5 alone show the unknown-error text.
TEST_F(ErrorHandlerTest, GenericAlertMessages)
{
    struct Case
    {
        const char *name;
        int status;
        std::optional<KolvoError> error;
        QString expected;
    };
    const Case cases[] = {
        {"status only", 404, std::nullopt, "HTTP Error Code 404 returned"},
        {"status 1", 1, std::nullopt, "HTTP Error Code 1 returned"},
        {"nothing", 0, std::nullopt, kUnknownError},
        {"negative status", -5, std::nullopt, kUnknownError},
        {"error wins over status", 500, KolvoError(7, QStringLiteral("Disk full")), "Disk full"},
        {"timeout", 0, KolvoError::fromNetworkError(NetworkError::urlError(NetworkError::TimedOut)),
         NetworkError::descriptionForURLErrorCode(NetworkError::TimedOut)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        handler().showErrorWithNSError(c.status, c.error);
        ASSERT_EQ(alertCount(), 1);
        EXPECT_EQ(visibleAlertMessage(), c.expected);
        // Without this the first alert would stay up, the next case's error would be dropped, and
        // its message check would see the old text.
        dismissAll();
    }
}

// The suppression depends on the domain and the code together. Both ways of building the URL error
// stay silent, the second one with no description in its user info.
TEST_F(ErrorHandlerTest, NoInternetConnectionIsNeverShown)
{
    handler().showErrorWithNSError(0, NetworkError::urlError(NetworkError::NotConnectedToInternet));
    handler().showErrorWithNSError(
        0, KolvoError(NetworkError::kURLErrorDomain, NetworkError::NotConnectedToInternet, {}));
    EXPECT_EQ(alertCount(), 0);
    EXPECT_FALSE(handler().isShowingErrorAlert());
    // The same code in another domain is an ordinary error.
    handler().showErrorWithNSError(0, KolvoError(QStringLiteral("Kolvo"), -1009,
                                                 {{KolvoError::kLocalizedDescriptionKey, "x"}}));
    EXPECT_EQ(alertCount(), 1);
}

TEST_F(ErrorHandlerTest, KolvoErrorCarriesTheClientNameAndDescription)
{
    const KolvoError error(3, QStringLiteral("Something broke"));
    EXPECT_EQ(error.domain(), Settings::sharedInstance().clientName());
    // Guards the comparison above, which would also hold if both strings were empty.
    EXPECT_FALSE(error.domain().isEmpty());
    EXPECT_EQ(error.code(), 3);
    EXPECT_EQ(error.userInfo(),
              (QVariantMap{{KolvoError::kLocalizedDescriptionKey, "Something broke"}}));
}

// Brings real connections into the row, locked and busy states. The handler is called directly
// after each of them because the next SQLite call on that connection replaces its result code.
TEST_F(ErrorHandlerTest, SqliteErrorsThatTheUserCannotActOnStaySilent)
{
    SqliteHandle db = openDatabase();
    ASSERT_EQ(sqlite3_exec(db.get(), "CREATE TABLE t (x INTEGER); INSERT INTO t VALUES (1);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);

    // A row ready (100).
    sqlite3_stmt *raw = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db.get(), "SELECT x FROM t", -1, &raw, nullptr), SQLITE_OK);
    StatementHandle select(raw);
    // One step leaves the SELECT in the middle of its read, and that open read is what makes the
    // DROP below fail with SQLITE_LOCKED.
    ASSERT_EQ(sqlite3_step(select.get()), SQLITE_ROW);
    ASSERT_EQ(sqlite3_errcode(db.get()), SQLITE_ROW);
    handler().showSqliteError(db.get());
    EXPECT_EQ(alertCount(), 0);

    // Locked (6): the table is dropped while a statement still reads it.
    ASSERT_EQ(sqlite3_exec(db.get(), "DROP TABLE t", nullptr, nullptr, nullptr), SQLITE_LOCKED);
    handler().showSqliteError(db.get());
    EXPECT_EQ(alertCount(), 0);
    // Finalizing the SELECT gives up this connection's read lock. If it were still held, the other
    // connection could not get its exclusive lock.
    select.reset();

    // Busy (5): another connection holds the write lock.
    SqliteHandle other = openDatabase();
    ASSERT_EQ(sqlite3_exec(other.get(), "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    // The refused DROP left the table in place, and with no busy timeout the INSERT fails
    // immediately.
    ASSERT_EQ(sqlite3_exec(db.get(), "INSERT INTO t VALUES (2)", nullptr, nullptr, nullptr),
              SQLITE_BUSY);
    handler().showSqliteError(db.get());
    EXPECT_EQ(alertCount(), 0);
    EXPECT_FALSE(handler().isShowingErrorAlert());
}

TEST_F(ErrorHandlerTest, OtherSqliteErrorsShowTheConnectionsMessage)
{
    handler().showSqliteError(nullptr);
    ASSERT_EQ(alertCount(), 1);
    EXPECT_EQ(visibleAlertMessage(), "Unknown SQL Error - db is NULL");
    dismissAll();

    SqliteHandle db = openDatabase();
    // The misspelt keyword makes SQLite reject the statement while parsing, so no table is needed.
    ASSERT_NE(sqlite3_exec(db.get(), "SELEC 1", nullptr, nullptr, nullptr), SQLITE_OK);
    handler().showSqliteError(db.get());
    ASSERT_EQ(alertCount(), 1);
    // Nothing else has run on this connection since the failure, so sqlite3_errmsg still returns
    // the text the handler had to show.
    EXPECT_EQ(visibleAlertMessage(), QString::fromUtf8(sqlite3_errmsg(db.get())));
    EXPECT_TRUE(visibleAlertMessage().contains("syntax error"));
}

// The text is silent on its own and with an identifier after it, but the match is case-sensitive:
// the lower-case form is shown like any other server message.
TEST_F(ErrorHandlerTest, InvalidDeviceIdIsLeftToTheReceiveOperation)
{
    handler().showApiRequestError(serverError(QStringLiteral("Invalid Device Id")));
    handler().showApiRequestError(serverError(QStringLiteral("Invalid Device Id 5F3A")));
    EXPECT_EQ(alertCount(), 0);
    handler().showApiRequestError(serverError(QStringLiteral("invalid device id 5F3A")));
    ASSERT_EQ(alertCount(), 1);
    EXPECT_EQ(visibleAlertMessage(), "invalid device id 5F3A");
}

TEST_F(ErrorHandlerTest, ServerPagesOpenOnlyAsWebPagesOrScreens)
{
    mapWebScreen();
    int operationRuns = 0;
    Navigator::sharedInstance().urlMap().fromObjectOperation(
        this, QStringLiteral("tt://login"), nullptr, [&](const QVariantMap &) { ++operationRuns; });

    // Not a server error, or one without a page.
    EXPECT_FALSE(handler().flippedToUrl(KolvoError(0, QStringLiteral("plain"))));
    EXPECT_FALSE(handler().flippedToUrl(serverError(QStringLiteral("no page"))));

    EXPECT_FALSE(handler().flippedToUrl(serverError(QStringLiteral("m"), "tt://login")));
    EXPECT_FALSE(handler().flippedToUrl(serverError(QStringLiteral("m"), "mailto:x@example.com")));
    EXPECT_EQ(operationRuns, 0);
    EXPECT_EQ(Navigator::sharedInstance().topViewController(), nullptr);

    EXPECT_TRUE(handler().flippedToUrl(serverError(QStringLiteral("m"), "http://example.com/a")));
    // The screen may arrive through the event loop after flippedToUrl() has already answered,
    // hence the wait.
    ASSERT_TRUE(waitUntil([] { return Navigator::sharedInstance().topViewController(); }));
    auto *page = dynamic_cast<PageScreen *>(Navigator::sharedInstance().topViewController());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->url, "http://example.com/a");
    EXPECT_EQ(alertCount(), 0);
}

// The web screen is deliberately not mapped here, so even an https address has nothing to open it
// and is refused.
TEST_F(ErrorHandlerTest, WithoutAWebScreenAPageDoesNotOpen)
{
    EXPECT_FALSE(handler().flippedToUrl(serverError(QStringLiteral("m"), "https://example.com")));
}

TEST_F(ErrorHandlerTest, AServerPageFromTheNetworkThreadIsDecidedOnTheMainThread)
{
    mapWebScreen();
    bool opened = false;
    bool refused = false;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        opened = handler().flippedToUrl(serverError("page", "https://example.com/help"));
        refused = handler().flippedToUrl(serverError("Read this", "tt://nowhere"));
    }));
    worker->start();
    // wait() blocks the main thread without running its event loop, so the worker can finish only
    // if flippedToUrl() does not wait for the main thread. It also makes the two flags readable
    // here without a race.
    ASSERT_TRUE(worker->wait(5000));
    EXPECT_TRUE(opened);
    // Handed over: the refused page falls back to the alert there.
    EXPECT_TRUE(refused);
    ASSERT_TRUE(waitUntil([] { return Navigator::sharedInstance().topViewController(); }));
    ASSERT_TRUE(waitUntil([] { return alertCount() == 1; }));
    EXPECT_EQ(visibleAlertMessage(), "Read this");
}

TEST_F(ErrorHandlerTest, AlertsFromOtherThreadsAreHandedOverWithoutWaiting)
{
    // The workers finish while the main thread turns no event loop: nothing waits for it.
    std::unique_ptr<QThread> first(QThread::create(
        [] { handler().showErrorWithNSError(0, KolvoError(0, QStringLiteral("from a thread"))); }));
    std::unique_ptr<QThread> second(QThread::create(
        [] { handler().showApiRequestError(serverError(QStringLiteral("at the same time"))); }));
    first->start();
    second->start();
    ASSERT_TRUE(first->wait(5000));
    ASSERT_TRUE(second->wait(5000));
    // No alert exists yet, but the handler already counts as showing one. That early mark lets it
    // drop the other worker's error before any alert is built.
    EXPECT_EQ(alertCount(), 0);
    EXPECT_TRUE(handler().isShowingErrorAlert());

    drainEvents();
    ASSERT_TRUE(waitUntil([] { return alertCount() == 1; }));
    // A second round of events gives a wrongly queued alert the chance to appear before the count
    // is checked.
    drainEvents();
    EXPECT_EQ(alertCount(), 1);
    const QString shown = visibleAlertMessage();
    // Either worker may report first, so both texts are accepted.
    EXPECT_TRUE(shown == "from a thread" || shown == "at the same time") << shown.toStdString();
}

// One alert is allowed per outage. Closing it does not allow another; only a reachable status
// clears the mark.
TEST_F(ErrorHandlerTest, TheNoInternetAlertShowsOncePerOutage)
{
    setNetwork(Reachability::NotReachable);
    ASSERT_EQ(alertCount(), 1);
    AlertView *alert = AlertView::visibleAlert();
    EXPECT_EQ(alert->title(), "Internet Not Available");
    EXPECT_EQ(alert->message(), Localizer::localizedString("no_internet"));
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "OK");
    EXPECT_EQ(handler().noInternetAlert(), alert);
    EXPECT_TRUE(handler().internetErrorDisplayedSinceNetworkLastCameUp());

    // Still down: no second alert, also after the user closed the first.
    setNetwork(Reachability::NotReachable);
    EXPECT_EQ(alertCount(), 1);
    alert->pressButton(0);
    drainEvents();
    EXPECT_EQ(handler().noInternetAlert(), nullptr);
    setNetwork(Reachability::NotReachable);
    EXPECT_EQ(alertCount(), 0);

    // Back up, then down again: a new outage gets its alert.
    setNetwork(Reachability::ReachableViaWWAN);
    EXPECT_FALSE(handler().internetErrorDisplayedSinceNetworkLastCameUp());
    setNetwork(Reachability::NotReachable);
    EXPECT_EQ(alertCount(), 1);
}

TEST_F(ErrorHandlerTest, TheNetworksReturnDismissesTheAlertAndQueuesAReceiveAndASend)
{
    setNetwork(Reachability::NotReachable);
    ASSERT_EQ(alertCount(), 1);
    EXPECT_EQ(hooks->receivesAndSends, 0);

    setNetwork(Reachability::ReachableViaWiFi);
    EXPECT_EQ(alertCount(), 0);
    EXPECT_EQ(handler().noInternetAlert(), nullptr);
    EXPECT_FALSE(handler().isShowingNoInternetAlert());
    EXPECT_EQ(hooks->receivesAndSends, 1);

    // An error alert is not the network's to dismiss.
    handler().showErrorWithNSError(0, KolvoError(0, QStringLiteral("kept")));
    // Going from WiFi to WWAN counts as the network coming up although there was no outage in
    // between, so the counter rises from 1 to 2.
    setNetwork(Reachability::ReachableViaWWAN);
    EXPECT_EQ(alertCount(), 1);
    EXPECT_EQ(visibleAlertMessage(), "kept");
    EXPECT_EQ(hooks->receivesAndSends, 2);
}

// The two kinds of alert are tracked separately and can be open together.
TEST_F(ErrorHandlerTest, ErrorAndNoInternetAlertsAreIndependent)
{
    handler().showErrorWithNSError(0, KolvoError(0, QStringLiteral("error")));
    setNetwork(Reachability::NotReachable);
    EXPECT_EQ(alertCount(), 2);
    // Closing the no-Internet alert leaves the error alert's state alone.
    handler().noInternetAlert()->pressButton(0);
    drainEvents();
    EXPECT_TRUE(handler().isShowingErrorAlert());
    // The drop shows that the handler still regards the first error alert as open.
    handler().showErrorWithNSError(0, KolvoError(0, QStringLiteral("dropped")));
    EXPECT_EQ(alertCount(), 1);
    EXPECT_EQ(visibleAlertMessage(), "error");
}

TEST_F(ErrorHandlerTest, AnAlertDestroyedWithoutDismissalDoesNotBlockTheNext)
{
    handler().showErrorWithNSError(0, KolvoError(0, QStringLiteral("first")));
    ASSERT_NE(handler().alertView(), nullptr);
    handler().alertView()->deleteLater();
    // Carries out the deferred deletion right here, so the alert disappears without any button
    // having been pressed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(handler().isShowingErrorAlert());
    handler().showErrorWithNSError(0, KolvoError(0, QStringLiteral("second")));
    EXPECT_EQ(visibleAlertMessage(), "second");
}
