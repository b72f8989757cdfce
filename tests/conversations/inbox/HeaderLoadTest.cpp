/*
 * Rows reach the model by two ways, a build from the store or a restore from the archive file, and
 * these tests check both along with what changes the rows later: searches, receives and
 * notifications. A build can run on the calling thread with loadFromDb or on a worker with
 * reloadInBackground, and it ends with "finish" to the delegates even when it fails. Searches and
 * background builds deliver through the main thread's event loop, so the tests wait before looking
 * at their results. A background build reads the store, so a test must store its changes before it
 * expects to see them.
 */
#include "InboxFixture.h"

#include "Classes/conversations/inbox/HeaderStore.h"
#include "Classes/conversations/thread/BubbleDataSource.h"
#include "Classes/engine/KolvoMessage.h"
#include "Classes/engine/Retriever.h"
#include "Classes/engine/Sender.h"
#include "Classes/shell/settings/Settings.h"
#include "Classes/shell/store/SqliteConnection.h"
#include "platform/foundation/NotificationCenter.h"

#include <QFile>

#include <thread>

// Building the rows from the store, the archive between launches, the search and the engine's
// notifications.
class HeaderLoadTest : public InboxFixture
{
protected:
    // Posts from the test's own thread, which is the main one. The handlers have run when this
    // returns, so a test can check their immediate effects on its next line.
    void postOnMain(const QString &name, const QVariantMap &userInfo)
    {
        NotificationCenter::defaultCenter().post(name, nullptr, userInfo);
    }
};

TEST_F(HeaderLoadTest, LoadMakesOneRowPerThreadFromItsNewestMessage)
{
    const int ann = person(u"+15550001111"_s, u"Ann"_s);
    const int bob = person(u"+15550002222"_s, u"Bob"_s);
    const int cat = person(u"+15550003333"_s, u"Cat"_s);
    // The members are given out of alphabetical order on purpose: the title is sorted, while the
    // parties keep this order.
    const int group = thread({cat, ann, bob}, 2);
    const int single = thread({bob});
    const int empty = thread({ann});        // every message deleted: no row
    const int nobody = thread({});          // no recipients: no row
    const int missing = thread({ann, 999}); // one recipient without a recipients row
    message(group, 0, u"old"_s, 10);
    const int newest = message(group, 50, u"newest"_s, 11, 2);
    message(single, 40, u"single"_s);
    message(nobody, 60, u"lonely"_s);
    message(missing, 30, u"partial"_s);
    Q_UNUSED(empty)

    model().loadFromDb();

    // The order follows the newest messages at seconds 50, 40 and 30. The thread without
    // recipients has one at second 60 and would come first if it had a row.
    EXPECT_EQ(threadIds(), (QList<int>{group, single, missing}));
    const HeaderItemPtr row = model().itemForThreadId(group);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->title(), u"Ann, Bob, Cat"_s);
    EXPECT_EQ(row->parties().size(), 3);
    // In the order of the result rows: the thread's membership order.
    EXPECT_EQ(row->parties().at(0).recipientId, cat);
    EXPECT_EQ(row->text(), u"newest"_s);
    // The two counts have different sources: this one is the number of stored messages, the unread
    // count is the 2 stored with the thread.
    EXPECT_EQ(row->messageCount(), 2);
    EXPECT_EQ(row->unreadMessageCount(), 2);
    EXPECT_EQ(row->messageStatus(), 2);
    EXPECT_EQ(row->clientMessageId(), newest);
    EXPECT_EQ(row->URL(), u"tt://thread/%1"_s.arg(group));
    EXPECT_TRUE(row->image().isNull());
    // Member 999 has no recipients row and drops out of the title; the thread still gets its row
    // from the member that can be read.
    EXPECT_EQ(model().itemForThreadId(missing)->title(), u"Ann"_s);
    EXPECT_TRUE(model().isLoaded());
    EXPECT_EQ(recorder.calls, QStringList{u"finish"_s});
    EXPECT_EQ(matchingRequests, 1);
    // The same rows again: no new matching.
    model().loadFromDb();
    // Matching is asked for when a build changes the rows. Asking after each build could go round
    // without end, since matching announces changes that lead back to the model.
    EXPECT_EQ(matchingRequests, 1);
}

