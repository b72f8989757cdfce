#pragma once

#include "Classes/engine/StoreStatement.h"

#include <QList>
#include <QString>

#include <array>
#include <initializer_list>
#include <optional>

struct sqlite3;

// The typed operations on the recipients table (statements in MessageStore's catalogue): the
// receive pass's senders, the recipients' own rows, a thread's destinations and the
// address-book links. A destination on the texting service (0) is looked up under both of its
// number forms; on any other service as it stands.
//
// Threading: works on the connection it was given, which belongs to one thread; it takes no lock
// of its own. Statements are prepared on first use and kept while the store lives.
class RecipientStore
{
public:
    // The statements of this store, for prepare().
    enum Statement {
        SelectSender,
        InsertSender,
        SelectByDestination,
        SelectById,
        SelectInThreads,
        InsertRecipient,
        UpdateDisplayNameAndImageUrl,
        SelectThreadDestinations,
        SelectLink,
        UpdateLink,
        SelectLinked,
        Unlink,
        StatementCount
    };

    // One recipient's row; null texts for NULL.
    struct Row
    {
        qint64 recipientId = 0;
        QString destination;
        std::optional<int> abRecordId;
        bool cannotCall = false;
        int chatServiceId = 0;
        QString displayName;
        QString imageUrl;
    };

    // A destination of a thread, as stored (not normalised again).
    struct Destination
    {
        QString destination;
        int chatServiceId = 0;
    };

    // The address-book link of a row holding a number; a null date for NULL.
    struct Link
    {
        qint64 recipientId = 0;
        std::optional<int> abRecordId;
        QString modificationDate;
    };

    // A row linked to an address-book person.
    struct LinkedRecipient
    {
        qint64 recipientId = 0;
        int abRecordId = 0;
        QString destination;
    };

    // A number's other form: one beginning with "+" also as its digits alone, any other as "+"
    // followed by it.
    static QString otherNumberForm(const QString &destination);

    explicit RecipientStore(sqlite3 *db);

    // Prepares the statements now, in order; the first failure.
    StoreResult<> prepare(std::initializer_list<Statement> statements);

    // The receive pass's sender: found by both number forms on the texting service, as it stands
    // on another; inserted with the cannot-call flag. The insert answers the new id.
    StoreResult<std::optional<qint64>> findSender(const QString &destination, int chatServiceId);
    StoreResult<qint64> insertSender(const QString &destination, int chatServiceId, int cannotCall);

    // A recipient's row by its destination (and that destination's other form) on its service,
    // or by its id; nothing when there is none.
    StoreResult<std::optional<Row>> recipientWithDestination(const QString &destination,
                                                             int chatServiceId);
    StoreResult<std::optional<Row>> recipientWithId(qint64 recipientId);
    // The rows of every recipient of any thread, in one statement, in the order SQLite returns
    // them; a member id without a recipients row gives nothing.
    StoreResult<QList<Row>> recipientsInThreads();
    // Answers the new id; cannot_call is left to its default.
    StoreResult<qint64> insertRecipient(const QString &destination, int chatServiceId);
    // Null texts store NULL.
    StoreResult<> updateDisplayNameAndImageUrl(qint64 recipientId, int chatServiceId,
                                               const QString &displayName, const QString &imageUrl);

    // The destinations of a thread's recipients, in the order SQLite returns them.
    StoreResult<QList<Destination>> destinationsOfThread(qint64 threadId);

    // Address-book links of the texting service's rows holding a number given as its digits
    // (found as the digits and as "+" and the digits).
    StoreResult<QList<Link>> linksOfNumber(const QString &digits);
    StoreResult<> link(int abRecordId, const QString &modificationDate, const QString &digits);
    StoreResult<QList<LinkedRecipient>> linkedRecipients();
    StoreResult<> unlink(qint64 recipientId);

private:
    std::array<StoreStatement, StatementCount> m_statements;
};
