/*
 * Sets up tests of a message retrieval pass against a fake server. runPass() installs a reply and
 * runs the retriever directly on the test's thread; the hooks, the sound log and the recorded
 * notifications then show what the pass did. The hooks, the sound player and the initial server
 * message id are shared by the whole process, so SetUp and TearDown both reset them.
 */
#pragma once

#include "Classes/engine/Retriever.h"
#include "Classes/engine/RetrieverHooks.h"
#include "EngineServiceFixture.h"
#include "platform/services/SoundPlayer.h"
#include "tests/support/RecordingSoundBackend.h"

#include <QThread>

#include <atomic>
#include <functional>

inline const QString kPath = u"/RestWeb/get_messages.aspx"_s;

// A normal reply: a received message, a system message and one the account sent from its other
// phone to a number and a chat-service user.
inline const QByteArray kNormalReply = R"(
  <server_time>2011-03-04 17:25:00.000 +0000</server_time>
  <is_away>false</is_away>
  <message source="+15552223333" source_service_id="0" cannot_call="0" system="false" is_new="True" time_stamp="2011-03-04 17:22:05.123">
    <text>Hi there</text>
    <receiver destination="+15550001111" destination_service_id="0" cannot_call="0" status="unknown" server_message_id="4294967301"/>
  </message>
  <message source="+15550000000" source_service_id="0" cannot_call="1" system="TRUE" is_new="True" time_stamp="2011-03-04 17:23:00.000">
    <text>Your away mode has ended</text>
    <receiver destination="+15550001111" destination_service_id="0" cannot_call="0" status="unknown" server_message_id="4294967302"/>
  </message>
  <message source="+15550001111" source_service_id="0" cannot_call="0" system="false" is_new="False" time_stamp="2011-03-04 17:24:10.500">
    <text>Sent from my other phone</text>
    <receiver destination="+15552223333" destination_service_id="0" cannot_call="0" status="delivered" server_message_id="4294967303"/>
    <receiver destination="100004567" destination_service_id="3" cannot_call="1" status="pending" server_message_id="4294967303"/>
  </message>)";

// Builds one received message. The attributes must supply what the template leaves out, such as
// is_new and time_stamp. The text goes in unescaped, so it has to be valid XML already.
inline QByteArray inbound(const QString &attributes, const QString &id,
                          const QString &text = u"hi"_s)
{
    // The three values are filled in by a single arg() call, so a percent sign in one of them is
    // not taken for a placeholder.
    return QStringLiteral("<message source=\"+15552223333\" source_service_id=\"0\" %1>"
                          "<text>%3</text><receiver destination=\"+15550001111\" "
                          "destination_service_id=\"0\" status=\"unknown\" "
                          "server_message_id=\"%2\"/></message>")
        .arg(attributes, id, text)
        .toUtf8();
}

// Notes each call the retriever makes and lets a test choose the answers, slow the pass down or
// run code in the middle of it.
class RecordingRetrieverHooks : public RetrieverHooks
{
public:
    int threadForServerMessageId(qint64 serverMessageId) override
    {
        // Keeps the ids in the order they were asked; each gets the same answer, 0 unless the test
        // sets pushedThread.
        asked.append(serverMessageId);
        return pushedThread;
    }
    void closeModalBeforeOpeningWelcome() override { ++closed; }
    void unloadInbox() override { ++unloaded; }
    void updateMessageCountsForItemWithThreadId(int threadId, sqlite3 *) override
    {
        updatedThreads.append(threadId);
        // Called inside the pass, with the store's write lock held.
        insidePass = true;
        // Sleeping here stretches the time the write lock is held, so another thread that has seen
        // insidePass can try the store meanwhile.
        if (holdMs > 0)
            QThread::msleep(holdMs);
        if (duringPass)
            duringPass();
    }
    // Atomic so that another thread can wait for it. It is not cleared here, so it tells only that
    // a pass has got this far at least once.
    std::atomic<bool> insidePass{false};
    int holdMs = 0;
    // Runs inside the pass, on its thread, each time a sent-elsewhere message is stored.
    std::function<void()> duringPass;
    QList<qint64> asked;
    int pushedThread = 0;
    int closed = 0;
    int unloaded = 0;
    QList<int> updatedThreads;
};

// A signed-in account with the fake service as its server, recording hooks and sounds, and the
// receive notifications recorded.
class RetrieverTest : public EngineServiceFixture
{
protected:
    // The base comes first, as the steps after it use what it prepares. The player is reset before
    // it gets the recording backend, and recording starts after the drain, so set-up work is
    // finished by then.
    void SetUp() override
    {
        EngineServiceFixture::SetUp();
        SoundPlayer::resetForTesting();
        listenToSounds();
        hooks = std::make_shared<RecordingRetrieverHooks>();
        RetrieverHooks::setShared(hooks);
        Retriever::setInitialServerMessageId(0);
        drain();
        Settings::sharedInstance().setSoundFile(u"bloop.caf"_s);
        Settings::sharedInstance().setPlaySounds(true);
        Settings::sharedInstance().setVibrate(true);
        record({Retriever::kDidStartLoadNotification, Retriever::kDidFinishLoadNotification,
                Retriever::kGotMessagesNotification});
    }

    // Takes the test's hooks and sounds out of the shared objects before the base is torn down, so
    // the next test does not inherit them.
    void TearDown() override
    {
        RetrieverHooks::setShared(nullptr);
        Retriever::setInitialServerMessageId(0);
        drain();
        SoundPlayer::resetForTesting();
        EngineServiceFixture::TearDown();
    }

    // The sounds played from now on, heard through a backend of the test's own.
    void listenToSounds()
    {
        // The log is shared between the test and the backend, which the player owns, so it stays
        // readable after the player is reset.
        sounds = std::make_shared<SoundBackendLog>();
        SoundPlayer::sharedInstance().setBackend(std::make_unique<RecordingSoundBackend>(sounds));
    }
    // The file a sound name plays ("bloop.caf" -> "bloop.wav").
    static QString fileOf(const QString &soundName)
    {
        return SoundPlayer::soundFileName(soundName);
    }

    // Counts in order of thread id, so two threads with 2 and 0 unread messages give "2,0", and no
    // threads give an empty string.
    static QString unreadCounts()
    {
        QStringList counts;
        for (const QStringList &row :
             rows(u"SELECT unread_message_count FROM threads ORDER BY thread_id"_s))
            counts.append(row.value(0));
        return counts.join(u',');
    }

    // The reply must be in place before main() asks for it. Draining afterwards lets queued work
    // finish, so callers can check the results at once.
    std::shared_ptr<Retriever> runPass(const QByteArray &inner)
    {
        service.setReply(kPath, xmlReply(inner));
        auto retriever = Retriever::retriever();
        retriever->main();
        drain();
        return retriever;
    }

    int finishedCount() const
    {
        const QList<Notification> finished = postedNamed(Retriever::kDidFinishLoadNotification);
        // Reads the last finish notification; -1 means none was posted, which keeps that case
        // apart from a pass that finished with 0 messages.
        return finished.isEmpty()
                   ? -1
                   : finished.last().userInfo.value(Retriever::kMessageCountKey).toInt();
    }

    std::shared_ptr<RecordingRetrieverHooks> hooks;
    std::shared_ptr<SoundBackendLog> sounds;
};
