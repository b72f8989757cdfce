/*
 * Turns each typed operation on recipient rows into one slot of a fixed statement array, chosen by
 * an enum value that also fixes which SQL text the slot holds. A method passes its slot a binder
 * that sets the parameters by position and, where rows come back, a reader that copies the columns
 * into a plain value. Parameter positions start at 1 and column positions at 0, and both must
 * agree with the SQL text kept in MessageStore. Failures travel back in the StoreResult and
 * nothing is reported here, so the caller decides what to do with them.
 */
#include "RecipientStore.h"

#include "MessageStore.h"

#include "Classes/shell/text/KolvoAdditions.h"

namespace {

// Shared by the recipient lookups, so their selects must all return these seven columns in this
// order. A NULL link stays nullopt rather than becoming 0, and any non-zero cannot-call value
// reads as true.
RecipientStore::Row rowOf(const SqliteStatement &row)
{
    return {row.columnInt64(0),
            row.columnText(1),
            row.isNull(2) ? std::nullopt : std::optional<int>(row.columnInt(2)),
            row.columnInt(3) != 0,
            row.columnInt(4),
            row.columnText(5),
            row.columnText(6)};
}

} // namespace

// "+15550100" gives "15550100", and "15550100" gives "+15550100". Only the branch for a leading
// plus strips other characters: "555-0100" keeps its dash and becomes "+555-0100", and an empty
// destination becomes "+".
QString RecipientStore::otherNumberForm(const QString &destination)
{
    if (destination.startsWith(u'+'))
        return KolvoAdditions::digitsOnly(destination);
    return u'+' + destination;
}

RecipientStore::RecipientStore(sqlite3 *db)
{
    // The order must follow the Statement enum, since the position is the only tie between a slot
    // and its SQL. Two swapped entries still compile and run the wrong statement; a missing one
    // leaves a null pointer at the end of the array.
    static constexpr std::array<const char *, StatementCount> kSql = {
        MessageStore::kSelectSenderSql,
        MessageStore::kInsertSenderSql,
        MessageStore::kSelectRecipientByDestinationSql,
        MessageStore::kSelectRecipientByIdSql,
        MessageStore::kSelectRecipientsInThreadsSql,
        MessageStore::kInsertRecipientSql,
        MessageStore::kUpdateDisplayNameAndImageUrlSql,
        MessageStore::kSelectThreadDestinationsSql,
        MessageStore::kSelectLinkSql,
        MessageStore::kUpdateLinkSql,
        MessageStore::kSelectLinkedRecipientsSql,
        MessageStore::kUnlinkSql,
    };
    for (std::size_t i = 0; i < kSql.size(); ++i)
        m_statements[i] = StoreStatement(db, kSql[i]);
}

StoreResult<> RecipientStore::prepare(std::initializer_list<Statement> statements)
{
    for (const Statement statement : statements) {
        // Stops at the first failure, so the statements listed after it are not prepared by this
        // call.
        if (auto prepared = m_statements[statement].prepare(); !prepared)
            return prepared;
    }
    return {};
}

// A failed lookup and an absent sender are different answers: the first is a failed result, the
// second a successful one holding nullopt. A caller that inserts on absence must tell them apart,
// or a busy database could lead to a duplicate row.
StoreResult<std::optional<qint64>> RecipientStore::findSender(const QString &destination,
                                                              int chatServiceId)
{
    return m_statements[SelectSender].first(
        [&](SqliteStatement &statement) {
            statement.bind(1, destination);
            // Only phone numbers (the texting service 0) have another form; a chat-service user
            // id is matched as it stands.
            statement.bind(2,
                           chatServiceId == 0 ? otherNumberForm(destination) : QStringLiteral(""));
            statement.bind(3, chatServiceId);
        },
        [](const SqliteStatement &row) { return row.columnInt64(0); });
}

StoreResult<qint64> RecipientStore::insertSender(const QString &destination, int chatServiceId,
                                                 int cannotCall)
{
    return m_statements[InsertSender].insert([&](SqliteStatement &statement) {
        statement.bind(1, destination);
        statement.bind(2, chatServiceId);
        statement.bind(3, cannotCall);
    });
}