TEST_F(HeaderLoadTest, EqualNewestTimesNeverSplitAThreadOrRepeatAName)
{
    const int ann = person(u"+15550001111"_s, u"Ann"_s);
    const int bob = person(u"+15550002222"_s, u"Bob"_s);
    // Two recipients and two messages of equal time could give four result rows when joined, which
    // would repeat names or split the thread if each row were taken as new.
    const int first = thread({ann, bob});
    const int second = thread({bob});
    // Both threads' newest messages share one time, and the first has two such messages.
    message(first, 10, u"one"_s);
    message(second, 10, u"two"_s);
    const int last = message(first, 10, u"three"_s);

    model().loadFromDb();

    // On equal times the thread made later comes first, although the other one holds the message
    // stored last.
    EXPECT_EQ(threadIds(), (QList<int>{second, first}));
    const HeaderItemPtr row = model().itemForThreadId(first);
    EXPECT_EQ(row->title(), u"Ann, Bob"_s);
    EXPECT_EQ(row->parties().size(), 2);
    // Within one thread the tie goes to the message stored last, "three".
    EXPECT_EQ(row->clientMessageId(), last);
}

TEST_F(HeaderLoadTest, UnreadableTimesSortLastAndNamelessRecipientsShowTheirNumber)
{
    const int nameless = person(u"5550009999"_s);
    const int readable = thread({person(u"+15550001111"_s, u"Ann"_s)});
    const int unreadable = thread({nameless});
    // The fixture's helper takes the time as a number of seconds, so a text that is no time has to
    // be inserted directly.
    exec(u"INSERT INTO messages (thread_id, time_stamp, text, is_inbound) VALUES (?,?,?,1)"_s,
         {unreadable, u"not a time"_s, u"odd"_s});
    message(readable, 0, u"fine"_s);

    model().loadFromDb();

    EXPECT_EQ(threadIds(), (QList<int>{readable, unreadable}));
    EXPECT_EQ(model().itemForThreadId(unreadable)->title(),
              KolvoAdditions::stringAsPhoneNumber(u"5550009999"_s));
}

TEST_F(HeaderLoadTest, AFailedBuildReportsAndKeepsTheLastGoodRows)
{
    const int id = thread({person(u"+15550001111"_s, u"Ann"_s)});
    message(id, 0, u"a"_s);
    // Before any good build there is nothing to keep.
    exec(u"ALTER TABLE thread_recipients RENAME TO thread_recipients_aside"_s);
    model().loadFromDb();
    EXPECT_TRUE(model().allItems().isEmpty());
    EXPECT_FALSE(model().isLoaded());
    // The failure is reported once, and a model that has never been built stays unloaded instead
    // of passing for an empty inbox.
    EXPECT_EQ(engineHooks->errors().size(), 1u);

    exec(u"ALTER TABLE thread_recipients_aside RENAME TO thread_recipients"_s);
    model().loadFromDb();
    ASSERT_EQ(model().allItems().size(), 1);
    // The row object itself is kept for comparison. Shared pointers compare by address, so the
    // checks below demand the same rows, not equal ones built again.
    const HeaderItemPtr good = model().itemForThreadId(id);
    exec(u"ALTER TABLE thread_recipients RENAME TO thread_recipients_aside"_s);

    // Each way of building: the launch's on this thread, the notifications' on a worker.
    const QList<QPair<const char *, std::function<void()>>> builds = {
        {"on this thread",
         [] {
             model().loadFromDb();
         }},
        {"in the background",
         [] {
             // The callback runs after a failed build too; without it this wait would time out.
             bool done = false;
             model().reloadInBackground([&] { done = true; });
             ASSERT_TRUE(waitUntil([&] { return done; }));
         }},
    };
    // Counted from here because the failed first build has already reported an error.
    size_t errors = engineHooks->errors().size();
    for (const auto &[name, build] : builds) {
        SCOPED_TRACE(name);
        // Taken before each build, so that the check is for exactly one more "finish" whatever
        // came earlier.
        const int finishes = int(recorder.calls.count(u"finish"_s));
        build();
        EXPECT_EQ(model().allItems(), QList<HeaderItemPtr>{good});
        EXPECT_EQ(model().shownItems(), QList<HeaderItemPtr>{good});
        EXPECT_TRUE(model().isLoaded());
        // The counter goes up with each pass: every way of building must add one error, no more
        // and no less.
        EXPECT_EQ(engineHooks->errors().size(), ++errors);
        // The screen still hears that the load ended.
        EXPECT_EQ(recorder.calls.count(u"finish"_s), finishes + 1);
    }
}

