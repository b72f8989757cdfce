/*
 * Tests the registry of chat services: what it restores from the archives at start, how adding,
 * removing and reconnecting treat a service, and how a changed roster reaches the stored
 * recipients. The registry is a shared instance, so tests of the start delete or write archives
 * first and then call restart(); the others work on the shared instance and on the services that
 * the base fixture provides, here with ids 3 and 0. Results are read through lookups by id, the
 * list order, notifications and the archive files.
 */
#include "ChatServiceFixture.h"
#include "Classes/engine/KolvoChatService.h"
#include "Classes/engine/Recipient.h"
#include "Classes/engine/ZURUZChatService.h"

#include <gtest/gtest.h>

#include <QDir>

class ChatServiceManagerTest : public ChatServiceFixture
{
protected:
    // A registry started afresh from the archives in the documents folder.
    static ChatServiceManager &restart()
    {
        // Use the returned reference afterwards; one taken before the reset does not stand for the
        // new registry.
        ChatServiceManager::resetSharedInstanceForTesting();
        return ChatServiceManager::sharedInstance();
    }

    // Keeps the list order, so a comparison checks the position of the services as well as their
    // presence.
    static QStringList namesOf(const ChatServiceManager::List &services)
    {
        QStringList names;
        for (const auto &service : services)
            names << service->name();
        return names;
    }

    // Has to run before restart(), which restores whatever archives it finds.
    static void removeArchives()
    {
        const QDir documents(Settings::sharedInstance().documentsDirectory());
        for (const QString &file : documents.entryList({u"*.chatServiceSettings"_s}, QDir::Files))
            QFile::remove(documents.filePath(file));
    }
};

TEST_F(ChatServiceManagerTest, StartsWithOneReadyTextingService)
{
    removeArchives();
    ChatServiceManager &manager = restart();
    const auto services = manager.chatServices();
    ASSERT_EQ(services.size(), 1);
    const auto texting = std::dynamic_pointer_cast<ZURUZChatService>(services.first());
    ASSERT_TRUE(texting);
    // Ready at once, although the test neither signs in nor connects.
    EXPECT_TRUE(texting->isReady());
    EXPECT_EQ(texting->serviceId(), 0);
    EXPECT_EQ(texting->name(), u"ZURUZ"_s);
    EXPECT_EQ(texting->selectMode(), u"Multi"_s);
    EXPECT_TRUE(texting->usesCustomAuthentication());
    EXPECT_EQ(manager.chatServiceByServiceId(0), texting);
    EXPECT_EQ(manager.chatServiceByServiceId(3), nullptr);
}

TEST_F(ChatServiceManagerTest, RestoresArchivesInFileNameOrder)
{
    removeArchives();
    auto disabled = ChatService::chatServiceWithServiceObject(serviceObject(5, u"Alpha"_s));
    // disable() writes the archive itself, so no save() follows here as it does for the other two.
    disabled->disable();
    auto beta = ChatService::chatServiceWithServiceObject(serviceObject(6, u"Beta"_s));
    beta->setNumberOfSuccessfulConnections(3);
    ASSERT_TRUE(beta->save());
    auto kolvo = ChatService::create<KolvoChatService>(KolvoChatService::builtInServiceObject());
    ASSERT_TRUE(kolvo->save());
    const QString documents = Settings::sharedInstance().documentsDirectory();
    // Has the suffix of an archive but content that cannot be decoded; restart() must pass over it
    // and go on with the files behind it.
    QFile junk(QDir(documents).filePath(u"Junk.chatServiceSettings"_s));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("junk");
    junk.close();
    // Restored last, a service whose id is not a number would take the place of service 0.
    ASSERT_TRUE(
        ChatService::create<ChatService>({{u"id"_s, u"x"_s}, {u"name"_s, u"Zulu"_s}})->save());
    ASSERT_TRUE(QFile::exists(QDir(documents).filePath(u"Zulu.chatServiceSettings"_s)));
    // Released before the restart, so that what the registry returns comes from the files alone.
    disabled.reset();
    beta.reset();
    kolvo.reset();

    // Files are taken in the order Alpha, Beta, Junk, Kolvo SMS, ZURUZ, Zulu; capital U sorts
    // before small u, which puts Zulu last.
    ChatServiceManager &manager = restart();
    // The fresh ZURUZ archive is restored after "Kolvo SMS" and takes id 0 back from it.
    EXPECT_EQ(namesOf(manager.chatServices()), (QStringList{u"Alpha"_s, u"Beta"_s, u"ZURUZ"_s}));
    const auto alpha = manager.chatServiceByServiceId(5);
    ASSERT_TRUE(alpha);
    EXPECT_TRUE(alpha->isDisabled());
    EXPECT_FALSE(alpha->isReady());
    EXPECT_FALSE(manager.chatServiceByServiceId(6)->isDisabled());
    EXPECT_EQ(manager.chatServiceByServiceId(6)->numberOfSuccessfulConnections(), 3);
    EXPECT_TRUE(manager.chatServiceByServiceId(0)->isReady());
    EXPECT_TRUE(std::dynamic_pointer_cast<ZURUZChatService>(manager.chatServiceByServiceId(0)));
}

