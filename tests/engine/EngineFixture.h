/*
 * Gives engine tests a known starting state and the helpers to inspect it. SetUp extends
 * ShellFixture by rebuilding the database, resetting shared instances and registering two chat
 * services; TearDown drops queued work before the base fixture takes its part down. addService
 * puts services into the manager, while exec and rows reach the store through plain SQL on a
 * connection of their own, bypassing the engine's classes. SQLite errors reported to the hooks are
 * collected by RecordingEngineHooks, where a test can read them.
 */
#pragma once

#include "Classes/engine/ChatService.h"
#include "Classes/engine/ChatServiceManager.h"
#include "Classes/engine/EngineHooks.h"
#include "Classes/engine/Recipient.h"
#include "Classes/engine/ReversePhoneLookup.h"
#include "Classes/shell/network/NetworkOperation.h"
#include "Classes/shell/store/SqliteConnection.h"
#include "Classes/shell/store/SqliteStatement.h"
#include "platform/foundation/Localizer.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Scheduler.h"
#include "platform/services/AddressBook.h"
#include "tests/shell/ShellFixture.h"

#include <sqlite3.h>

#include <functional>
#include <map>
#include <mutex>
#include <vector>

// The texting service's rule, reduced: "+" and digits, a ten-digit number gets a leading "1",
// anything else its digits.
inline QString normalizeTexting(const QString &number)
{
    // The plus is looked for in the original text, since the digits alone no longer show it: "+1
    // 555 222 3333" gives "+15552223333".
    const QString digits = KolvoAdditions::digitsOnly(number);
    if (number.startsWith(u'+'))
        return u'+' + digits;
    // "(555) 222-3333" gives "15552223333", while ten digits that already start with 1, such as
    // "1552223333", stay as they are.
    if (digits.size() == 10 && !digits.startsWith(u'1'))
        return u'1' + digits;
    return digits;
}

// A plain chat service whose normalisation the test chooses.
class TestChatService : public ChatService
{
public:
    using Normalizer = std::function<QString(const QString &)>;
    using ChatService::ChatService;

    // The rule is copied under the lock and called after the lock is released, so a rule may
    // itself call setNormalizer without deadlocking. With no rule set, the number comes back
    // unchanged.
    QString normalizedPhoneNumber(const QString &number) const override
    {
        Normalizer rule;
        {
            std::lock_guard lock(m_ruleMutex);
            rule = m_rule;
        }
        return rule ? rule(number) : number;
    }
    // A call already running on another thread finishes with its own copy of the earlier rule.
    void setNormalizer(Normalizer rule)
    {
        std::lock_guard lock(m_ruleMutex);
        m_rule = std::move(rule);
    }

private:
    mutable std::mutex m_ruleMutex;
    Normalizer m_rule;
};

