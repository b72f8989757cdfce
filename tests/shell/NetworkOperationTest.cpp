/*
 * Puts small operations on the shared serial queue and lets them load URLs from a local fake
 * service, checking what is accepted, in which order and on which thread it runs, and how it ends.
 * An accepted operation's body runs on the queue's thread, sends its request and pumps until a
 * delegate callback clears the keep-running flag. The test thread meanwhile polls atomics, the
 * queue and the requests the service has seen. Paths that never answer keep an operation executing
 * for as long as a test needs, after which it has to be cancelled before the queue can drain. The
 * queue outlives a single test, so the fixture resets it on both sides.
 */
#include "Classes/shell/network/NetworkOperation.h"
#include "ShellFixture.h"
#include "platform/foundation/MainThread.h"
#include "platform/net/NetworkError.h"
#include "platform/net/URLRequest.h"
#include "platform/net/URLRequestDelegate.h"
#include "tools/fakeservice/FakeService.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// None means that no callback has come. The numeric value also appears in the journal's "done"
// entries.
enum class Outcome { None, Finished, Failed, Cancelled };

// What the operations of one test did, in order, from whichever thread.
class Journal
{
public:
    // Called from the body and from completion callbacks, while the test thread may be reading.
    void add(const QString &entry)
    {
        std::lock_guard lock(m_mutex);
        m_entries.append(entry);
    }
    // Returns a copy made under the lock, so the caller can compare it at leisure while entries
    // are still being added.
    QStringList entries() const
    {
        std::lock_guard lock(m_mutex);
        return m_entries;
    }

private:
    mutable std::mutex m_mutex;
    QStringList m_entries;
};

// An operation that loads one URL through the body pattern of every server operation and
// records where and how it ran. Without an addToQueue override it has no count rule.
class FetchOperation : public NetworkOperation, public URLRequestDelegate
{
public:
    // The journal is borrowed and has to outlive the operation; null turns the recording off.
    FetchOperation(QString name, QString url, Journal *journal = nullptr)
        : m_name(std::move(name)), m_url(std::move(url)), m_journal(journal)
    {}

    // Creates the operation under a shared_ptr, which addToQueue requires: one without a shared
    // owner is refused.
    template <typename T>
    static std::shared_ptr<T> make(const QString &name, const QString &url,
                                   Journal *journal = nullptr)
    {
        return std::make_shared<T>(name, url, journal);
    }

    // These fields are written on the queue's thread and read by the test thread, often while the
    // operation is still running, hence the atomics.
    std::atomic<bool> started{false};
    std::atomic<bool> bodyEnded{false};
    std::atomic<int> running{0};
    std::atomic<QThread *> bodyThread{nullptr};
    std::atomic<QThread *> callbackThread{nullptr};
    std::atomic<Outcome> outcome{Outcome::None};
    std::atomic<int> statusCode{0};
    std::atomic<bool> callbackRelocked{false};
    // From the send to the end of the wait.
    std::atomic<qint64> waitedMs{-1};

    void main() override
    {
        bodyThread = QThread::currentThread();
        if (m_journal)
            m_journal->add(u"start "_s + m_name);
        // Set before anything is sent, so false proves that the body was never entered, as with a
        // refused or cancelled operation.
        started = true;
        QElapsedTimer timer;
        // The request is handed back to performRequest, which then waits for the answer. This
        // operation is its delegate, so the answer comes to the three callbacks below. An answer
        // may even arrive inside send, before there is anything to wait for.
        performRequest([this, &timer] {
            auto request = std::make_unique<URLRequest>(m_url, this);
            timer.start();
            request->send();
            return request;
        });
        // Reached once the wait is over, whether by an answer or by a cancel. It stays at -1 if
        // the body never gets here.
        waitedMs = timer.elapsed();
        if (m_journal)
            m_journal->add(u"end "_s + m_name);
        bodyEnded = true;
    }