TEST_F(ChatServiceManagerTest, AddingAListedIdReplacesItAndForgetsTheArchive)
{
    ChatServiceManager &manager = ChatServiceManager::sharedInstance();
    // Includes "Chat", the service with id 3 that is about to be replaced.
    const QStringList before = namesOf(manager.chatServices());
    auto replacement = ChatService::chatServiceWithServiceObject(serviceObject(3, u"Chat3"_s));
    // Saved first so that there is a file for addChatService() to delete.
    ASSERT_TRUE(replacement->save());
    QStringList added;
    // The address of the local list serves as the observer's key, and the observer has to be
    // removed before the list goes out of scope.
    NotificationCenter::defaultCenter().addObserver(
        &added, ChatServiceManager::kChatServiceAddedNotification, [&added](const Notification &n) {
            added << ChatService::rosterItemService(n.userInfo)->name();
        });
    manager.addChatService(replacement);
    drainEvents();
    NotificationCenter::defaultCenter().removeObserver(&added);
    EXPECT_EQ(added, QStringList{u"Chat3"_s});
    EXPECT_FALSE(fileExists(replacement->settingsFilePath()));
    EXPECT_EQ(manager.chatServiceByServiceId(3), replacement);
    // The replacement goes to the end of the list, not to the place of the service it replaces.
    QStringList expected = before;
    expected.removeOne(u"Chat"_s);
    expected << u"Chat3"_s;
    EXPECT_EQ(namesOf(manager.chatServices()), expected);
    // A snapshot taken before a change stays as it was.
    const auto snapshot = manager.chatServices();
    manager.addChatService(ChatService::chatServiceWithServiceObject(serviceObject(8, u"E"_s)));
    EXPECT_EQ(snapshot.size(), expected.size());
}

TEST_F(ChatServiceManagerTest, RemovedServiceStaysListedDisabledAndArchived)
{
    ChatServiceManager &manager = ChatServiceManager::sharedInstance();
    bool delivered = false;
    NotificationCenter::defaultCenter().addObserver(
        &delivered, ChatServiceManager::kChatServiceRemovedNotification,
        [&](const Notification &n) { delivered = n.object == chat.get(); });
    manager.removeChatService(chat);
    // Checked without draining events: the notification arrives while removeChatService() is still
    // running.
    EXPECT_TRUE(delivered);
    NotificationCenter::defaultCenter().removeObserver(&delivered);
    EXPECT_EQ(manager.chatServiceByServiceId(3), chat);
    EXPECT_TRUE(chat->isDisabled());
    EXPECT_FALSE(chat->isReady());
    const auto archived = ChatService::restore(u"Chat"_s);
    ASSERT_TRUE(archived);
    EXPECT_EQ(archived->serviceObject().value(u"isDisabled"_s), u"YES"_s);
    // Removal also asks the server to disconnect, which happens asynchronously and so has to be
    // waited for.
    ASSERT_TRUE(waitUntil([&] { return sent(u"disconnect_service"_s) == 1; }, 10000));
}