TEST_F(HeaderLoadTest, SaveAndRestoreKeepEveryFieldAndDeleteTheArchive)
{
    const int ann = person(u"+15550001111"_s, u"Ann"_s);
    // The picture's address is written to the store before the load, so that the saved row carries
    // it and the archive has it to keep.
    exec(u"UPDATE recipients SET image_url='http://pics/ann.png' WHERE recipient_id=?"_s, {ann});
    const int id = thread({ann}, 1);
    message(id, 0, u"hello <world>"_s, 5, -1);
    model().loadFromDb();
    const HeaderItemPtr saved = model().itemForThreadId(id);
    model().save();
    ASSERT_TRUE(QFile::exists(HeaderDataSource::archivePath()));

    // Stands for the next launch: a new model without rows, whose content can come from the file
    // alone. The recorder and the matching requester belonged to the old object and have to be set
    // again.
    HeaderDataSource::resetSharedInstanceForTesting();
    model().addDelegate(&recorder);
    model().setMatchingRequester([this] { ++matchingRequests; });
    matchingRequests = 0;
    recorder.calls.clear();
    model().restoreWithDeleteAfterRestore(true);

    ASSERT_EQ(model().unfilteredCount(), 1);
    const HeaderItemPtr restored = model().allItems().first();
    EXPECT_EQ(restored->title(), saved->title());
    EXPECT_EQ(restored->text(), u"hello <world>"_s);
    EXPECT_EQ(restored->timestamp(), saved->timestamp());
    EXPECT_EQ(restored->URL(), saved->URL());
    EXPECT_EQ(restored->imageURL(), u"http://pics/ann.png"_s);
    EXPECT_EQ(restored->threadId(), id);
    EXPECT_EQ(restored->messageCount(), 1);
    EXPECT_EQ(restored->unreadMessageCount(), 1);
    EXPECT_EQ(restored->clientMessageId(), saved->clientMessageId());
    EXPECT_EQ(restored->messageStatus(), -1);
    ASSERT_EQ(restored->parties().size(), 1);
    EXPECT_EQ(restored->parties().first().recipientId, ann);
    EXPECT_TRUE(model().isLoaded());
    EXPECT_EQ(recorder.calls, QStringList{u"finish"_s});
    // Restored rows count as new rows, so matching is asked for just as after a build.
    EXPECT_EQ(matchingRequests, 1);
    EXPECT_FALSE(QFile::exists(HeaderDataSource::archivePath()));
}