    void requestDidFinishLoad(URLRequest *request) override
    {
        answered(Outcome::Finished, request);
    }
    void didFailLoadWithError(URLRequest *request, const NetworkError &) override
    {
        answered(Outcome::Failed, request);
    }
    void requestDidCancelLoad(URLRequest *request) override
    {
        answered(Outcome::Cancelled, request);
    }

private:
    // The three callbacks end here, so that whichever way a request ends, the result is recorded
    // and the wait is released.
    void answered(Outcome result, URLRequest *request)
    {
        callbackThread = QThread::currentThread();
        // Read before releaseRequest, after which the request may no longer be used. It is 0 when
        // no HTTP response came.
        statusCode = request->responseStatusCode();
        // The body holds the operation's lock; a callback may take it again.
        std::lock_guard lock(operationLock());
        callbackRelocked = true;
        outcome = result;
        releaseRequest();
        // This is what ends the wait in performRequest; without it the body would go on pumping
        // although its answer is there. The outcome is stored first, so it is known by the time
        // the body moves on.
        setShouldKeepRunning(false);
    }

    QString m_name;
    QString m_url;
    Journal *m_journal;
};

// Two kinds with the count rule, and a class derived from the first.
class FakeRetriever : public FetchOperation
{
public:
    using FetchOperation::FetchOperation;
    using NetworkOperation::addToQueue;
    // Overriding this overload hides the one without an argument, which the using declaration
    // brings back. The kind is fixed by the template argument, not by the object's own class.
    bool addToQueue(bool force) override { return addToQueueCountingKind<FakeRetriever>(force); }
};

// Has no addToQueue of its own, so it inherits the count under FakeRetriever and shares those
// places.
class FakeRetrieverSubclass : public FakeRetriever
{
public:
    using FakeRetriever::FakeRetriever;
};

class FakeSender : public FetchOperation
{
public:
    using FetchOperation::FetchOperation;
    using NetworkOperation::addToQueue;
    // Counted under its own type, so senders and retrievers do not take places from each other.
    bool addToQueue(bool force) override { return addToQueueCountingKind<FakeSender>(force); }
};

class NetworkOperationTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // Starts from an empty queue, whatever the test before left in it.
        NetworkOperation::resetQueueForTesting();
        ASSERT_TRUE(m_service.start());
        m_service.setReply(u"/quick"_s, reply(200, "<ok/>"));
        FakeService::Reply slow = reply(200, "<ok/>");
        // Long enough for an operation to be seen waiting, yet short beside the time limits of the
        // tests.
        slow.delayMs = 300;
        m_service.setReply(u"/slow"_s, slow);
        FakeService::Reply never;
        // The request stays open, so its operation keeps executing and holds up the serial queue
        // until it is cancelled.
        never.neverAnswer = true;
        m_service.setReply(u"/never"_s, never);
        m_service.setReply(u"/broken"_s, reply(500, "<error/>"));
    }

    void TearDown() override
    {
        // Ends the requests in flight before the service goes away.
        NetworkOperation::resetQueueForTesting();
        m_service.stop();
        ShellFixture::TearDown();
    }

    static FakeService::Reply reply(int status, const QByteArray &body)
    {
        FakeService::Reply reply;
        reply.status = status;
        reply.body = body;
        return reply;
    }

    QString url(const QString &path) const { return m_service.urlForPath(path); }

    // Until the service has seen `count` requests for `path`, that is, they are in flight.
    bool waitForRequests(const QString &path, int count = 1)
    {
        return waitUntil([&] { return m_service.requestsForPath(path).size() >= count; });
    }

    // Blocks the calling thread without running its event loop. It would not return while an
    // operation on /never is still uncancelled.
    static void drain() { NetworkOperation::queue().waitUntilAllOperationsAreFinished(); }

    // A new fixture object is made for each test, so requests seen by one test are not counted in
    // another.
    FakeService m_service;
};

TEST_F(NetworkOperationTest, QueueIsOneSharedSerialQueueOnItsOwnThread)
{
    OperationQueue &queue = NetworkOperation::queue();
    EXPECT_EQ(&queue, &NetworkOperation::queue());
    ASSERT_NE(queue.thread(), nullptr);
    EXPECT_NE(queue.thread(), QThread::currentThread());

    NetworkOperation::resetQueueForTesting();
    EXPECT_EQ(NetworkOperation::queue().operationCount(), 0);
}

