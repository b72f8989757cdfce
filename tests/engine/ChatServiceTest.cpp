/*
 * Tests a single chat service end to end: connection state, roster, archive, action URLs and the
 * requests it sends. Where requests matter, a test scripts a reply on the fake server, triggers an
 * action and waits for a state, a notification or a request before checking. Roster loads are
 * recognised by rosterPosts, which an observer raises at every roster notification; the helpers
 * note the count before they start a request and wait for it to grow. Becoming ready fetches the
 * full roster by itself, so it counts as a load. Tests of the state logic use CountingChatService,
 * which sends nothing on connect or full roster.
 */
#include "ChatServiceFixture.h"
#include "Classes/engine/KolvoChatService.h"
#include "platform/foundation/KeyedArchive.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <atomic>
#include <thread>

class ChatServiceTest : public ChatServiceFixture
{
protected:
    std::shared_ptr<ChatService> makeService(int id = 7, const QString &name = u"Chat7"_s)
    {
        return ChatService::chatServiceWithServiceObject(serviceObject(id, name));
    }

    // Fills the roster from a full-roster reply.
    void loadRoster(const std::shared_ptr<ChatService> &chat, const QByteArray &body,
                    bool full = true)
    {
        reply(u"get_service_roster"_s, body);
        // Noted before the request starts; a count read afterwards could already include the new
        // roster, and the wait would run into its limit.
        const int before = rosterPosts;
        full ? chat->getFullRoster() : chat->getFilteredRoster();
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(waitUntil([&] { return rosterPosts > before; }, 10000));
    }

    // Makes the service ready; becoming ready fetches the full roster, answered with `body`.
    void becomeReadyWithRoster(const std::shared_ptr<ChatService> &chat, const QByteArray &body)
    {
        reply(u"get_service_roster"_s, body);
        const int before = rosterPosts;
        chat->setIsReady(true);
        ASSERT_TRUE(waitUntil([&] { return rosterPosts > before; }, 10000));
    }

    void SetUp() override
    {
        ChatServiceFixture::SetUp();
        // No object filter: a roster post from any service raises the count, so a test with two
        // services must load them one after the other.
        NotificationCenter::defaultCenter().addObserver(
            this, ChatService::kRosterChangedNotification,
            [this](const Notification &) { ++rosterPosts; });
    }
    void TearDown() override
    {
        NotificationCenter::defaultCenter().removeObserver(this);
        ChatServiceFixture::TearDown();
    }

    int rosterPosts = 0;
};

