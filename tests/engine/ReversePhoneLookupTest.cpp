/*
 * Runs reverse phone lookups against a recipients table and an address book, then checks which
 * rows are linked, which ids are announced and how a failed or cancelled run ends. A test stores
 * recipients and people, queues a lookup and compares two results: the ids gathered from the
 * info-changed notification, and the link columns read back by SQL. Where a notification is
 * expected, lookUp() waits for it; where none should come, drain() first lets the queue finish, so
 * that an empty list of posts proves something. Several tests swap the shared scheduler or the
 * connection opener to bring about busy or broken databases.
 */
#include "EngineFixture.h"
#include "platform/foundation/ManualScheduler.h"
#include "platform/foundation/OperationQueue.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <condition_variable>

class ReversePhoneLookupTest : public EngineFixture
{
protected:
    // The observer is registered under this and its lambda writes to posts, so TearDown() has to
    // remove it by the same key while the fixture still exists.
    void SetUp() override
    {
        EngineFixture::SetUp();
        NotificationCenter::defaultCenter().addObserver(
            this, Recipient::kInfoChangedNotification, [this](const Notification &notification) {
                QList<int> ids;
                for (const auto &recipient : notification.userInfo.value(Recipient::kRecipientsKey)
                                                 .value<Recipient::List>())
                    ids.append(recipient->recipientId());
                // Sorting takes the order inside the notification out of the comparison. Tests
                // list the ids in the order the rows were inserted, which is ascending.
                std::sort(ids.begin(), ids.end());
                posts.append(ids);
            });
    }

    void TearDown() override
    {
        NotificationCenter::defaultCenter().removeObserver(this);
        EngineFixture::TearDown();
    }

    // Returns the new person's record id, the value that a linked row holds in ab_record_id and
    // that dateOf() takes.
    static int addPerson(const QString &name, const QStringList &phones)
    {
        AddressBookPerson person;
        person.firstName = name;
        for (const QString &phone : phones)
            person.phones.append({u"mobile"_s, phone});
        return AddressBook::sharedInstance().addPerson(person);
    }

    // Queues a lookup and waits for its notification; answers the changed recipient ids.
    QList<int> lookUp()
    {
        // The count is taken before queueing, so a notification that arrives at once still counts
        // as new. If the wait times out, the expectation fails and value(before) yields an empty
        // list instead of reading past the end.
        const qsizetype before = posts.size();
        ReversePhoneLookup::reversePhoneLookup()->addToQueue();
        EXPECT_TRUE(waitUntil([&] { return posts.size() > before; }));
        return posts.value(before);
    }