// Stores reported errors instead of showing them. The mutex lets an error arrive on one thread
// while a test reads on another.
class RecordingEngineHooks : public EngineHooks
{
public:
    void showSqliteError(int resultCode, const QString &message) override
    {
        std::lock_guard lock(m_mutex);
        m_errors.push_back({resultCode, message});
    }
    // Returns a copy, so the caller can walk through it while further errors are added.
    std::vector<std::pair<int, QString>> errors() const
    {
        std::lock_guard lock(m_mutex);
        return m_errors;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::pair<int, QString>> m_errors;
};

// A fresh store built by the real script, a fresh address book, the texting service (0) and a
// chat service (3) with a roster, and recording hooks.
class EngineFixture : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        markLaunchedBefore();
        Localizer::setTable({});
        ASSERT_EQ(Database::sharedInstance().createIfNecessaryWithForce(true), 0);
        AddressBook::resetSharedInstanceForTesting();
        Scheduler::resetShared();
        ReversePhoneLookup::resetForTesting();
        ChatServiceManager::resetSharedInstanceForTesting();
        engineHooks = std::make_shared<RecordingEngineHooks>();
        // The engine and the test share this one object, so errors reported through the hooks show
        // up in engineHooks->errors().
        EngineHooks::setShared(engineHooks);
        // The services are registered with the shared manager, so this has to follow the manager's
        // reset above.
        texting = addService(0, u"ZURUZ"_s, {}, normalizeTexting);
        // The roster has one full entry with a mixed-case id, and one with no name or presence and
        // a blank picture address. No rule is passed, so this service returns numbers unchanged.
        chat = addService(3, u"Chat"_s,
                          QVariantList{QVariantMap{{u"id"_s, u"Alice@Example"_s},
                                                   {u"display_name"_s, u"Alice A."_s},
                                                   {u"presence"_s, u"available"_s},
                                                   {u"pic_url"_s, u"http://pics/alice.png"_s}},
                                       QVariantMap{{u"id"_s, u"bob"_s}, {u"pic_url"_s, u"  "_s}}});
    }

    void TearDown() override
    {
        // Nothing a test queued may still run once the data folder and the application are
        // gone.
        NetworkOperation::resetQueueForTesting();
        ReversePhoneLookup::resetForTesting();
        Scheduler::resetShared();
        ChatServiceManager::resetSharedInstanceForTesting();
        // The engineHooks member still holds the recorder, so it lives until the fixture is
        // destroyed.
        EngineHooks::setShared(nullptr);
        ShellFixture::TearDown();
    }

    // Registers a plain service with the roster (its items get their "chat_service").
    static std::shared_ptr<TestChatService> addService(int serviceId, const QString &name,
                                                       const QVariantList &roster,
                                                       TestChatService::Normalizer normalize = {})
    {
        auto service = ChatService::create<TestChatService>(
            {{u"id"_s, QString::number(serviceId)}, {u"name"_s, name}});
        // The rule and the roster are set before the service joins the manager, so whoever finds
        // it there sees it complete.
        service->setNormalizer(std::move(normalize));
        QVariantList items;
        for (const QVariant &entry : roster) {
            QVariantMap item = entry.toMap();
            // The reference is weak because the service holds the roster; a strong one in its
            // items would form a cycle and keep the service alive.
            item.insert(ChatService::kChatServiceKey,
                        QVariant::fromValue(ChatService::WeakRef(service)));
            items.append(item);
        }
        // With no entries the service still gets a list, an empty one, and not a null pointer.
        service->setRosterObjects(std::make_shared<const QVariantList>(items));
        ChatServiceManager::sharedInstance().addChatService(service);
        return service;
    }

    // Runs a statement that carries its values as bound texts or integers.
    static qint64 exec(const QString &sql, const QVariantList &values = {})
    {
        SqliteConnection connection = SqliteConnection::open();
        SqliteStatement statement(connection, sql);
        EXPECT_TRUE(statement.isValid()) << sql.toStdString();
        bindAll(statement, values);
        // A statement that returns rows stops at SQLITE_ROW and fails here; queries belong in
        // rows().
        EXPECT_EQ(statement.step(), SQLITE_DONE) << sql.toStdString();
        // Useful after an INSERT. The connection is new, so there is no earlier insert for it to
        // report after other statements.
        return connection.lastInsertRowId();
    }

    // The rows of a query, each a list of column texts (a null text for NULL).
    static QList<QStringList> rows(const QString &sql, const QVariantList &values = {})
    {
        SqliteConnection connection = SqliteConnection::open();
        SqliteStatement statement(connection, sql);
        EXPECT_TRUE(statement.isValid()) << sql.toStdString();
        bindAll(statement, values);
        QList<QStringList> result;
        while (statement.step() == SQLITE_ROW) {
            QStringList row;
            for (int column = 0; column < statement.columnCount(); ++column)
                row.append(statement.columnText(column));
            result.append(row);
        }
        return result;
    }

    static int countRows(const QString &table)
    {
        // SQLite cannot bind a table name, so it is joined into the text. value(0) falls back to a
        // default when there is no row, which makes the count 0 instead of reading out of range.
        return rows(u"SELECT count(*) FROM "_s + table).value(0).value(0).toInt();
    }

    static qint64 insertRecipient(const QString &destination, int serviceId)
    {
        // Writes the row without going through Recipient, so the destination is stored exactly as
        // given.
        return exec(u"INSERT INTO recipients (destination, chat_service_id) VALUES (?,?)"_s,
                    {destination, serviceId});
    }

    std::shared_ptr<RecordingEngineHooks> engineHooks;
    // Both services are held as the base type; a test that wants setNormalizer has to cast to
    // TestChatService.
    std::shared_ptr<ChatService> texting;
    std::shared_ptr<ChatService> chat;

private:
    static void bindAll(SqliteStatement &statement, const QVariantList &values)
    {
        // SQLite numbers its parameters from 1 and the list from 0, hence i + 1. What is neither
        // null nor a string is bound as an integer, so true becomes 1 and a double would lose its
        // fraction.
        for (int i = 0; i < values.size(); ++i) {
            const QVariant &value = values.at(i);
            if (!value.isValid() || value.isNull())
                statement.bindNull(i + 1);
            else if (value.typeId() == QMetaType::QString)
                statement.bind(i + 1, value.toString());
            else
                statement.bind(i + 1, value.toLongLong());
        }
    }
};