TEST_F(NetworkOperationTest, ThirdOfAKindIsRefusedWhileOtherKindsAreNot)
{
    auto running = FetchOperation::make<FakeRetriever>(u"r1"_s, url(u"/never"_s));
    ASSERT_TRUE(running->addToQueue());
    ASSERT_TRUE(waitForRequests(u"/never"_s));
    ASSERT_TRUE(running->isExecuting());

    // With the one running, this fills the two places of the kind; an executing operation counts
    // as much as a waiting one.
    auto waiting = FetchOperation::make<FakeRetriever>(u"r2"_s, url(u"/never"_s));
    EXPECT_TRUE(waiting->addToQueue());
    auto third = FetchOperation::make<FakeRetriever>(u"r3"_s, url(u"/quick"_s));
    EXPECT_FALSE(third->addToQueue());
    // A forced add obeys the count rule too.
    EXPECT_FALSE(third->addToQueue(true));

    auto sender = FetchOperation::make<FakeSender>(u"s1"_s, url(u"/quick"_s));
    EXPECT_TRUE(sender->addToQueue());
    auto plain = FetchOperation::make<FetchOperation>(u"p1"_s, url(u"/quick"_s));
    EXPECT_TRUE(plain->addToQueue());
    // r1, r2, s1 and p1. The refused third left no trace in the queue.
    EXPECT_EQ(NetworkOperation::queue().operationCount(), 4);

    // Once the running one has finished, the kind has room again.
    running->cancel();
    ASSERT_TRUE(waitUntil([&] { return running->isFinished(); }));
    // The second request to this path comes from r2, which shows that the queue has moved on to
    // it.
    ASSERT_TRUE(waitForRequests(u"/never"_s, 2));
    ASSERT_TRUE(waiting->isExecuting());
    // r2 is now the only retriever left, so r4 takes the second place and r5 is refused again.
    auto fourth = FetchOperation::make<FakeRetriever>(u"r4"_s, url(u"/quick"_s));
    EXPECT_TRUE(fourth->addToQueue());
    auto fifth = FetchOperation::make<FakeRetriever>(u"r5"_s, url(u"/quick"_s));
    EXPECT_FALSE(fifth->addToQueue());

    // It would never end by itself, and the drain would wait for it forever.
    waiting->cancel();
    drain();
    EXPECT_FALSE(third->started.load());
    EXPECT_FALSE(fifth->started.load());
    EXPECT_EQ(fourth->outcome.load(), Outcome::Finished);
    EXPECT_EQ(sender->outcome.load(), Outcome::Finished);
    EXPECT_EQ(plain->outcome.load(), Outcome::Finished);
}

TEST_F(NetworkOperationTest, DerivedClassCountsAsItsBaseKind)
{
    auto running = FetchOperation::make<FakeRetriever>(u"r1"_s, url(u"/never"_s));
    ASSERT_TRUE(running->addToQueue());
    ASSERT_TRUE(waitForRequests(u"/never"_s));

    auto derived = FetchOperation::make<FakeRetrieverSubclass>(u"d1"_s, url(u"/quick"_s));
    EXPECT_TRUE(derived->addToQueue());
    // One base and one derived fill the kind, for either class.
    EXPECT_FALSE(FetchOperation::make<FakeRetriever>(u"r2"_s, url(u"/quick"_s))->addToQueue());
    EXPECT_FALSE(
        FetchOperation::make<FakeRetrieverSubclass>(u"d2"_s, url(u"/quick"_s))->addToQueue());
    // The kind is full for retrievers only. No pointer is kept here, so the queue has to keep the
    // accepted operation alive.
    EXPECT_TRUE(FetchOperation::make<FakeSender>(u"s1"_s, url(u"/quick"_s))->addToQueue());

    NetworkOperation::queue().cancelAllOperations();
    drain();
}