    // Waits until the queue is idle and queued main-thread work has run.
    static void drain()
    {
        // The queue is waited for before events are processed: an operation still running could
        // hand more work to the main thread after the events had been handled.
        ReversePhoneLookup::operationQueue().waitUntilAllOperationsAreFinished();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    // Each row is id, linked person and that person's date, all as text, with a null string where
    // the column is NULL. The fixed order lets tests index the rows in the order they were
    // inserted.
    static QList<QStringList> links()
    {
        return rows(u"SELECT recipient_id, ab_record_id, ab_record_modification_date FROM "
                    u"recipients ORDER BY recipient_id"_s);
    }

    // Formats the date as text so that it can be compared with the stored column. The person must
    // still be in the book, because the result of the search is dereferenced at once.
    static QString dateOf(int recordId)
    {
        return KolvoAdditions::kolvoTimestampString(
            AddressBook::sharedInstance().personWithRecordId(recordId)->modificationDate);
    }

    // One entry for each notification, in order of arrival. A notification without recipients adds
    // an empty list, which is not the same as no notification.
    QList<QList<int>> posts;
};

TEST_F(ReversePhoneLookupTest, LinksStoredNumbersToThePeopleWhoHoldThem)
{
    const int withPlus = int(insertRecipient(u"+15552223333"_s, 0));
    const int withoutPlus = int(insertRecipient(u"15552224444"_s, 0));
    // Has the same digits as the first number but is stored with 3 instead of 0, and must stay
    // unlinked: equal digits alone do not make a match.
    const int buddy = int(insertRecipient(u"15552223333"_s, 3));
    const int stranger = int(insertRecipient(u"+15559999999"_s, 0));
    // The punctuated ten-digit number has to match the stored +15552223333, although it lacks the
    // leading 1. The blank second number must match nothing and cause no error.
    const int ann = addPerson(u"Ann"_s, {u"(555) 222-3333"_s, u"  "_s});
    const int bo = addPerson(u"Bo"_s, {u"1 555 222 4444"_s});
    addPerson(u"Nobody"_s, {});

    EXPECT_EQ(lookUp(), (QList<int>{withPlus, withoutPlus}));
    EXPECT_EQ(links(), (QList<QStringList>{
                           {QString::number(withPlus), QString::number(ann), dateOf(ann)},
                           {QString::number(withoutPlus), QString::number(bo), dateOf(bo)},
                           {QString::number(buddy), QString(), QString()},
                           {QString::number(stranger), QString(), QString()},
                       }));
    // Matching never stores recipients of its own.
    EXPECT_EQ(countRows(u"recipients"_s), 4);
    EXPECT_TRUE(engineHooks->errors().empty());
}

TEST_F(ReversePhoneLookupTest, AnUnchangedBookPostsAnEmptyList)
{
    insertRecipient(u"+15552223333"_s, 0);
    addPerson(u"Ann"_s, {u"5552223333"_s});
    EXPECT_EQ(lookUp().size(), 1);
    // Zero changed rows still produce a post. Had none come, the wait inside lookUp() would have
    // failed, so the empty result here is not a timeout in disguise.
    EXPECT_EQ(lookUp(), QList<int>());
}

TEST_F(ReversePhoneLookupTest, AnEditedPersonIsLinkedAgain)
{
    const int row = int(insertRecipient(u"+15552223333"_s, 0));
    const int ann = addPerson(u"Ann"_s, {u"5552223333"_s});
    lookUp();
    const QString before = dateOf(ann);
    AddressBookPerson edited = *AddressBook::sharedInstance().personWithRecordId(ann);
    edited.lastName = u"Lee"_s;
    ASSERT_TRUE(AddressBook::sharedInstance().editPerson(edited));
    // Only the last name was edited, so the number matches as before and the date is all that
    // differs in the link. If both dates formatted alike, the checks below could not tell a new
    // link from the old one.
    ASSERT_NE(dateOf(ann), before);

    EXPECT_EQ(lookUp(), QList<int>{row});
    EXPECT_EQ(links().value(0).value(2), dateOf(ann));
}

TEST_F(ReversePhoneLookupTest, RowsAreUnlinkedWhenThePersonOrTheNumberGoes)
{
    const int annRow = int(insertRecipient(u"+15552223333"_s, 0));
    const int boRow = int(insertRecipient(u"+15552224444"_s, 0));
    const int keptRow = int(insertRecipient(u"+15552225555"_s, 0));
    const int ann = addPerson(u"Ann"_s, {u"5552223333"_s});
    const int bo = addPerson(u"Bo"_s, {u"5552224444"_s, u"5552225555"_s});
    EXPECT_EQ(lookUp(), (QList<int>{annRow, boRow, keptRow}));

    ASSERT_TRUE(AddressBook::sharedInstance().removePerson(ann));
    AddressBookPerson edited = *AddressBook::sharedInstance().personWithRecordId(bo);
    // Drops 5552224444 and leaves 5552225555, so Bo's first row must lose its link while the
    // second keeps its person and takes the new date.
    edited.phones.removeFirst();
    ASSERT_TRUE(AddressBook::sharedInstance().editPerson(edited));

    // Bo's remaining number is relinked (new date); each changed row is listed once.
    EXPECT_EQ(lookUp(), (QList<int>{annRow, boRow, keptRow}));
    const auto now = links();
    EXPECT_EQ(now.value(0), (QStringList{QString::number(annRow), QString(), QString()}));
    EXPECT_EQ(now.value(1), (QStringList{QString::number(boRow), QString(), QString()}));
    EXPECT_EQ(now.value(2),
              (QStringList{QString::number(keptRow), QString::number(bo), dateOf(bo)}));

    // With nobody left in the book every link goes.
    ASSERT_TRUE(AddressBook::sharedInstance().removePerson(bo));
    // Only the kept row was still linked before this pass. The other two were cleared by the
    // previous one and must not be announced again.
    EXPECT_EQ(lookUp(), QList<int>{keptRow});
    EXPECT_EQ(
        rows(u"SELECT count(*) FROM recipients WHERE ab_record_id IS NOT NULL"_s).value(0).value(0),
        u"0"_s);
}

TEST_F(ReversePhoneLookupTest, ADeniedAddressBookEndsWithoutANotification)
{
    const int row = int(insertRecipient(u"+15552223333"_s, 0));
    // Plants a link to a person who is not in the book. A lookup that took an unreadable book for
    // an empty one would clear it, so the 7 has to survive.
    exec(u"UPDATE recipients SET ab_record_id=7"_s);
    QFile file(AddressBook::sharedInstance().filePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not json");
    file.close();
    // The shared instance is dropped so that the next access reads the damaged file instead of
    // people already loaded.
    AddressBook::resetSharedInstanceForTesting();
    ASSERT_FALSE(AddressBook::sharedInstance().isAccessible());

    ReversePhoneLookup::reversePhoneLookup()->addToQueue();
    drain();
    EXPECT_TRUE(posts.isEmpty());
    EXPECT_EQ(links().value(0), (QStringList{QString::number(row), u"7"_s, QString()}));
}

TEST_F(ReversePhoneLookupTest, CancellingStopsAtTheNextPersonKeepingWhatWasWritten)
{
    const int annRow = int(insertRecipient(u"+15552223333"_s, 0));
    const int boRow = int(insertRecipient(u"+15552224444"_s, 0));
    addPerson(u"Ann"_s, {u"5552223333"_s});
    addPerson(u"Bo"_s, {u"5552224444"_s});

    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool released = false;
    // The service's number function serves as a gate: the lookup's first call reports that it has
    // entered, then blocks until released. Later calls pass straight through, so the test knows
    // that the run is in the middle of its first person.
    addService(0, u"ZURUZ"_s, {}, [&](const QString &number) {
        std::unique_lock lock(mutex);
        if (!entered) {
            entered = true;
            changed.notify_all();
            changed.wait(lock, [&] { return released; });
        }
        return normalizeTexting(number);
    });

    ReversePhoneLookup::reversePhoneLookup()->addToQueue();
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(5), [&] { return entered; }));
    }
    // Cancelling comes before the release, so the request is already in place when the first
    // person is finished. Ann's row is therefore linked and Bo's is not.
    ReversePhoneLookup::cancelAll();
    {
        std::lock_guard lock(mutex);
        released = true;
    }
    changed.notify_all();
    drain();

    EXPECT_TRUE(posts.isEmpty());
    const auto now = links();
    EXPECT_FALSE(now.value(0).value(1).isNull()) << "row " << annRow;
    EXPECT_TRUE(now.value(1).value(1).isNull()) << "row " << boRow;
    EXPECT_EQ(Scheduler::shared().pendingCount(), 0);
}