StoreResult<std::optional<RecipientStore::Row>>
RecipientStore::recipientWithDestination(const QString &destination, int chatServiceId)
{
    return m_statements[SelectByDestination].first(
        [&](SqliteStatement &statement) {
            statement.bind(1, destination);
            statement.bind(2, otherNumberForm(destination));
            statement.bind(3, chatServiceId);
        },
        rowOf);
}

StoreResult<std::optional<RecipientStore::Row>> RecipientStore::recipientWithId(qint64 recipientId)
{
    return m_statements[SelectById].first(
        [&](SqliteStatement &statement) { statement.bind(1, recipientId); }, rowOf);
}

StoreResult<QList<RecipientStore::Row>> RecipientStore::recipientsInThreads()
{
    // This query takes no parameters, so there is nothing to bind.
    return m_statements[SelectInThreads].all(kNoValues, rowOf);
}

StoreResult<qint64> RecipientStore::insertRecipient(const QString &destination, int chatServiceId)
{
    return m_statements[InsertRecipient].insert([&](SqliteStatement &statement) {
        statement.bind(1, destination);
        statement.bind(2, chatServiceId);
    });
}

StoreResult<> RecipientStore::updateDisplayNameAndImageUrl(qint64 recipientId, int chatServiceId,
                                                           const QString &displayName,
                                                           const QString &imageUrl)
{
    // The binding order differs from the argument order: the two texts come first, then the row id
    // and the service id.
    return m_statements[UpdateDisplayNameAndImageUrl].run([&](SqliteStatement &statement) {
        statement.bind(1, displayName);
        statement.bind(2, imageUrl);
        statement.bind(3, recipientId);
        statement.bind(4, chatServiceId);
    });
}

StoreResult<QList<RecipientStore::Destination>>
RecipientStore::destinationsOfThread(qint64 threadId)
{
    return m_statements[SelectThreadDestinations].all(
        [&](SqliteStatement &statement) { statement.bind(1, threadId); },
        [](const SqliteStatement &row) {
            return Destination{row.columnText(0), row.columnInt(1)};
        });
}

// Expects bare digits, because the plus is added without looking: "15550100" is searched as itself
// and as "+15550100", while "+15550100" would be searched as "++15550100". The answer is a list
// because both forms may be stored as separate rows.
StoreResult<QList<RecipientStore::Link>> RecipientStore::linksOfNumber(const QString &digits)
{
    return m_statements[SelectLink].all(
        [&](SqliteStatement &statement) {
            statement.bind(1, digits);
            statement.bind(2, u'+' + digits);
        },
        [](const SqliteStatement &row) {
            return Link{row.columnInt64(0),
                        row.isNull(1) ? std::nullopt : std::optional<int>(row.columnInt(1)),
                        row.columnText(2)};
        });
}

// Binds both forms of the number, as linksOfNumber does, so a row stored either way can receive
// the link. The digits must come without a plus here too.
StoreResult<> RecipientStore::link(int abRecordId, const QString &modificationDate,
                                   const QString &digits)
{
    return m_statements[UpdateLink].run([&](SqliteStatement &statement) {
        statement.bind(1, abRecordId);
        statement.bind(2, modificationDate);
        statement.bind(3, digits);
        statement.bind(4, u'+' + digits);
    });
}

StoreResult<QList<RecipientStore::LinkedRecipient>> RecipientStore::linkedRecipients()
{
    return m_statements[SelectLinked].all(kNoValues, [](const SqliteStatement &row) {
        // The destination is column 3, not 2; column 2 of this select is not read.
        return LinkedRecipient{row.columnInt64(0), row.columnInt(1), row.columnText(3)};
    });
}

// Takes a row id where link takes a number, so an id from linkedRecipients can be passed straight
// in.
StoreResult<> RecipientStore::unlink(qint64 recipientId)
{
    return m_statements[Unlink].run(
        [&](SqliteStatement &statement) { statement.bind(1, recipientId); });
}
