/*
 * Checks the bulk read of recipients that belong to threads, and the Recipient objects built from
 * its rows. The first tests compare the rows with what was inserted, including the difference
 * between NULL and an empty string. The last one builds recipients from rows, empties the table so
 * that answers cannot come from there, then puts the rows back and compares each object with one
 * loaded by id. The rows are passed between these steps in a hash keyed by recipient id.
 */
#include "Classes/engine/RecipientStore.h"
#include "EngineFixture.h"

#include <QHash>

// Recipients read for a whole inbox in one statement and built from their rows.
class RecipientRowsTest : public EngineFixture
{
protected:
    // Answers the new recipient's id, as exec gives it for an insert. An omitted name or image URL
    // is a null QVariant and is stored as NULL, unlike u""_s, which is stored as an empty text.
    static qint64 recipient(const QString &destination, int serviceId, const QVariant &name = {},
                            const QVariant &imageUrl = {}, int cannotCall = 0)
    {
        return exec(u"INSERT INTO recipients (destination, chat_service_id, display_name, "
                    "image_url, cannot_call) VALUES (?,?,?,?,?)"_s,
                    {destination, serviceId, name, imageUrl, cannotCall});
    }

    // No threads row is written. The membership row alone makes a recipient count as being in a
    // thread.
    static void member(qint64 threadId, qint64 recipientId)
    {
        exec(u"INSERT INTO thread_recipients (thread_id, recipient_id) VALUES (?,?)"_s,
             {threadId, recipientId});
    }

    static QHash<qint64, RecipientStore::Row> rowsInThreads()
    {
        SqliteConnection connection = SqliteConnection::open();
        const auto read = RecipientStore(connection.handle()).recipientsInThreads();
        EXPECT_TRUE(read.ok());
        QHash<qint64, RecipientStore::Row> byId;
        if (read.ok()) {
            for (const RecipientStore::Row &row : *read) {
                // Checked before the insert because the hash would silently replace an earlier row
                // with the same id and hide the duplicate.
                EXPECT_FALSE(byId.contains(row.recipientId)) << row.recipientId;
                byId.insert(row.recipientId, row);
            }
        }
        return byId;
    }
};

TEST_F(RecipientRowsTest, EveryThreadMemberOnceAndNothingElse)
{
    const qint64 named = recipient(u"+15550001111"_s, 0, u"Ann"_s, u"http://pics/ann.png"_s);
    const qint64 nameless = recipient(u"15550002222"_s, 0, {}, {}, 1);
    const qint64 buddy = recipient(u"Alice@Example"_s, 3, u""_s);
    const qint64 outsider = recipient(u"+15550003333"_s, 0, u"Not in a thread"_s);
    const qint64 deleted = recipient(u"+15550004444"_s, 0, u"Gone"_s);
    // The helper does not set the address book record, so it is added afterwards.
    exec(u"UPDATE recipients SET ab_record_id=42 WHERE recipient_id=?"_s, {nameless});
    member(1, named);
    member(1, nameless);
    member(2, named); // in two threads, read once
    member(2, buddy);
    member(3, deleted);
    // Removed only after it joined thread 3. The read must not make up a row for a member whose
    // recipient no longer exists.
    exec(u"DELETE FROM recipients WHERE recipient_id=?"_s, {deleted});

    const QHash<qint64, RecipientStore::Row> byId = rowsInThreads();

    // Three of the five: the outsider was in no thread, the deleted one is gone, and the one in
    // two threads counts once.
    EXPECT_EQ(byId.size(), 3);
    EXPECT_FALSE(byId.contains(outsider));
    EXPECT_FALSE(byId.contains(deleted));
    struct Case
    {
        qint64 id;
        QString destination;
        int serviceId;
        QString name; // null for NULL
        QString imageUrl;
        std::optional<int> abRecordId;
        bool cannotCall;
    };
    for (const Case &c : {
             Case{named, u"+15550001111"_s, 0, u"Ann"_s, u"http://pics/ann.png"_s, {}, false},
             Case{nameless, u"15550002222"_s, 0, {}, {}, 42, true},
             Case{buddy, u"Alice@Example"_s, 3, u""_s, {}, {}, false},
         }) {
        SCOPED_TRACE(c.id);
        // Has to be fatal, as value() answers a default row for a missing id and the checks below
        // would then compare against that.
        ASSERT_TRUE(byId.contains(c.id));
        const RecipientStore::Row &row = byId.value(c.id);
        EXPECT_EQ(row.destination, c.destination);
        EXPECT_EQ(row.chatServiceId, c.serviceId);
        EXPECT_EQ(row.displayName, c.name);
        // QString treats a null and an empty string as equal, so the comparison above cannot tell
        // them apart. The unnamed recipient must stay null and the one stored with "" must not.
        EXPECT_EQ(row.displayName.isNull(), c.name.isNull());
        EXPECT_EQ(row.imageUrl.isNull(), c.imageUrl.isNull());
        EXPECT_EQ(row.imageUrl, c.imageUrl);
        EXPECT_EQ(row.abRecordId, c.abRecordId);
        EXPECT_EQ(row.cannotCall, c.cannotCall);
    }
}

TEST_F(RecipientRowsTest, NoThreadsGiveNoRows)
{
    recipient(u"+15550001111"_s, 0, u"Ann"_s);
    // A recipient does exist here, so the empty result comes from the missing membership and not
    // from an empty table.
    EXPECT_TRUE(rowsInThreads().isEmpty());
}

