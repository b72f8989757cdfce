#pragma once

#include "ThreadMessageStore.h"

#include "Classes/engine/RecipientStore.h"
#include "Classes/engine/StoreStatement.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

class Recipient;

// One party of a thread as the thread screen uses it: its stored row and the name it shows, read
// off the main thread. Deciding what the screen offers (Call, Contact Info, the bottom bar) needs
// nothing more, and a Recipient for sending is made from the row without the database.
struct ThreadParty
{
    RecipientStore::Row row;
    // False when the thread names a recipient that has no row: such a party has no service.
    bool hasRow = false;
    // The destination as the recipient holds it, and the name it shows (the address-book or
    // roster name, else the formatted number).
    QString phoneNumber;
    QString compositeName;

    int recipientId() const { return int(row.recipientId); }
    int abRecordId() const { return row.abRecordId.value_or(0); }
    bool cannotCall() const { return row.cannotCall; }
    // The service's id; nothing for a party without a row.
    std::optional<int> chatServiceId() const
    {
        return hasRow ? std::optional<int>(row.chatServiceId) : std::nullopt;
    }
    // A loaded recipient made from the row (no database access); nullptr without a row.
    std::shared_ptr<Recipient> makeRecipient() const;
};

// Everything the thread screen shows of one thread, read in one go on a worker and handed to the
// main thread as plain values.
struct ThreadSnapshot
{
    qint64 threadId = 0;
    QList<ThreadParty> parties;
    // The parties could not be read (the list is then empty).
    std::optional<StoreError> partiesFailure;
    // The thread's title: the parties' names sorted and joined with ","; null when the parties
    // could not be read.
    QString title;
    QList<BubbleMessage> messages;
    // The messages could not be read (the list is then empty).
    std::optional<StoreError> messagesFailure;

    // Reads the thread on a connection of its own, opened and closed here. Any thread but the
    // main thread's screens, which take it from the thread model.
    static ThreadSnapshot read(qint64 threadId);
    // The same on `db`, which belongs to the calling thread.
    static ThreadSnapshot readWithDb(qint64 threadId, sqlite3 *db);
};