TEST_F(ReversePhoneLookupTest, ANewRequestReplacesAWaitingOne)
{
    insertRecipient(u"+15552223333"_s, 0);
    addPerson(u"Ann"_s, {u"5552223333"_s});
    OperationQueue &queue = ReversePhoneLookup::operationQueue();
    // Suspending the queue keeps the first request waiting. Otherwise it could start before the
    // second was added, and there would be no waiting request to replace.
    queue.setSuspended(true);
    auto first = ReversePhoneLookup::reversePhoneLookup();
    auto second = ReversePhoneLookup::reversePhoneLookup();
    first->addToQueue();
    second->addToQueue();
    EXPECT_TRUE(first->isCancelled());
    EXPECT_FALSE(second->isCancelled());
    EXPECT_EQ(second->queuePriority(), Operation::QueuePriority::Low);
    queue.setSuspended(false);
    drain();
    EXPECT_EQ(posts.size(), 1);
}

TEST_F(ReversePhoneLookupTest, ABusyDatabaseIsRetriedTwoSecondsLater)
{
    // Time moves only through advance(), so the retry delay can be checked exactly and without
    // sleeping.
    auto scheduler = std::make_shared<ManualScheduler>();
    Scheduler::setShared(scheduler);
    ReversePhoneLookup::setConnectionOpenerForTesting([] {
        SqliteConnection connection = SqliteConnection::open();
        // With a timeout of 0, SQLite reports busy at once instead of waiting for the lock to
        // clear.
        sqlite3_busy_timeout(connection.handle(), 0);
        return connection;
    });
    const int row = int(insertRecipient(u"+15552223333"_s, 0));
    addPerson(u"Ann"_s, {u"5552223333"_s});

    SqliteConnection holder = SqliteConnection::open();
    // The exclusive transaction on a separate connection blocks the lookup's writes until COMMIT.
    // The recipient is stored before it begins, since that write would be blocked as well.
    ASSERT_EQ(holder.exec(u"BEGIN EXCLUSIVE"_s), SQLITE_OK);
    ReversePhoneLookup::reversePhoneLookup()->addToQueue();
    drain();
    EXPECT_TRUE(posts.isEmpty());
    EXPECT_EQ(scheduler->pendingCount(), 1);
    // Busy is never shown to the user.
    EXPECT_TRUE(engineHooks->errors().empty());
    ASSERT_EQ(holder.exec(u"COMMIT"_s), SQLITE_OK);

    // At 1.9 seconds nothing may be queued yet. The next 0.1 completes the two seconds and starts
    // the retry, which succeeds because the lock is already gone.
    scheduler->advance(1.9);
    EXPECT_EQ(ReversePhoneLookup::operationQueue().operationCount(), 0);
    scheduler->advance(0.1);
    ASSERT_TRUE(waitUntil([&] { return !posts.isEmpty(); }));
    EXPECT_EQ(posts.front(), QList<int>{row});
}