TEST_F(HeaderLoadTest, UnusableArchivesGiveAnEmptyList)
{
    const int id = thread({person(u"+15550001111"_s, u"Ann"_s)});
    message(id, 0, u"a"_s);
    model().loadFromDb();
    model().save();
    QFile file(HeaderDataSource::archivePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Each restore below deletes the file, so the good bytes are kept in memory and written again
    // by the cases that need them.
    const QByteArray good = file.readAll();
    file.close();

    struct Case
    {
        const char *label;
        std::function<void()> prepare;
    };
    const auto write = [](const QByteArray &bytes) {
        QFile out(HeaderDataSource::archivePath());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
    };
    // The case that moves the creation time comes last: it changes the settings, and after it each
    // good archive would be refused for that reason.
    const Case cases[] = {
        {"missing",
         [] {
             QFile::remove(HeaderDataSource::archivePath());
         }},
        {"truncated",
         [&] {
             // Half of the bytes keeps a valid beginning, so the fault shows up during reading and
             // not at the first byte.
             write(good.left(good.size() / 2));
         }},
        {"not an archive",
         [&] {
             write("garbage, not CBOR");
         }},
        // The database file was made again at this launch: the rows stand for gone threads.
        {"another database",
         [&] {
             // The bytes are intact here. The creation time in the archive is now one less than
             // the one in the settings, and that alone makes it unusable.
             write(good);
             Settings::sharedInstance().setDbCreationUnixTime(
                 Settings::sharedInstance().dbCreationUnixTime() + 1);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        c.prepare();
        model().restoreWithDeleteAfterRestore(true);
        // The model had a loaded row before the first case, so an unusable archive also clears
        // what was there.
        EXPECT_TRUE(model().allItems().isEmpty());
        EXPECT_FALSE(model().isLoaded());
        EXPECT_FALSE(QFile::exists(HeaderDataSource::archivePath()));
    }
}

TEST_F(HeaderLoadTest, SearchTable)
{
    const int ann = person(u"+15550001111"_s, u"Ann Smith"_s);
    const int bob = person(u"+15550002222"_s, u"Bob"_s);
    const int cat = person(u"+15550003333"_s, u"Cat"_s);
    const int annThread = thread({ann});
    const int bobThread = thread({bob});
    const int catThread = thread({cat});
    // The "e-n" is there for the "e_n" case: if "_" stood for any character, this line would match
    // as well.
    message(annThread, 0, u"an OLDER line, e-n"_s);
    message(annThread, 30, u"newest of ann"_s);
    message(bobThread, 20, u"100% sure"_s);
    message(catThread, 10, u"it's a file_name"_s);
    // The "100 percent" is there for the "0%" case: with "%" as a wildcard that search would find
    // each text holding a 0, this one too.
    message(catThread, 11, u"100 percent"_s);
    model().loadFromDb();

    struct Case
    {
        QString text;
        QList<int> expected;
    };
    // The expected lists are in the order of the rows, newest thread first: Ann at second 30, Bob
    // at 20, Cat at 11. "100" therefore gives Bob before Cat.
    const Case cases[] = {
        {u"older"_s, {annThread}},          // only in an older message, any case
        {u"SMITH"_s, {annThread}},          // the title, another case
        {u"0%"_s, {bobThread}},             // "%" matches itself
        {u"e_n"_s, {catThread}},            // "_" matches itself, not any letter
        {u"it's"_s, {catThread}},           // a quote is a plain character
        {u"100"_s, {bobThread, catThread}}, // newest first
        {u"nothing like it"_s, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        recorder.calls.clear();
        model().search(c.text);
        // The answer comes from a worker, so the list is compared after the search has ended.
        ASSERT_TRUE(waitUntil([] { return !model().isSearching(); }));
        EXPECT_EQ(threadIds(), c.expected);
        EXPECT_EQ(recorder.calls, (QStringList{u"start"_s, u"finish"_s}));
        // While a search is on, the text for an empty inbox stays null, even for the case that
        // finds nothing.
        EXPECT_TRUE(model().titleForEmpty().isNull());
    }
    // The connection stays open between searches, so the next keystroke need not open one.
    EXPECT_TRUE(model().hasSearchConnection());

    recorder.calls.clear();
    // White space alone ends the search at once and without a worker: no "start", one "change",
    // and the full list again.
    model().search(u"  \n"_s);
    EXPECT_FALSE(model().isSearching());
    EXPECT_EQ(threadIds(), (QList<int>{annThread, bobThread, catThread}));
    EXPECT_EQ(recorder.calls, QStringList{u"change"_s});
}

// Keystrokes come faster than the store answers: each starts a search, the newest alone is
// shown, and rows that changed meanwhile are shown as they are now.
TEST_F(HeaderLoadTest, TheNewestSearchAloneDeliversOverTheRowsOfNow)
{
    const int ann = thread({person(u"+15550001111"_s, u"Ann"_s)});
    const int bob = thread({person(u"+15550002222"_s, u"Bob"_s)});
    message(ann, 0, u"apple pie"_s);
    message(bob, 10, u"apricot"_s);
    model().loadFromDb();
    recorder.calls.clear();

    // "a" and "ap" would match both threads and "apr" only the second, so the result shows which
    // search was delivered.
    model().search(u"a"_s);
    model().search(u"ap"_s);
    model().search(u"apr"_s);
    EXPECT_TRUE(model().isSearching());
    // The main thread is not held up: nothing is shown before the event loop runs.
    EXPECT_EQ(recorder.calls, (QStringList{u"start"_s, u"start"_s, u"start"_s}));
    ASSERT_TRUE(waitUntil([] { return !model().isSearching(); }));
    EXPECT_EQ(threadIds(), QList<int>{bob});
    // Three starts but one finish: the results of the two older searches are dropped without a
    // word to the delegates.
    EXPECT_EQ(recorder.calls, (QStringList{u"start"_s, u"start"_s, u"start"_s, u"finish"_s}));

    // A search over a row that a rebuild replaces meanwhile shows the new row.
    model().search(u"apple"_s);
    // Stored after the search began, then loaded, so the row object the search started from has
    // been replaced by the time it delivers.
    message(ann, 20, u"apple crumble"_s);
    model().loadFromDb();
    ASSERT_TRUE(waitUntil([] { return !model().isSearching(); }));
    ASSERT_EQ(threadIds(), QList<int>{ann});
    // Equal pointers mean the search handed over the model's present row and not the object it
    // started with.
    EXPECT_EQ(model().shownItems().constFirst(), model().itemForThreadId(ann));
}

// Every keystroke reads every text: straight through the table, not in the thread index's order
// with a row lookup per message.
TEST_F(HeaderLoadTest, SearchReadsTheMessagesStraightThrough)
{
    SqliteConnection connection = SqliteConnection::open();
    // SQLite answers such a statement with the steps it would take, without running the search
    // itself. The text is the very constant the store uses, so the check follows any change to it.
    SqliteStatement plan(connection,
                         u"EXPLAIN QUERY PLAN "_s + QString::fromLatin1(HeaderStore::kSearchSql));
    ASSERT_TRUE(plan.isValid());
    plan.bind(1, HeaderStore::likePattern(u"x"_s));
    QStringList details;
    // The columns of a plan row are id, parent, an unused one and the description, so index 3 is
    // the readable text.
    while (plan.step() == SQLITE_ROW)
        details.append(plan.columnText(3));
    // The list must hold this exact entry. A scan through an index would add "USING INDEX" and its
    // name to the text and would not match.
    EXPECT_TRUE(details.contains(u"SCAN messages"_s)) << details.join(u"; "_s).toStdString();
}

TEST_F(HeaderLoadTest, RebuildKeepsTheSearchAndUnloadKeepsItsText)
{
    const int ann = thread({person(u"+15550001111"_s, u"Ann"_s)});
    const int bob = thread({person(u"+15550002222"_s, u"Bob"_s)});
    message(ann, 0, u"apple"_s);
    message(bob, 10, u"banana"_s);
    model().loadFromDb();
    model().search(u"apple"_s);
    // The rebuild comes while the search may still be running. It must neither end the search nor
    // bring back the thread that does not match.
    model().loadFromDb();
    ASSERT_TRUE(waitUntil([] { return !model().isSearching(); }));
    EXPECT_EQ(threadIds(), QList<int>{ann});

    model().unload();
    EXPECT_TRUE(model().allItems().isEmpty());
    EXPECT_FALSE(model().isLoaded());
    // The text outlives the rows, so the screen can still show what was searched for.
    EXPECT_EQ(model().searchText(), u"apple"_s);
    EXPECT_TRUE(waitUntil([] { return !model().hasSearchConnection(); }));
}

TEST_F(HeaderLoadTest, UnloadDuringAReceiveIntoAnEmptyInboxDoesNothing)
{
    // Begins a receive without any rows loaded, the one state in which an unload has nothing to
    // drop and nothing to announce.
    model().retrieverDidStartLoad();
    EXPECT_TRUE(model().isLoading());
    recorder.calls.clear();
    model().unload();
    EXPECT_TRUE(recorder.calls.isEmpty());
    model().retrieverDidFinishLoad();
    EXPECT_FALSE(model().isLoading());
    // The end of the receive marks the model as loaded although no build has run and the list is
    // empty.
    EXPECT_TRUE(model().isLoaded());
}

TEST_F(HeaderLoadTest, MatchingAskedForDuringAReceiveRunsOnceAfterIt)
{
    model().retrieverDidStartLoad();
    const auto ann = Recipient::recipientWithId(person(u"+15550001111"_s, u"Ann"_s));
    const QVariantMap info{{Recipient::kRecipientsKey, QVariant::fromValue(Recipient::List{ann})}};
    postOnMain(Recipient::kInfoChangedNotification, info);
    // Posted twice, so that the request has a chance to be counted twice.
    postOnMain(Recipient::kInfoChangedNotification, info);
    EXPECT_EQ(matchingRequests, 0);
    // Still empty after the receive: matching that only announces changes would loop.
    model().retrieverDidFinishLoad();
    EXPECT_EQ(matchingRequests, 0);

    // From here on the inbox has something to match, which is the difference from the first half.
    const int id = thread({ann->recipientId()});
    message(id, 0, u"a"_s);
    model().retrieverDidStartLoad();
    postOnMain(Recipient::kInfoChangedNotification, info);
    model().loadFromDb(); // rows arrive during the receive
    // The load may have asked for matching on its own account, so the count starts again just
    // before the receive ends.
    matchingRequests = 0;
    model().retrieverDidFinishLoad();
    // One request, made at the end: the change announced during the receive was remembered, not
    // dropped.
    EXPECT_EQ(matchingRequests, 1);
}

TEST_F(HeaderLoadTest, AddedMessagesMoveOrCreateRowsUnlessTheReceiveAddedThem)
{
    const int ann = person(u"+15550001111"_s, u"Ann"_s);
    const int bob = person(u"+15550002222"_s, u"Bob"_s);
    const int annThread = thread({ann});
    const int bobThread = thread({bob});
    message(annThread, 0, u"a"_s);
    message(bobThread, 10, u"b"_s);
    model().loadFromDb();

    // The message exists twice, as the object the notification carries and as a row in the store.
    // The first moves the inbox row at once, the second is what the rebuild reads.
    auto sent = std::make_shared<KolvoMessage>();
    sent->setThreadId(annThread);
    sent->setText(u"sent now"_s);
    sent->setTimeStamp(QDateTime::fromSecsSinceEpoch(1700000020, Qt::UTC));
    sent->setRecipients({Recipient::recipientWithId(ann)});
    message(annThread, 20, u"sent now"_s);

    recorder.calls.clear();
    postOnMain(Sender::kMessageAddedNotification,
               {{u"message"_s, QVariant::fromValue(sent)}, {u"is_retriever"_s, true}});
    // A message the receive added is left alone here: no row moves and no rebuild starts.
    EXPECT_TRUE(recorder.calls.isEmpty());

    postOnMain(Sender::kMessageAddedNotification,
               {{u"message"_s, QVariant::fromValue(sent)}, {u"is_retriever"_s, false}});
    // The row moves to the top at once; the rebuild follows off the main thread.
    EXPECT_EQ(threadIds(), (QList<int>{annThread, bobThread}));
    EXPECT_EQ(recorder.calls, QStringList{u"refresh"_s});
    ASSERT_TRUE(waitUntil([] { return !model().isReloading(); }));
    // The first "refresh" is the row moving at once; "finish" and the second "refresh" come from
    // the rebuild.
    EXPECT_EQ(recorder.calls, (QStringList{u"refresh"_s, u"finish"_s, u"refresh"_s}));
    EXPECT_EQ(threadIds(), (QList<int>{annThread, bobThread}));
    EXPECT_EQ(model().itemForThreadId(annThread)->text(), u"sent now"_s);

    // A message of a thread without a row gets a row of its own, counted 1 and 0 until the
    // rebuild reads the store. Its title comes from the party as the sender leaves it, read
    // where the message was stored: the main thread opens no connection for the row.
    const int cat = person(u"+15550003333"_s, u"Cat"_s);
    // The stored unread count is 4, which tells the provisional row, showing 0, from the rebuilt
    // one.
    const int catThread = thread({cat}, 4);
    message(catThread, 30, u"hi cat"_s);
    auto party = Recipient::recipientWithId(cat);
    // Fills in the name before the connections are counted, so a connection opened for it is not
    // charged to the model.
    party->compositeNameWithDb(nullptr);
    auto first = std::make_shared<KolvoMessage>();
    first->setThreadId(catThread);
    first->setText(u"hi cat"_s);
    first->setRecipients({party});
    // Read right before the call and compared right after it; any store helper in between could
    // change the number.
    const int opened = SqliteConnection::mainThreadConnectionsForTesting();
    model().senderMessageAdded(first, false);
    EXPECT_EQ(SqliteConnection::mainThreadConnectionsForTesting(), opened);
    // The message carries no time of its own, and its new row still goes to the top.
    EXPECT_EQ(threadIds(), (QList<int>{catThread, annThread, bobThread}));
    EXPECT_EQ(model().itemForThreadId(catThread)->title(), u"Cat"_s);
    EXPECT_EQ(model().itemForThreadId(catThread)->messageCount(), 1);
    EXPECT_EQ(model().itemForThreadId(catThread)->unreadMessageCount(), 0);
    ASSERT_TRUE(waitUntil([] { return !model().isReloading(); }));
    EXPECT_EQ(threadIds(), (QList<int>{catThread, annThread, bobThread}));
    // The 4 can come from the store alone, so the rebuilt row has replaced the provisional one.
    EXPECT_EQ(model().itemForThreadId(catThread)->unreadMessageCount(), 4);
}

TEST_F(HeaderLoadTest, StatusChangesReachOnlyNewestMessageRows)
{
    const int id = thread({person(u"+15550001111"_s, u"Ann"_s)});
    const int older = message(id, 0, u"a"_s);
    // No server id and status 3. The row takes its status from this message, not from the older
    // one.
    const int newest = message(id, 10, u"b"_s, {}, 3);
    model().loadFromDb();
    recorder.calls.clear();

    // The older message is not the one the row shows, so its new status must neither reach the row
    // nor cause an update.
    postOnMain(Sender::kMessageStatusChangedNotification,
               {{u"client_message_id"_s, older}, {u"new_status"_s, -1}});
    EXPECT_TRUE(recorder.calls.isEmpty());
    EXPECT_EQ(model().itemForThreadId(id)->messageStatus(), 3);

    postOnMain(Sender::kMessageStatusChangedNotification,
               {{u"client_message_id"_s, newest}, {u"new_status"_s, -1}});
    // Changed directly from the notification, without a rebuild, so the check needs no wait.
    EXPECT_EQ(model().itemForThreadId(id)->messageStatus(), -1);
    EXPECT_EQ(recorder.calls, QStringList{u"update 0"_s});
}

TEST_F(HeaderLoadTest, DeletedMessagesRebuildOnlyWhenARowsNewestWent)
{
    const int id = thread({person(u"+15550001111"_s, u"Ann"_s)});
    const int older = message(id, 0, u"a"_s);
    const int newest = message(id, 10, u"b"_s);
    model().loadFromDb();
    recorder.calls.clear();

    // The row shows the other message, so losing this one would not change its text and no rebuild
    // is worth its cost.
    postOnMain(BubbleDataSource::kMessageDeletedNotification,
               {{u"thread_id"_s, id}, {u"client_message_ids"_s, QVariantList{older}}});
    EXPECT_TRUE(recorder.calls.isEmpty());

    // The store has to change before the notification, because the rebuild it sets off reads the
    // store.
    exec(u"DELETE FROM messages WHERE client_message_id=?"_s, {newest});
    postOnMain(BubbleDataSource::kMessageDeletedNotification,
               {{u"thread_id"_s, id}, {u"client_message_ids"_s, QVariantList{newest}}});
    // Two calls are expected, so waiting for the first alone could look too early.
    ASSERT_TRUE(waitUntil([&] { return recorder.calls.size() == 2; }));
    EXPECT_EQ(recorder.calls, (QStringList{u"finish"_s, u"refresh"_s}));
    // The row falls back to the newest message that is left, the one at second 0.
    EXPECT_EQ(model().itemForThreadId(id)->text(), u"a"_s);
}

TEST_F(HeaderLoadTest, ChangedRecipientsGetNewTitlesOffTheMainThread)
{
    const int ann = person(u"+15550001111"_s, u"Ann"_s);
    const int annThread = thread({ann});
    const int bobThread = thread({person(u"+15550002222"_s, u"Bob"_s)});
    message(annThread, 10, u"a"_s);
    message(bobThread, 0, u"b"_s);
    model().loadFromDb();
    // The new name goes into the store first; the notification says who changed, and the worker
    // reads the name from there.
    exec(u"UPDATE recipients SET display_name='Annie' WHERE recipient_id=?"_s, {ann});
    recorder.calls.clear();

    postOnMain(Recipient::kInfoChangedNotification,
               {{Recipient::kRecipientsKey,
                 QVariant::fromValue(Recipient::List{Recipient::recipientWithId(ann)})}});
    ASSERT_TRUE(waitUntil([&] { return !recorder.calls.isEmpty(); }));
    // One update for row 0, Ann's, whose message is the newer one. Bob's row is not reported, and
    // there is no full rebuild, which would have added a "finish".
    EXPECT_EQ(recorder.calls, QStringList{u"update 0"_s});
    EXPECT_EQ(titles(), (QStringList{u"Annie"_s, u"Bob"_s}));
}

TEST_F(HeaderLoadTest, NotificationsPostedOffTheMainThreadAreHandledOnIt)
{
    const int id = thread({person(u"+15550001111"_s, u"Ann"_s)});
    message(id, 0, u"a"_s);
    std::thread network(
        [] { NotificationCenter::defaultCenter().post(Retriever::kGotMessagesNotification); });
    network.join();
    // The post has returned and its thread has ended, yet nothing is built until the main thread
    // turns its event loop.
    EXPECT_TRUE(model().allItems().isEmpty());
    ASSERT_TRUE(waitUntil([] { return !model().allItems().isEmpty(); }));
    EXPECT_FALSE(recorder.offMainThread);
}

TEST_F(HeaderLoadTest, RebuildsAskedForWhileOneRunsFoldIntoOneMore)
{
    const int id = thread({person(u"+15550001111"_s, u"Ann"_s)});
    message(id, 0, u"first"_s);
    int done = 0;
    model().reloadInBackground([&] { ++done; });
    // Stored after the running rebuild may have read the store: the next one sees it.
    message(id, 10, u"second"_s);
    // Comes while the first rebuild is still marked as running, as its end is delivered through
    // the event loop, which has not turned yet.
    model().reloadInBackground([&] { ++done; });
    model().reloadInBackground();
    // Two of the three requests brought a callback, and both must run, the second one after the
    // rebuild that saw its message.
    ASSERT_TRUE(waitUntil([&] { return done == 2; }));
    EXPECT_FALSE(model().isReloading());
    EXPECT_EQ(model().itemForThreadId(id)->text(), u"second"_s);
    // Three requests made two builds: the one already running and a single one for the two that
    // came during it.
    EXPECT_EQ(recorder.calls.count(u"finish"_s), 2);
}

TEST_F(HeaderLoadTest, AModelGoneDuringARebuildWaitsForItsWorkers)
{
    // Two hundred threads, each with a recipient and a message, give the worker enough to read
    // that it is likely still busy when the model goes.
    for (int t = 0; t < 200; ++t)
        message(thread({person(u"+1555000%1"_s.arg(1000 + t), u"Person"_s)}), t, u"text"_s);
    bool applied = false;
    model().reloadInBackground([&] { applied = true; });
    // The worker is still reading the store: the model must not be freed under it.
    HeaderDataSource::resetSharedInstanceForTesting();
    // Lets anything the worker had queued for the main thread be delivered now, while the captured
    // flag still exists.
    QCoreApplication::processEvents();
    // The callback belongs to a model that is gone, so it must be dropped and not run late.
    EXPECT_FALSE(applied);
}

TEST_F(HeaderLoadTest, EmptyTexts)
{
    // Short texts of the test's own make the checks independent of the shipped wording. The two
    // "%@" are filled in order, first the client's name, then the number.
    Localizer::setTable({{u"no_messages_in_header_view"_s, u"None"_s},
                         {u"no_messages_in_header_view_subtitle"_s, u"%@ is %@"_s},
                         {u"acquiring_account_information"_s, u"Wait"_s}});
    Settings &settings = Settings::sharedInstance();
    settings.setTeravoxPhoneNumber(QString());
    EXPECT_EQ(model().titleForEmpty(), u"None"_s);
    // Without a number of the account there is nothing to put into the subtitle, so the waiting
    // text takes its place.
    EXPECT_EQ(model().subtitleForEmpty(), u"Wait"_s);
    EXPECT_FALSE(model().imageForEmpty().isNull());

    // The account's number as the server hands it over, in the international form.
    settings.setTeravoxPhoneNumber(u"+16505551234"_s);
    // The stored +16505551234 is shown in groups as +1-650-555-1234, and the name is taken from
    // the settings so that the check holds for any client name.
    EXPECT_EQ(model().subtitleForEmpty(), settings.clientName() + u" is +1-650-555-1234"_s);
}