// A recipient built from its row answers what one loaded by its id answers, without reading the
// store again.
TEST_F(RecipientRowsTest, RecipientFromItsRowMatchesOneLoadedById)
{
    // The person carries the same number as the linked recipient, whose row stores no name. A name
    // can only reach that recipient through the address book record.
    AddressBookPerson person;
    person.firstName = u"Carl"_s;
    person.lastName = u"Book"_s;
    person.phones.append({u"mobile"_s, u"+15550005555"_s});
    const int record = AddressBook::sharedInstance().addPerson(person);
    const qint64 linked = recipient(u"+15550005555"_s, 0);
    exec(u"UPDATE recipients SET ab_record_id=? WHERE recipient_id=?"_s, {record, linked});
    // The order matters, since the checks at the end pick recipients by their index in this list.
    const QList<qint64> ids = {
        recipient(u"+15550001111"_s, 0, u"Ann"_s, u"http://pics/ann.png"_s),
        recipient(u"15550002222"_s, 0, {}, {}, 1),
        recipient(u"Alice@Example"_s, 3),
        recipient(u"bob"_s, 3, u"Bob Stored"_s),
        recipient(u"someone"_s, 9), // a service that is not running
        recipient(u"+40404"_s, 0),  // the microblog's short code
        recipient(u"40404"_s, 3),   // the same digits on another service
        linked,
    };
    for (const qint64 id : ids)
        member(1, id);
    const QHash<qint64, RecipientStore::Row> byId = rowsInThreads();
    // Fatal because value() below would otherwise build recipients from default rows for the ids
    // that are missing.
    ASSERT_EQ(byId.size(), ids.size());

    QList<std::shared_ptr<Recipient>> fromRows;
    for (const qint64 id : ids)
        fromRows.append(Recipient::recipientWithRow(byId.value(id)));
    // Whatever the built recipients answer now comes from their rows, not from the store.
    exec(u"DELETE FROM recipients"_s);
    // The table is empty at this point, so a recipient that still needed the store could not find
    // its row.
    for (const auto &built : std::as_const(fromRows)) {
        SCOPED_TRACE(built->recipientId());
        EXPECT_TRUE(built->isLoaded());
        EXPECT_FALSE(built->phoneNumber().isEmpty());
        (void)built->compositeNameWithDb(nullptr);
    }
    // No error may have been reported while the recipients answered without their rows in the
    // table.
    EXPECT_TRUE(engineHooks->errors().empty());
    // Loading the same rows one by one, the rows back in place.
    for (const RecipientStore::Row &row : byId)
        exec(u"INSERT INTO recipients (recipient_id, destination, chat_service_id, ab_record_id, "
             "cannot_call, display_name, image_url) VALUES (?,?,?,?,?,?,?)"_s,
             {row.recipientId, row.destination, row.chatServiceId,
              row.abRecordId ? QVariant(*row.abRecordId) : QVariant(), int(row.cannotCall),
              row.displayName.isNull() ? QVariant() : QVariant(row.displayName),
              row.imageUrl.isNull() ? QVariant() : QVariant(row.imageUrl)});

    // The rows are back under their old ids, with NULL where a value was missing, so the built and
    // the loaded object describe the same recipient.
    for (const auto &built : std::as_const(fromRows)) {
        const int id = built->recipientId();
        SCOPED_TRACE(id);
        const auto loaded = Recipient::recipientWithId(id);
        EXPECT_EQ(built->phoneNumberWithDb(nullptr), loaded->phoneNumberWithDb(nullptr));
        EXPECT_EQ(built->chatServiceWithDb(nullptr), loaded->chatServiceWithDb(nullptr));
        EXPECT_EQ(built->abRecordIdWithDb(nullptr), loaded->abRecordIdWithDb(nullptr));
        EXPECT_EQ(built->cannotCallWithDb(nullptr), loaded->cannotCallWithDb(nullptr));
        EXPECT_EQ(built->isAvailableWithDb(nullptr), loaded->isAvailableWithDb(nullptr));
        EXPECT_EQ(built->compositeNameWithDb(nullptr), loaded->compositeNameWithDb(nullptr));
        EXPECT_EQ(built->imageUrlWithDb(nullptr), loaded->imageUrlWithDb(nullptr));
        EXPECT_EQ(built->imageWithDb(nullptr), loaded->imageWithDb(nullptr));
        EXPECT_EQ(built->isTwitterContact(), loaded->isTwitterContact());
        EXPECT_EQ(built->isTeravoxContact(), loaded->isTeravoxContact());
    }
    EXPECT_TRUE(engineHooks->errors().empty());
    // A few values spelled out, so that both sides cannot be wrong together.
    const auto valueOf = [&](int index) {
        return fromRows.at(index);
    };
    EXPECT_EQ(valueOf(0)->compositeNameWithDb(nullptr), u"Ann"_s);
    EXPECT_TRUE(valueOf(1)->cannotCallWithDb(nullptr));
    // The row stores no name for this user, so the expected text has to be derived from something
    // other than the display_name column.
    EXPECT_EQ(valueOf(2)->compositeNameWithDb(nullptr), u"Alice A."_s);
    EXPECT_TRUE(valueOf(2)->isAvailableWithDb(nullptr));
    // Service 9 is not running, so there is no service object to answer.
    EXPECT_EQ(valueOf(4)->chatServiceWithDb(nullptr), nullptr);
    // This recipient was stored with cannot_call 0, so the true value is derived and not read from
    // the column.
    EXPECT_TRUE(valueOf(4)->cannotCallWithDb(nullptr));
    EXPECT_EQ(valueOf(5)->compositeNameWithDb(nullptr), u"Twitter"_s);
    // Index 6 has the digits of index 5 but belongs to service 3, so the number alone must not
    // decide.
    EXPECT_FALSE(valueOf(6)->isTwitterContact());
    // The first and last name of the linked person are joined with a space, "Carl" and "Book", as
    // the row itself has no name.
    EXPECT_EQ(valueOf(7)->compositeNameWithDb(nullptr), u"Carl Book"_s);
}
