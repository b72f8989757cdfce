/*
 * Loads what one thread shows into plain values: its parties, a title built from their names, and
 * its messages. read() opens a connection and hands it to readWithDb(), which does all the
 * querying. Parties and messages fail independently, each into its own error field, so a caller
 * has to look at both before taking an empty list to mean there is nothing.
 */
#include "ThreadSnapshot.h"

#include "Classes/engine/Recipient.h"
#include "Classes/shell/store/SqliteConnection.h"
#include "Classes/shell/text/KolvoAdditions.h"

#include <QSet>
#include <QStringList>

#include <algorithm>
#include <limits>

std::shared_ptr<Recipient> ThreadParty::makeRecipient() const
{
    return hasRow ? Recipient::recipientWithRow(row) : nullptr;
}

ThreadSnapshot ThreadSnapshot::read(qint64 threadId)
{
    SqliteConnection connection = SqliteConnection::open();
    if (!connection.isOpen()) {
        ThreadSnapshot snapshot;
        snapshot.threadId = threadId;
        // Without a connection neither half can be read, so both carry the same error.
        snapshot.partiesFailure = StoreError::couldNotOpen(connection);
        snapshot.messagesFailure = snapshot.partiesFailure;
        return snapshot;
    }
    return readWithDb(threadId, connection.handle());
}

ThreadSnapshot ThreadSnapshot::readWithDb(qint64 threadId, sqlite3 *db)
{
    ThreadSnapshot snapshot;
    snapshot.threadId = threadId;
    ThreadMessageStore store(db);

    const auto ids = store.recipientIds(threadId);
    if (!ids.ok()) {
        snapshot.partiesFailure = ids.error();
    } else {
        RecipientStore recipients(db);
        QStringList names;
        QSet<qint64> named;
        for (const qint64 id : *ids) {
            ThreadParty party;
            // Set before the lookup, so that a party without a row still reports its recipient id.
            party.row.recipientId = id;
            const auto row = recipients.recipientWithId(id);
            if (!row.ok()) {
                // One failed lookup discards the parties gathered so far, since a partial list
                // would pass for a whole one. The messages are still read below.
                snapshot.partiesFailure = row.error();
                snapshot.parties.clear();
                names.clear();
                break;
            }
            if (row->has_value()) {
                party.row = **row;
                party.hasRow = true;
                // The name as the recipient gives it (address book, roster or the number), read
                // here, on the row just read: the recipient does not go back to the store.
                const std::shared_ptr<Recipient> recipient = Recipient::recipientWithRow(party.row);
                party.phoneNumber = recipient->phoneNumber();
                party.compositeName = recipient->compositeNameWithDb(db);
            }
            // An id listed twice gives two parties but one name in the title. Ids outside 1 to the
            // int maximum give no name.
            if (!named.contains(id) && id > 0 && id <= std::numeric_limits<int>::max()) {
                named.insert(id);
                QString name = party.compositeName;
                if (KolvoAdditions::isBlank(name))
                    name = KolvoAdditions::stringAsPhoneNumber(party.phoneNumber);
                if (!KolvoAdditions::isBlank(name))
                    names.append(name);
            }
            snapshot.parties.append(party);
        }
        if (!snapshot.partiesFailure) {
            // compare() orders by UTF-16 code units, not by locale: "Zoe" and "adam" give
            // "Zoe,adam".
            std::sort(names.begin(), names.end(),
                      [](const QString &a, const QString &b) { return a.compare(b) < 0; });
            snapshot.title = names.join(u',');
        }
    }

    auto messages = store.messages(threadId);
    if (!messages.ok())
        snapshot.messagesFailure = messages.error();
    else
        snapshot.messages = *messages;
    return snapshot;
}