TEST_F(ChatServiceTest, ConnectReplyDecidesReadyOrConnecting)
{
    // Includes the push token, without which connect() sends nothing.
    signIn();
    struct Case
    {
        const char *name;
        QByteArray body;
        bool ready;
        QString userName;
    };
    // Only a status of "connected", ignoring case, makes the service ready here; pending, an error
    // and a missing status all leave it connecting.
    const Case cases[] = {
        {"capitalised", R"(<response status="Connected" user_name="ann"/>)", true, u"ann"_s},
        {"pending", R"(<response status="pending"/>)", false, QString()},
        {"error reply", R"(<response><error id="x" message="No."/></response>)", false, QString()},
        {"no status", "<response/>", false, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        service.reset();
        reply(u"connect_to_service"_s, c.body);
        // A new object for each case, so neither flag is left over from the case before.
        auto chat = makeService();
        chat->connect();
        ASSERT_TRUE(waitUntil([&] { return chat->isReady() || chat->isConnecting(); }, 10000));
        EXPECT_EQ(chat->isReady(), c.ready);
        EXPECT_EQ(chat->isConnecting(), !c.ready);
        EXPECT_EQ(chat->userName(), c.userName);
        EXPECT_EQ(lastFields(u"connect_to_service"_s).value(u"service_id"_s), u"7"_s);
        // Errors of chat-service requests are never shown.
        drainEvents();
        EXPECT_EQ(AlertView::visibleAlert(), nullptr);
    }
}

namespace {

class CountingRetrieverHooks : public RetrieverHooks
{
public:
    std::atomic<int> unloads = 0;
    void unloadInbox() override { ++unloads; }
};

} // namespace

TEST_F(ChatServiceTest, FirstReadyOfAServiceRestartsTheSyncOnce)
{
    signIn();
    Settings &settings = Settings::sharedInstance();
    settings.setTAndCAccepted(true);
    reply(u"get_messages"_s, "<response/>");
    const auto hooks = std::make_shared<CountingRetrieverHooks>();
    RetrieverHooks::setShared(hooks);
    const auto queueIsEmpty = [] {
        return NetworkOperation::queue().operationCount() == 0;
    };

    // Not 0, so the reset done by the first connection is visible.
    settings.setLastServerMessageId(55);
    // The overridden getFullRoster() only counts, so no roster request gets into the queue that
    // the test watches.
    auto chat = std::make_shared<CountingChatService>(serviceObject(7, u"Chat7"_s));
    // The checks that follow directly need no wait: the inbox is unloaded, the id set to 0, the
    // counter raised and the archive written before setIsReady() returns.
    chat->setIsReady(true);
    EXPECT_EQ(hooks->unloads, 1);
    EXPECT_EQ(settings.lastServerMessageId(), 0);
    EXPECT_EQ(chat->numberOfSuccessfulConnections(), 1);
    EXPECT_EQ(chat->fullRosters, 1);
    EXPECT_TRUE(fileExists(chat->settingsFilePath()));
    // The queued receive asks for the whole history.
    ASSERT_TRUE(waitUntil([&] { return sent(u"get_messages"_s) == 1; }, 10000));
    EXPECT_EQ(lastFields(u"get_messages"_s).value(u"since_id"_s), u"0"_s);
    // Emptied first, so that a later operation in the queue could only come from the second
    // connection.
    ASSERT_TRUE(waitUntil(queueIsEmpty, 10000));

    // The second connection leaves the inbox, the since id and the queue alone.
    settings.setLastServerMessageId(60);
    // Going down and up again is a second connection: the counter reaches 2, and the restart is
    // tied to the first one.
    chat->setIsReady(false);
    chat->setIsReady(true);
    EXPECT_EQ(hooks->unloads, 1);
    EXPECT_EQ(settings.lastServerMessageId(), 60);
    EXPECT_EQ(chat->numberOfSuccessfulConnections(), 2);
    EXPECT_TRUE(queueIsEmpty());

    // Service 0 never restarts the sync.
    auto texting = std::make_shared<CountingChatService>(serviceObject(0, u"Zero"_s));
    texting->setIsReady(true);
    EXPECT_EQ(hooks->unloads, 1);
    EXPECT_EQ(settings.lastServerMessageId(), 60);
    EXPECT_TRUE(queueIsEmpty());
    drainEvents();
    EXPECT_EQ(sent(u"get_messages"_s), 1);
}

TEST_F(ChatServiceTest, NotReadyDropsTheRosterAndNotifiesInOrder)
{
    signIn();
    auto chat = makeService();
    becomeReadyWithRoster(chat, kRosterReply);
    ASSERT_TRUE(chat->rosterObjects());
    // Delivers what becoming ready left behind, so the observers below record only the change to
    // not ready.
    drainEvents();

    QStringList posts;
    for (const QString &name :
         {ChatService::kRosterChangedNotification, ChatService::kReadyStateChangedNotification,
          ChatService::kSettingsChangedNotification})
        NotificationCenter::defaultCenter().addObserver(
            &posts, name, [&posts](const Notification &n) { posts << n.name; }, chat.get());
    chat->setIsReady(false);
    // The roster post is delivered before setIsReady returns.
    EXPECT_EQ(posts, QStringList{ChatService::kRosterChangedNotification});
    // The other two kinds arrive only once events run.
    drainEvents();
    NotificationCenter::defaultCenter().removeObserver(&posts);
    EXPECT_EQ(chat->rosterObjects(), nullptr);
    ASSERT_GE(posts.size(), 3);
    EXPECT_EQ(posts.first(), ChatService::kRosterChangedNotification);
    EXPECT_EQ(posts.last(), ChatService::kSettingsChangedNotification);
    EXPECT_LT(posts.indexOf(ChatService::kReadyStateChangedNotification),
              posts.lastIndexOf(ChatService::kSettingsChangedNotification));
    // No change, no notification.
    posts.clear();
    chat->setIsReady(false);
    drainEvents();
    EXPECT_TRUE(posts.isEmpty());
}

TEST_F(ChatServiceTest, ReachabilityDropsAndReconnects)
{
    signIn();
    // Made without create(), so the action URLs have to be mapped by hand in the next line.
    auto chat = std::make_shared<CountingChatService>(serviceObject(7, u"Chat7"_s));
    chat->setUrlMappings();
    ChatServiceManager::sharedInstance().addChatService(chat);
    chat->setIsReady(true);
    drainEvents();

    Reachability::setNetworkStatus(Reachability::NotReachable);
    ASSERT_TRUE(waitUntil([&] { return !chat->isReady(); }, 5000));
    EXPECT_FALSE(chat->isConnecting());
    EXPECT_EQ(chat->rosterObjects(), nullptr);

    Reachability::setNetworkStatus(Reachability::ReachableViaWWAN);
    // The regained network goes through reconnect(), whose base version calls connect(); the count
    // was 0 until now because setIsReady() does not connect.
    ASSERT_TRUE(waitUntil([&] { return chat->connects == 1; }, 5000));

    // Without the account, a regained network connects nothing.
    Settings::sharedInstance().setTeravoxAuthToken(QString());
    Reachability::setNetworkStatus(Reachability::NotReachable);
    Reachability::setNetworkStatus(Reachability::ReachableViaWiFi);
    drainEvents();
    EXPECT_EQ(chat->connects, 1);
    // The override counts a call before the base decides, so reconnects can grow while connects
    // stays at 1 without the account.
    EXPECT_GE(chat->reconnects, 2);
}

TEST_F(ChatServiceTest, FullRosterReplacesAndPresenceRefreshMerges)
{
    signIn();
    auto chat = makeService();
    becomeReadyWithRoster(chat, kRosterReply);
    EXPECT_EQ(lastFields(u"get_service_roster"_s).value(u"include_offline_contacts"_s), u"true"_s);
    // Keeps hold of this roster object; the merge below has to build a new one rather than change
    // it.
    const ChatService::Roster full = chat->rosterObjects();
    ASSERT_TRUE(full);
    ASSERT_EQ(full->size(), 2);
    const QVariantMap ann = full->at(0).toMap();
    EXPECT_EQ(ann.value(u"display_name"_s), u"Ann"_s);
    EXPECT_EQ(ann.value(u"pic_url"_s), u"http://x/a.jpg"_s);
    // The reply holds no service; the reference is added to the item when the roster is built.
    EXPECT_EQ(ChatService::rosterItemService(ann), chat);

    // Bob is missing from the refresh and goes offline; Carl is new; an item without id is
    // dropped.
    loadRoster(chat,
               R"(<response><roster_item id="100004567" presence="away"/>)"
               R"(<roster_item id="100007777" display_name="Carl" presence="available"/>)"
               R"(<roster_item display_name="Nobody"/></response>)",
               false);
    EXPECT_EQ(lastFields(u"get_service_roster"_s).value(u"include_offline_contacts"_s), u"false"_s);
    const ChatService::Roster merged = chat->rosterObjects();
    // Two earlier items plus Carl; the item without an id is not counted.
    ASSERT_EQ(merged->size(), 3);
    EXPECT_EQ(merged->at(0).toMap().value(u"presence"_s), u"away"_s);
    // The refresh gave no name for Ann, so the stored one stays while her presence is overwritten.
    EXPECT_EQ(merged->at(0).toMap().value(u"display_name"_s), u"Ann"_s);
    EXPECT_EQ(merged->at(1).toMap().value(u"presence"_s), u"offline"_s);
    EXPECT_EQ(merged->at(2).toMap().value(u"display_name"_s), u"Carl"_s);
    EXPECT_EQ(ChatService::rosterItemService(merged->at(2).toMap()), chat);
    // A reader holding the earlier roster still sees it unchanged.
    EXPECT_EQ(full->size(), 2);
    EXPECT_EQ(full->at(1).toMap().value(u"presence"_s), u"Unavailable"_s);

    // A full roster replaces everything; a reply without items empties it.
    loadRoster(chat, "<response/>");
    // Empty, not null: null means that there is no roster because the service is not ready.
    ASSERT_TRUE(chat->rosterObjects());
    EXPECT_TRUE(chat->rosterObjects()->isEmpty());
}

TEST_F(ChatServiceTest, ReadersOnOtherThreadsSeeWholeRosters)
{
    signIn();
    auto chat = makeService();
    becomeReadyWithRoster(chat, kRosterReply);
    std::atomic<bool> stop = false;
    std::atomic<int> reads = 0;
    std::atomic<int> broken = 0;
    // The pointer is taken once per pass and the loop runs over that one roster, so a replacement
    // in between cannot change what is being read. The two lookups run only to overlap with the
    // updates; their results are not checked.
    std::thread reader([&] {
        while (!stop) {
            if (const ChatService::Roster roster = chat->rosterObjects()) {
                for (const QVariant &entry : *roster) {
                    if (entry.toMap().value(u"id"_s).toString().isEmpty())
                        ++broken;
                }
            }
            chat->isAvailable(u"100004567"_s);
            chat->rosterObjectForUid(u"100007777"_s);
            ++reads;
        }
    });
    // Presence refreshes and full rosters, one after the other, while the reader runs.
    for (int i = 0; i < 6; ++i) {
        // Even rounds merge a refresh and odd rounds load the full roster, so the size moves
        // between 3 and 2. The last round, i = 5, is a full one, which gives the 2 checked at the
        // end.
        const QByteArray body =
            i % 2 ? kRosterReply
                  : QByteArray(R"(<response><roster_item id="100007777" presence="available"/>)"
                               R"(<roster_item id="100004567" presence="offline"/></response>)");
        loadRoster(chat, body, i % 2 == 1);
    }
    stop = true;
    // Has to be reached, as destroying a joinable thread ends the process. A failed ASSERT in
    // loadRoster() returns from the helper only, so the test body still gets here.
    reader.join();
    EXPECT_GT(reads, 0);
    EXPECT_EQ(broken, 0);
    EXPECT_EQ(chat->rosterObjects()->size(), 2);
}

TEST_F(ChatServiceTest, ServiceZeroAlwaysReplacesItsRoster)
{
    signIn();
    auto nearby = makeService(0, u"Nearby"_s);
    becomeReadyWithRoster(nearby, kRosterReply);
    // Asks for a refresh, which for other services would merge: Ann, Bob and the new item make 3.
    // Here only the new item remains.
    loadRoster(nearby, R"(<response><roster_item id="5" presence="available"/></response>)", false);
    ASSERT_EQ(nearby->rosterObjects()->size(), 1);
    EXPECT_EQ(nearby->rosterObjects()->at(0).toMap().value(u"id"_s), u"5"_s);
}

TEST_F(ChatServiceTest, AvailabilityAndRosterLookup)
{
    auto chat = makeService();
    EXPECT_FALSE(chat->isAvailable(u"100004567"_s)); // no roster while not ready
    QVariantList items;
    // "ann" and "ANN" are two entries with opposite presence: availability ignores case and gives
    // true for "Ann", while the lookup by id is exact and tells them apart.
    const std::pair<QString, QVariant> roster[] = {
        {u"ann"_s, u"available"_s}, {u"ANN"_s, u"offline"_s}, {u"bob"_s, u"Unavailable"_s},
        {u"carl"_s, u"OFFLINE"_s},  {u"dora"_s, QVariant()},  {u"eve"_s, u"away"_s},
    };
    for (const auto &[id, presence] : roster) {
        QVariantMap item{{u"id"_s, id}};
        // An invalid variant leaves the field out altogether, and a contact without presence
        // counts as not available.
        if (presence.isValid())
            item.insert(u"presence"_s, presence);
        items.append(item);
    }
    chat->setRosterObjects(std::make_shared<const QVariantList>(items));
    // Offline and unavailable count as absent whatever their letter case, while away still counts
    // as available.
    const std::pair<QString, bool> cases[] = {
        {u"ann"_s, true},   {u"Ann"_s, true}, {u"bob"_s, false}, {u"carl"_s, false},
        {u"dora"_s, false}, {u"eve"_s, true}, {u"zed"_s, false},
    };
    for (const auto &[destination, available] : cases) {
        SCOPED_TRACE(destination.toStdString());
        EXPECT_EQ(chat->isAvailable(destination), available);
    }
    EXPECT_EQ(chat->rosterObjectForUid(u"ANN"_s).value(u"presence"_s), u"offline"_s);
    EXPECT_TRUE(chat->rosterObjectForUid(u"Bob"_s).isEmpty());
    // A plain service keeps numbers as they are typed.
    EXPECT_EQ(chat->normalizedPhoneNumber(u"+1 (555) 222"_s), u"+1 (555) 222"_s);
}

TEST_F(ChatServiceTest, TransportFailureChangesNothing)
{
    signIn();
    auto chat = makeService();
    becomeReadyWithRoster(chat, kRosterReply);
    const ChatService::Roster roster = chat->rosterObjects();
    FakeService::Reply failing;
    failing.status = 500;
    // A body that would be accepted with a good status, so the checks show that the status alone
    // stops it.
    failing.body = R"(<response status="connected" user_name="x"><roster_item id="1"/></response>)";
    service.setReply(pathOf(u"get_service_roster"_s), failing);
    service.setReply(pathOf(u"connect_to_service"_s), failing);
    Settings &settings = Settings::sharedInstance();

    const int posts = rosterPosts;
    chat->getFullRoster();
    // A failed roster request posts no roster notification, so the recorded error is what tells
    // that it has ended.
    ASSERT_TRUE(
        waitUntil([&] { return settings.lastQZError().contains(u"get_service_roster"_s); }, 10000));
    drainEvents();
    // Compares pointers: the very same roster object, not an equal copy.
    EXPECT_EQ(chat->rosterObjects(), roster);
    EXPECT_EQ(rosterPosts, posts);

    // A second service, since the first is already ready and could not show that connect() left
    // the state alone.
    auto idle = makeService(8, u"Idle"_s);
    idle->connect();
    ASSERT_TRUE(
        waitUntil([&] { return settings.lastQZError().contains(u"connect_to_service"_s); }, 10000));
    drainEvents();
    EXPECT_FALSE(idle->isReady());
    // Differs from an error inside a good reply, which leaves the service connecting.
    EXPECT_FALSE(idle->isConnecting());
    EXPECT_TRUE(idle->userName().isEmpty());
    EXPECT_EQ(AlertView::visibleAlert(), nullptr);
}

TEST_F(ChatServiceTest, UrlMappingsSurviveTheReleaseOfAReplacedService)
{
    URLMap &map = Navigator::sharedInstance().urlMap();
    const QStringList actions{u"connect"_s, u"disconnect"_s, u"remove"_s, u"get_roster"_s,
                              u"get_roster_changes"_s};
    auto old = ChatService::create<CountingChatService>(serviceObject(9, u"Nine"_s));
    for (const QString &action : actions)
        EXPECT_TRUE(map.isMapped(ChatService::actionUrl(9, action))) << action.toStdString();
    old->setIsReady(true);
    Navigator::sharedInstance().openURL(u"tt://chat_services/9/get_roster"_s);
    EXPECT_EQ(old->fullRosters, 2); // once on ready, once from the URL

    ChatServiceManager::sharedInstance().addChatService(old);
    auto replacement = ChatService::create<CountingChatService>(serviceObject(9, u"Nine"_s));
    ChatServiceManager::sharedInstance().addChatService(replacement);
    // The old service goes after the new one has mapped the same URLs, so its cleanup must take
    // away only mappings that are still its own.
    old.reset();
    for (const QString &action : actions)
        EXPECT_TRUE(map.isMapped(ChatService::actionUrl(9, action))) << action.toStdString();
    Navigator::sharedInstance().openURL(u"tt://chat_services/9/connect"_s);
    EXPECT_EQ(replacement->connects, 1);

    // Objects made for a moment with the same id (restored from the archive, or made from a
    // dictionary and never added) hand the URLs back to the live service when they go.
    ASSERT_TRUE(replacement->save());
    {
        const auto restored = ChatService::restore(u"Nine"_s);
        ASSERT_TRUE(restored);
        auto temporary = ChatService::create<CountingChatService>(serviceObject(9, u"Nine"_s));
        Navigator::sharedInstance().openURL(u"tt://chat_services/9/connect"_s);
        EXPECT_EQ(temporary->connects, 1); // the newest mapping decides while it lives
    }
    for (const QString &action : actions)
        EXPECT_TRUE(map.isMapped(ChatService::actionUrl(9, action))) << action.toStdString();
    Navigator::sharedInstance().openURL(u"tt://chat_services/9/connect"_s);
    // One from before the block and one now; the call inside it went to the temporary service.
    EXPECT_EQ(replacement->connects, 2);
    // Leads to the filtered roster, which is not counted; the 1 below comes from get_roster alone.
    Navigator::sharedInstance().openURL(u"tt://chat_services/9/get_roster_changes"_s);
    Navigator::sharedInstance().openURL(u"tt://chat_services/9/get_roster"_s);
    EXPECT_EQ(replacement->fullRosters, 1);

    // Once the live service goes, its URLs do nothing.
    ChatServiceManager::resetSharedInstanceForTesting();
    // The registry held a reference too, so it is reset first; this releases the last one.
    replacement.reset();
    for (const QString &action : actions)
        EXPECT_FALSE(map.isMapped(ChatService::actionUrl(9, action))) << action.toStdString();
    EXPECT_EQ(Navigator::sharedInstance().openURL(u"tt://chat_services/9/get_roster"_s), nullptr);
}

TEST_F(ChatServiceTest, ArchiveRoundTripKeepsTheClassAndTheCounter)
{
    auto kolvo = ChatService::create<KolvoChatService>(KolvoChatService::builtInServiceObject());
    kolvo->setNumberOfSuccessfulConnections(4);
    ASSERT_TRUE(kolvo->save());
    EXPECT_TRUE(kolvo->settingsFilePath().endsWith(u"/Kolvo SMS.chatServiceSettings"_s));
    const auto restored = ChatService::restore(u"Kolvo SMS"_s);
    ASSERT_TRUE(restored);
    EXPECT_TRUE(std::dynamic_pointer_cast<KolvoChatService>(restored));
    EXPECT_EQ(restored->serviceObject(), kolvo->serviceObject());
    EXPECT_EQ(restored->numberOfSuccessfulConnections(), 4);
    EXPECT_FALSE(restored->isReady());

    auto plain = makeService(7, u"Chat7"_s);
    plain->disable();
    const auto disabled = ChatService::restore(u"Chat7"_s);
    ASSERT_TRUE(disabled);
    EXPECT_FALSE(std::dynamic_pointer_cast<KolvoChatService>(disabled));
    EXPECT_EQ(disabled->serviceObject().value(u"isDisabled"_s), u"YES"_s);

    plain->enable();
    EXPECT_FALSE(plain->isDisabled());
    const auto enabled = ChatService::restore(u"Chat7"_s);
    ASSERT_TRUE(enabled);
    EXPECT_EQ(enabled->serviceObject().value(u"isDisabled"_s), u"NO"_s);

    ChatService::forgetSettings(u"Chat7"_s);
    EXPECT_FALSE(fileExists(plain->settingsFilePath()));
    EXPECT_EQ(ChatService::restore(u"Chat7"_s), nullptr);
}

TEST_F(ChatServiceTest, NamesThatAreNotPlainFileNamesStayInTheDocumentsFolder)
{
    const QString documents = Settings::sharedInstance().documentsDirectory();
    // The file that the name "../x" would lead to if it were joined to the folder unchecked.
    const QString outside = QDir(documents).absoluteFilePath(u"../x.chatServiceSettings"_s);
    QFile bait(outside);
    // Opening creates an empty file; its size of 0 at the end shows that nothing was written to
    // it.
    ASSERT_TRUE(bait.open(QIODevice::WriteOnly));
    bait.close();

    for (const QString &name : {u"../x"_s, u"a/b"_s, u"a\\b"_s, u".hidden"_s, QString()}) {
        SCOPED_TRACE(name.toStdString());
        // Names that cannot be plain file names fall back to the id, here 12, so saving still
        // works.
        auto hostile = makeService(12, name);
        ASSERT_TRUE(hostile->save());
        EXPECT_EQ(hostile->settingsFilePath(),
                  QDir(documents).filePath(u"service-12.chatServiceSettings"_s));
        EXPECT_EQ(ChatService::restore(name), nullptr);
        // Must not delete the file outside, which is checked after the loop.
        ChatService::forgetSettings(name);
    }
    EXPECT_TRUE(QFile::exists(outside));

    // A link planted in the archive's place is never written through.
    const QString link = QDir(documents).filePath(u"Link.chatServiceSettings"_s);
    ASSERT_TRUE(QFile::link(outside, link));
    auto linked = makeService(13, u"Link"_s);
    ASSERT_TRUE(linked->save());
    EXPECT_EQ(linked->settingsFilePath(),
              QDir(documents).filePath(u"service-13.chatServiceSettings"_s));
    EXPECT_EQ(ChatService::restore(u"Link"_s), nullptr);
    ChatService::forgetSettings(u"Link"_s);
    EXPECT_EQ(QFileInfo(outside).size(), 0);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    QFile::remove(link);
    QFile::remove(outside);
}

TEST_F(ChatServiceTest, CorruptArchivesDoNotRestore)
{
    const QString path = ChatService::settingsFilePathFor(u"Broken"_s, 1);
    // The last value needs an explicit length, because a plain string constructor would stop at
    // the zero byte.
    for (const QByteArray &bytes :
         {QByteArray("not an archive"), QByteArray(), QByteArray("\xa1\x00", 2)}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        EXPECT_EQ(ChatService::restore(u"Broken"_s), nullptr);
    }
    // A valid archive of something that is not a service.
    ASSERT_TRUE(KeyedArchive::archiveRootValue(QVariantList{1, 2}, path));
    EXPECT_EQ(ChatService::restore(u"Broken"_s), nullptr);

    // A class outside the fixed table is never made, whatever the archive holds: a service's
    // archive whose recorded class name was changed to one of the same length.
    QByteArray data = KeyedArchive::archivedDataWithRootObject(
        ChatService::chatServiceWithServiceObject(serviceObject(1, u"Broken"_s)));
    // True only if all bytes were taken; the file is closed when the lambda returns, before
    // restore() reads it.
    const auto write = [&path](const QByteArray &bytes) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    ASSERT_TRUE(write(data));
    ASSERT_TRUE(ChatService::restore(u"Broken"_s)); // unchanged, it restores
    // Without this check a replace() that found nothing would leave a valid archive.
    ASSERT_TRUE(data.contains("ChatService"));
    // Both names have 11 characters, so lengths stored in the archive still fit and the unknown
    // name alone decides.
    data.replace("ChatService", "ShellScript");
    ASSERT_TRUE(write(data));
    EXPECT_EQ(ChatService::restore(u"Broken"_s), nullptr);

    // A dictionary whose id is missing or not a plain number would stand for service 0.
    for (const QVariant &id :
         {QVariant(), QVariant(u"abc"_s), QVariant(u"-1"_s), QVariant(u" 3"_s), QVariant(u""_s)}) {
        SCOPED_TRACE(id.toString().toStdString());
        QVariantMap object{{u"name"_s, u"Broken"_s}};
        if (id.isValid())
            object.insert(u"id"_s, id);
        ASSERT_TRUE(ChatService::create<ChatService>(object)->save());
        // Shows that saving worked, so the null that follows comes from the id and not from a
        // missing file.
        ASSERT_TRUE(QFile::exists(path));
        EXPECT_EQ(ChatService::restore(u"Broken"_s), nullptr);
    }
}

TEST_F(ChatServiceTest, GateWithoutPushTokenHoldsConnectAndFullRoster)
{
    signIn(false);
    reply(u"disconnect_service"_s, "<response/>");
    reply(u"remove_service"_s, "<response/>");
    auto chat = makeService();
    ChatServiceManager::sharedInstance().addChatService(chat);
    reply(u"get_service_roster"_s, "<response/>");
    // Would fetch the full roster; with no push token that request is held back, like the
    // connect() and getFullRoster() that follow.
    chat->setIsReady(true);
    chat->connect();
    chat->getFullRoster();
    // A presence refresh asks the gate but travels without the token.
    chat->getFilteredRoster();
    ASSERT_TRUE(waitUntil([&] { return sent(u"get_service_roster"_s) == 1; }, 10000));
    // Tells which of the three roster calls got through: the filtered one.
    EXPECT_EQ(lastFields(u"get_service_roster"_s).value(u"include_offline_contacts"_s), u"false"_s);
    chat->remove();
    // The two requests travel side by side; either may arrive first.
    ASSERT_TRUE(waitUntil(
        [&] { return sent(u"remove_service"_s) == 1 && sent(u"disconnect_service"_s) >= 1; },
        10000));
    EXPECT_EQ(sent(u"connect_to_service"_s), 0);
    EXPECT_EQ(sent(u"get_service_roster"_s), 1);
    EXPECT_EQ(lastFields(u"remove_service"_s).value(u"service_id"_s), u"7"_s);
    EXPECT_TRUE(chat->isDisabled());
    EXPECT_FALSE(chat->isReady());
}

TEST_F(ChatServiceTest, FullRosterOfServiceZeroCarriesTheLocation)
{
    signIn();
    Settings &settings = Settings::sharedInstance();
    settings.setShareMyLocation(true);
    settings.setCurrentLatitude(u"44.43"_s);
    settings.setCurrentLongitude(u"26.10"_s);
    auto nearby = makeService(0, u"Nearby"_s);
    becomeReadyWithRoster(nearby, kRosterReply);
    const auto fields = lastFields(u"get_service_roster"_s);
    EXPECT_EQ(fields.value(u"latitude"_s), u"44.43"_s);
    EXPECT_EQ(fields.value(u"longitude"_s), u"26.10"_s);
    // An absent field would be an empty text and fail to parse, so this covers presence and
    // format; the value depends on the clock.
    EXPECT_TRUE(
        QDateTime::fromString(fields.value(u"locationFixTimeStamp"_s), u"MM/d/yyyy HH:mm:ss"_s)
            .isValid());
    // Another service never sends it.
    auto chat = makeService();
    // Its request is now the latest one, which is what lastFields() returns.
    becomeReadyWithRoster(chat, kRosterReply);
    EXPECT_FALSE(lastFields(u"get_service_roster"_s).contains(u"latitude"_s));
}