TEST_F(NetworkOperationTest, CountAndAddAreOneStepAcrossThreads)
{
    // Holds the queue so that nothing leaves it while the threads race.
    auto blocker = FetchOperation::make<FakeSender>(u"blocker"_s, url(u"/never"_s));
    ASSERT_TRUE(blocker->addToQueue());
    ASSERT_TRUE(waitForRequests(u"/never"_s));

    constexpr int kThreads = 8;
    std::vector<std::shared_ptr<FakeRetriever>> candidates;
    for (int i = 0; i < kThreads; ++i)
        candidates.push_back(FetchOperation::make<FakeRetriever>(u"r"_s, url(u"/quick"_s)));
    std::atomic<int> accepted{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        // The threads spin until all have been created, so that their calls fall as close together
        // as possible. The index is captured by value because the loop changes it.
        threads.emplace_back([&, i] {
            while (!go.load()) {
            }
            if (candidates[i]->addToQueue())
                ++accepted;
        });
    }
    go = true;
    for (std::thread &thread : threads)
        thread.join();
    // If counting and adding were two steps, several threads could each see a free place and more
    // than the limit would get in. Fewer would mean that a place was lost.
    EXPECT_EQ(accepted.load(), NetworkOperation::kMaxOperationsOfAKind);

    NetworkOperation::queue().cancelAllOperations();
    drain();
}

struct ReachabilityCase
{
    Reachability::NetworkStatus status;
    bool force;
    bool added;
};

// GoogleTest finds this by argument-dependent lookup and prints it instead of the raw bytes of the
// parameter.
void PrintTo(const ReachabilityCase &c, std::ostream *os)
{
    *os << "status " << int(c.status) << (c.force ? ", forced" : "");
}

class NetworkOperationReachabilityTest : public NetworkOperationTest,
                                         public ::testing::WithParamInterface<ReachabilityCase>
{
};