TEST_F(ChatServiceManagerTest, ReconnectAllNeedsTheAccountAndSkipsDisabledServices)
{
    ChatServiceManager &manager = ChatServiceManager::sharedInstance();
    auto enabled = ChatService::create<CountingChatService>(serviceObject(20, u"On"_s));
    auto disabled = ChatService::create<CountingChatService>(serviceObject(21, u"Off"_s));
    disabled->disable();
    manager.addChatService(enabled);
    manager.addChatService(disabled);
    // No account yet, so not even reconnect() is called.
    manager.reconnectAll();
    EXPECT_EQ(enabled->reconnects, 0);
    signIn();
    manager.reconnectAll();
    EXPECT_EQ(enabled->reconnects, 1);
    // Comes from ChatService::reconnect(), which calls connect() on the enabled service.
    EXPECT_EQ(enabled->connects, 1);
    EXPECT_EQ(disabled->reconnects, 0);
}

TEST_F(ChatServiceManagerTest, RosterChangeRenamesStoredRecipientsOfItsService)
{
    // Two rows share the recipient id and differ only in the service, 3 and 0; a rename that
    // matched on the id alone would hit both.
    const qint64 ann = insertRecipient(u"100004567"_s, 3);
    const qint64 sameIdOnZero = insertRecipient(u"100004567"_s, 0);
    QList<int> posted;
    NotificationCenter::defaultCenter().addObserver(
        &posted, Recipient::kInfoChangedNotification, [&posted](const Notification &n) {
            posted << int(
                n.userInfo.value(Recipient::kRecipientsKey).value<Recipient::List>().size());
        });
    // Ann matches a stored recipient, Bob has no row, so one announcement should report one
    // changed recipient.
    const auto rosterOf = [](const std::shared_ptr<ChatService> &service) {
        return std::make_shared<const QVariantList>(
            QVariantList{QVariantMap{{u"id"_s, u"100004567"_s},
                                     {u"display_name"_s, u"Ann"_s},
                                     {u"pic_url"_s, u"http://x/a.jpg"_s},
                                     {ChatService::kChatServiceKey,
                                      QVariant::fromValue(ChatService::WeakRef(service))}},
                         QVariantMap{{u"id"_s, u"100009999"_s}, {u"display_name"_s, u"Bob"_s}}});
    };
    const auto announce = [](const std::shared_ptr<ChatService> &service) {
        NotificationCenter::defaultCenter().postOnMainThread(
            ChatService::kRosterChangedNotification, service.get(),
            {{ChatService::kChatServiceKey, QVariant::fromValue(ChatService::WeakRef(service))}},
            true);
    };

    // The roster is set before the announcement because the notification carries only the service,
    // not the items.
    chat->setRosterObjects(rosterOf(chat));
    announce(chat);
    ASSERT_TRUE(waitUntil([&] { return posted.size() == 1; }, 5000));
    EXPECT_EQ(posted.first(), 1);
    EXPECT_EQ(rows(u"SELECT display_name, image_url FROM recipients WHERE recipient_id=?"_s, {ann}),
              (QList<QStringList>{{u"Ann"_s, u"http://x/a.jpg"_s}}));
    EXPECT_EQ(rows(u"SELECT display_name FROM recipients WHERE recipient_id=?"_s, {sameIdOnZero}),
              (QList<QStringList>{{QString()}}));

    // Service 0 writes no names but still tells the screens.
    texting->setRosterObjects(rosterOf(texting));
    announce(texting);
    ASSERT_TRUE(waitUntil([&] { return posted.size() == 2; }, 5000));
    EXPECT_EQ(rows(u"SELECT display_name FROM recipients WHERE recipient_id=?"_s, {sameIdOnZero}),
              (QList<QStringList>{{QString()}}));
    // Gives a stray extra notification time to arrive: one per announcement, two in total.
    drainEvents();
    EXPECT_EQ(posted.size(), 2);
    NotificationCenter::defaultCenter().removeObserver(&posted);
}

TEST_F(ChatServiceManagerTest, ServiceIdTextMustBeANumber)
{
    ChatServiceManager &manager = ChatServiceManager::sharedInstance();
    EXPECT_EQ(manager.chatServiceByServiceIdText(u"3"_s), chat);
    EXPECT_EQ(manager.chatServiceByServiceIdText(u"0"_s), texting);
    // A conversion that ignored errors would give 0 for texts such as "abc" and so return service
    // 0.
    for (const QString &text : {QString(), u""_s, u"abc"_s, u"3x"_s, u" 0"_s, u"-1"_s})
        EXPECT_EQ(manager.chatServiceByServiceIdText(text), nullptr) << text.toStdString();
}