TEST_F(ReversePhoneLookupTest, OtherDatabaseFailuresAreReportedWithoutRetry)
{
    // Under a manual scheduler a wrongly planned retry would stay pending and show up in the count
    // at the end, instead of firing during the test.
    Scheduler::setShared(std::make_shared<ManualScheduler>());
    addPerson(u"Ann"_s, {u"5552223333"_s});
    SqliteConnection connection = SqliteConnection::open();
    ASSERT_EQ(connection.exec(u"DROP TABLE recipients"_s), SQLITE_OK);
    ReversePhoneLookup::reversePhoneLookup()->addToQueue();
    drain();
    EXPECT_TRUE(posts.isEmpty());
    ASSERT_EQ(engineHooks->errors().size(), 1u);
    EXPECT_EQ(engineHooks->errors().front().first, SQLITE_ERROR);
    EXPECT_EQ(Scheduler::shared().pendingCount(), 0);
}

// A connection that did not open is a failure the user hears of, even when opening reported no
// error code of its own (a borrowed handle that is null).
TEST_F(ReversePhoneLookupTest, AConnectionThatDidNotOpenIsReported)
{
    Scheduler::setShared(std::make_shared<ManualScheduler>());
    addPerson(u"Ann"_s, {u"5552223333"_s});
    ReversePhoneLookup::setConnectionOpenerForTesting(
        [] { return SqliteConnection::borrow(nullptr); });
    ReversePhoneLookup::reversePhoneLookup()->addToQueue();
    drain();
    EXPECT_TRUE(posts.isEmpty());
    ASSERT_EQ(engineHooks->errors().size(), 1u);
    EXPECT_EQ(engineHooks->errors().front().first, SQLITE_MISUSE);
    EXPECT_EQ(Scheduler::shared().pendingCount(), 0);
}