TEST_P(NetworkOperationReachabilityTest, QueuesOnlyWhileReachableUnlessForced)
{
    const ReachabilityCase c = GetParam();
    // Set before the add, since reachability is checked at that moment.
    Reachability::setNetworkStatus(c.status);
    auto operation = FetchOperation::make<FakeRetriever>(u"r"_s, url(u"/quick"_s));

    EXPECT_EQ(operation->addToQueue(c.force), c.added);

    if (!c.added) {
        EXPECT_EQ(NetworkOperation::queue().operationCount(), 0);
        // Dropped, not kept for later: the network's return does not run it.
        Reachability::setNetworkStatus(Reachability::ReachableViaWiFi);
        // The condition is never met, so this just runs the main loop for 300 ms and gives a late
        // start time to show itself.
        waitUntil([] { return false; }, 300);
        drain();
        EXPECT_FALSE(operation->started.load());
        EXPECT_EQ(m_service.requestCount(), 0);
        // It can still be queued afresh.
        EXPECT_TRUE(operation->addToQueue());
    }
    // Both branches arrive here with the operation queued once, so the same final checks hold. The
    // fake service is local and answers even while the status says there is no network.
    drain();
    EXPECT_EQ(operation->outcome.load(), Outcome::Finished);
    EXPECT_EQ(m_service.requestsForPath(u"/quick"_s).size(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, NetworkOperationReachabilityTest,
    ::testing::Values(ReachabilityCase{Reachability::NotReachable, false, false},
                      ReachabilityCase{Reachability::NotReachable, true, true},
                      ReachabilityCase{Reachability::ReachableViaWiFi, false, true},
                      ReachabilityCase{Reachability::ReachableViaWWAN, false, true}));

TEST_F(NetworkOperationTest, DefaultAddToQueueIsNotForced)
{
    Reachability::setNetworkStatus(Reachability::NotReachable);
    // This class has no override, so the base class's own rule is tested. If the default were
    // forced, the add would succeed.
    auto plain = FetchOperation::make<FetchOperation>(u"p"_s, url(u"/quick"_s));
    EXPECT_FALSE(plain->addToQueue());
    EXPECT_EQ(NetworkOperation::queue().operationCount(), 0);
}

TEST_F(NetworkOperationTest, RunsOneAtATimeInTheOrderAdded)
{
    Journal journal;
    // Held until all five are queued, so that the order comes from the adds and not from how fast
    // the first ones finish. Two retrievers and one sender stay within the count rule.
    NetworkOperation::queue().setSuspended(true);
    std::vector<std::shared_ptr<FetchOperation>> operations{
        FetchOperation::make<FakeRetriever>(u"a"_s, url(u"/slow"_s), &journal),
        FetchOperation::make<FakeSender>(u"b"_s, url(u"/quick"_s), &journal),
        FetchOperation::make<FetchOperation>(u"c"_s, url(u"/broken"_s), &journal),
        FetchOperation::make<FakeRetriever>(u"d"_s, url(u"/quick"_s), &journal),
        FetchOperation::make<FetchOperation>(u"e"_s, url(u"/slow"_s), &journal)};
    for (const auto &operation : operations) {
        // Captures a raw pointer: a shared_ptr kept in the operation's own callback would make it
        // own itself and never be freed. The vector keeps the operations alive past the drain.
        operation->setCompletionCallback([&journal, operation = operation.get()] {
            journal.add(u"done "_s + QString::number(int(operation->outcome.load())));
        });
        ASSERT_TRUE(operation->addToQueue());
    }
    NetworkOperation::queue().setSuspended(false);
    drain();

    const QString finished = QString::number(int(Outcome::Finished));
    const QString failed = QString::number(int(Outcome::Failed));
    // Each "done" stands before the next "start", so an operation's completion callback has run
    // before the next body begins. The failure of c does not hold up d and e.
    EXPECT_EQ(journal.entries(),
              (QStringList{u"start a"_s, u"end a"_s, u"done "_s + finished, u"start b"_s,
                           u"end b"_s, u"done "_s + finished, u"start c"_s, u"end c"_s,
                           u"done "_s + failed, u"start d"_s, u"end d"_s, u"done "_s + finished,
                           u"start e"_s, u"end e"_s, u"done "_s + finished}));
    const QList<FakeService::Request> requests = m_service.requests();
    QStringList paths;
    for (const FakeService::Request &request : requests)
        paths.append(request.path);
    EXPECT_EQ(paths, (QStringList{u"/slow"_s, u"/quick"_s, u"/broken"_s, u"/quick"_s, u"/slow"_s}));
}

struct AnswerCase
{
    // Also becomes the last part of the test's name, so it has to be unique and made of letters,
    // digits or underscores.
    const char *name;
    // A path of the service, or a full URL when it has a scheme.
    const char *target;
    Outcome outcome;
    int statusCode;
};

void PrintTo(const AnswerCase &c, std::ostream *os)
{
    *os << c.name;
}

class NetworkOperationAnswerTest : public NetworkOperationTest,
                                   public ::testing::WithParamInterface<AnswerCase>
{
};

TEST_P(NetworkOperationAnswerTest, EndsPromptlyWhenTheRequestIsAnswered)
{
    const AnswerCase c = GetParam();
    const QString target = QString::fromLatin1(c.target);
    // A leading slash marks a path of the fake service, whose address is known only at run time.
    const QString address = target.startsWith(u'/') ? url(target) : target;
    auto operation = FetchOperation::make<FetchOperation>(u"x"_s, address);

    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(operation->addToQueue());
    drain();

    // Far less than one 10 s slice of the pump.
    EXPECT_LT(timer.elapsed(), 4000);
    // Not negative, so the wait was left and the body went on. For /slow it lasts about the 300 ms
    // of the delayed reply, far below the limit.
    EXPECT_GE(operation->waitedMs.load(), 0);
    EXPECT_LT(operation->waitedMs.load(), 2000);
    EXPECT_EQ(operation->outcome.load(), c.outcome);
    EXPECT_EQ(operation->statusCode.load(), c.statusCode);
    EXPECT_TRUE(operation->bodyEnded.load());
    EXPECT_TRUE(operation->isFinished());
}

INSTANTIATE_TEST_SUITE_P(
    Answers, NetworkOperationAnswerTest,
    ::testing::Values(AnswerCase{"Reply", "/slow", Outcome::Finished, 200},
                      AnswerCase{"ErrorStatus", "/broken", Outcome::Failed, 500},
                      // Nothing listens on port 9 of the loopback.
                      AnswerCase{"Refused", "http://127.0.0.1:9/x", Outcome::Failed, 0},
                      // Fails inside the send, before the pump starts.
                      AnswerCase{"UnsupportedUrl", "ftp://127.0.0.1/x", Outcome::Failed, 0}),
    [](const auto &info) { return std::string(info.param.name); });

// One way to cancel. The function is given the running operation but may ignore it and act on the
// whole queue.
struct CancelCase
{
    const char *name;
    std::function<void(NetworkOperation &)> cancel;
};

void PrintTo(const CancelCase &c, std::ostream *os)
{
    *os << c.name;
}

class NetworkOperationCancelTest : public NetworkOperationTest,
                                   public ::testing::WithParamInterface<CancelCase>
{
};

TEST_P(NetworkOperationCancelTest, CancellingEndsThePumpAndAbortsTheRequest)
{
    auto operation = FetchOperation::make<FakeRetriever>(u"x"_s, url(u"/never"_s));
    // Stands behind the blocked one. Depending on the way of cancelling it runs or is cancelled
    // too; in either case the drain at the end must get past it.
    auto next = FetchOperation::make<FakeRetriever>(u"y"_s, url(u"/quick"_s));
    ASSERT_TRUE(operation->addToQueue());
    ASSERT_TRUE(next->addToQueue());
    // Cancelling before this point could hit an operation that has not sent anything, and there
    // would be no request to abort.
    ASSERT_TRUE(waitForRequests(u"/never"_s));

    QElapsedTimer timer;
    timer.start();
    GetParam().cancel(*operation);
    ASSERT_TRUE(waitUntil([&] { return operation->isFinished(); }, 5000));
    EXPECT_LT(timer.elapsed(), 2000);

    // The request was aborted, and its cancellation reached the operation inside its body.
    EXPECT_EQ(operation->outcome.load(), Outcome::Cancelled);
    // Although cancel is called from another thread, the callback is delivered on the one that
    // runs the body.
    EXPECT_EQ(operation->callbackThread.load(), operation->bodyThread.load());
    EXPECT_TRUE(operation->bodyEnded.load());
    drain();
}

INSTANTIATE_TEST_SUITE_P(
    Ways, NetworkOperationCancelTest,
    ::testing::Values(CancelCase{"Operation",
                                 [](NetworkOperation &op) {
                                     op.cancel();
                                 }},
                      CancelCase{"Queue",
                                 [](NetworkOperation &) {
                                     NetworkOperation::queue().cancelAllOperations();
                                 }},
                      CancelCase{"FromAnotherThread",
                                 [](NetworkOperation &op) {
                                     // Joined at once, so the cancel has been made before the
                                     // waiting starts and the reference does not outlive the call.
                                     std::thread([&op] { op.cancel(); }).join();
                                 }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(NetworkOperationTest, CancelledWaitingOperationNeverRunsItsBody)
{
    auto running = FetchOperation::make<FakeRetriever>(u"r"_s, url(u"/never"_s));
    auto waiting = FetchOperation::make<FakeSender>(u"s"_s, url(u"/quick"_s));
    ASSERT_TRUE(running->addToQueue());
    ASSERT_TRUE(waiting->addToQueue());
    // Makes sure the first operation is inside its wait, so the cancel meets one that is running
    // and one that has not begun.
    ASSERT_TRUE(waitForRequests(u"/never"_s));

    NetworkOperation::queue().cancelAllOperations();
    drain();

    EXPECT_EQ(running->outcome.load(), Outcome::Cancelled);
    EXPECT_FALSE(waiting->started.load());
    // A cancelled operation still counts as finished without having run; otherwise the drain would
    // hang on it.
    EXPECT_TRUE(waiting->isFinished());
    EXPECT_EQ(m_service.requestsForPath(u"/quick"_s).size(), 0);
}

TEST_F(NetworkOperationTest, BodyAndCallbacksRunOnTheQueueThreadUnderTheOperationLock)
{
    auto operation = FetchOperation::make<FetchOperation>(u"x"_s, url(u"/never"_s));
    ASSERT_TRUE(operation->addToQueue());
    ASSERT_TRUE(waitForRequests(u"/never"_s));

    // The body holds the lock on the operation while it waits for its request.
    EXPECT_FALSE(operation->operationLock().try_lock());
    // Works while the body holds the operation's lock, so cancelling does not wait for that lock.
    operation->cancel();
    drain();

    QThread *queueThread = NetworkOperation::queue().thread();
    EXPECT_EQ(operation->bodyThread.load(), queueThread);
    EXPECT_EQ(operation->callbackThread.load(), queueThread);
    EXPECT_NE(queueThread, QThread::currentThread());
    // The callback took the lock again on the thread that already held it. With a lock that is not
    // recursive it would have blocked there.
    EXPECT_TRUE(operation->callbackRelocked.load());
    // Released once the body ended.
    ASSERT_TRUE(operation->operationLock().try_lock());
    // A successful try_lock has to be paired with an unlock, or the lock would stay with the test
    // thread.
    operation->operationLock().unlock();

    auto answered = FetchOperation::make<FetchOperation>(u"y"_s, url(u"/quick"_s));
    ASSERT_TRUE(answered->addToQueue());
    drain();
    EXPECT_EQ(answered->outcome.load(), Outcome::Finished);
    EXPECT_EQ(answered->callbackThread.load(), queueThread);
}

TEST_F(NetworkOperationTest, DrainingWaitsForEveryOperationWhileTheyPostToTheMainThread)
{
    // The posted functions refer to this variable, so they have to run before the test returns;
    // the last check waits for them.
    std::atomic<int> posted{0};
    std::vector<std::shared_ptr<FetchOperation>> operations{
        FetchOperation::make<FakeRetriever>(u"a"_s, url(u"/slow"_s)),
        FetchOperation::make<FakeSender>(u"b"_s, url(u"/slow"_s)),
        FetchOperation::make<FetchOperation>(u"c"_s, url(u"/quick"_s))};
    for (const auto &operation : operations) {
        // What an operation hands to the screens is posted, never waited for.
        operation->setCompletionCallback([&posted] { MainThread::post([&posted] { ++posted; }); });
        ASSERT_TRUE(operation->addToQueue());
    }

    // The main thread is blocked here. An operation that waited for it would never finish, and
    // neither would the drain.
    drain();

    EXPECT_EQ(NetworkOperation::queue().operationCount(), 0);
    for (const auto &operation : operations) {
        EXPECT_TRUE(operation->isFinished());
        EXPECT_EQ(operation->outcome.load(), Outcome::Finished);
    }
    // The posts wait for the main thread's loop, which the drain did not need.
    EXPECT_EQ(posted.load(), 0);
    // waitUntil runs the main loop, and with that the three posts are carried out.
    EXPECT_TRUE(waitUntil([&] { return posted.load() == 3; }));
}

TEST_F(NetworkOperationTest, OperationWithoutSharedOwnerIsRefused)
{
    // An object on the stack has no shared_ptr that the queue could hold, so it cannot be kept
    // alive until its turn.
    FetchOperation operation(u"x"_s, url(u"/quick"_s));
    EXPECT_FALSE(operation.addToQueue());
    EXPECT_EQ(NetworkOperation::queue().operationCount(), 0);
}

// Gives up before sending, as a body does when its request cannot be made.
class NoRequestOperation : public NetworkOperation
{
public:
    void main() override
    {
        // Without a request no callback will ever clear the flag, so performRequest has to see the
        // null pointer and return without pumping.
        performRequest([] { return std::unique_ptr<URLRequest>(); });
        ended = true;
    }
    std::atomic<bool> ended{false};
};

TEST_F(NetworkOperationTest, BodyWithoutARequestDoesNotWait)
{
    auto operation = std::make_shared<NoRequestOperation>();
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(operation->addToQueue());
    ASSERT_TRUE(waitUntil([&] { return operation->isFinished(); }, 5000));
    EXPECT_LT(timer.elapsed(), 2000);
    EXPECT_TRUE(operation->ended.load());
    // performRequest has cleared the flag itself, as no delegate was there to do it.
    EXPECT_FALSE(operation->shouldKeepRunning());
}

TEST_F(NetworkOperationTest, PumpEndsAtOnceWhenNothingIsAwaited)
{
    // A body whose precondition check already cleared the flag, or that was cancelled before
    // it started waiting, does not turn the loop at all.
    auto operation = FetchOperation::make<FetchOperation>(u"x"_s, url(u"/quick"_s));
    QElapsedTimer timer;
    timer.start();
    operation->setShouldKeepRunning(false);
    // Called directly on the test thread, without the queue; it returns because the flag is
    // already down.
    operation->runWhileShouldKeepRunning();
    // Raised again, so that the second return can be due to the cancel alone.
    operation->setShouldKeepRunning(true);
    operation->cancel();
    operation->runWhileShouldKeepRunning();
    EXPECT_LT(timer.elapsed(), 1000);
}

} // namespace
