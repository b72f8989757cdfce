/*
 * Checks how a recipient object combines a database row, an address book person and a chat roster
 * entry into one name, number, picture and service. A test seeds rows, people or settings, makes a
 * recipient from an id or a number, and reads it back. Getters ending in WithDb load the row on
 * first use and then answer from memory; plain ones such as phoneNumber() return what is held
 * without loading. Database failures are collected in engineHooks, and invalidate() makes the next
 * WithDb getter read the row again.
 */
#include "Classes/engine/TeravoxContact.h"
#include "EngineFixture.h"
#include "platform/foundation/KeyedArchive.h"

#include <QBuffer>
#include <QFile>
#include <QPainter>

#include <atomic>
#include <thread>

// Adds helpers for address book people and for pictures whose pixels are known; rows, services and
// error hooks come from the base fixture.
class RecipientTest : public EngineFixture
{
protected:
    // Returns the record id the address book gave the person. A recipient is tied to that person
    // when link() writes this id into its row.
    static int addPerson(const QString &first, const QString &last, const QStringList &phones,
                         const QByteArray &imageData = {})
    {
        AddressBookPerson person;
        person.firstName = first;
        person.lastName = last;
        for (const QString &phone : phones)
            person.phones.append({u"mobile"_s, phone});
        person.imageData = imageData;
        return AddressBook::sharedInstance().addPerson(person);
    }

    // Works on the row alone, so a recipient that has already loaded would not notice. The tests
    // link before their first WithDb getter.
    static void link(qint64 recipientId, int recordId)
    {
        exec(u"UPDATE recipients SET ab_record_id=? WHERE recipient_id=?"_s,
             {recordId, recipientId});
    }

    // Three vertical bands: red, green, blue.
    static QImage bands(int width, int height)
    {
        // The pixels start uninitialised, so the three rectangles must cover the whole image
        // between them.
        QImage image(width, height, QImage::Format_RGB32);
        QPainter painter(&image);
        painter.fillRect(0, 0, width / 3, height, Qt::red);
        // The middle band takes what is left by the integer division: a width of 100 gives 33, 34
        // and 33.
        painter.fillRect(width / 3, 0, width - 2 * (width / 3), height, Qt::green);
        painter.fillRect(width - width / 3, 0, width / 3, height, Qt::blue);
        return image;
    }

    static QByteArray png(const QImage &image)
    {
        QByteArray data;
        // The buffer writes straight into data, so the array holds the finished PNG once save()
        // returns.
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return data;
    }
};

TEST_F(RecipientTest, PhoneNumberIsNormalisedByItsServiceAndFoundInEitherForm)
{
    // Stored without a plus and looked up as a ten-digit number with punctuation: the service
    // strips the punctuation and puts the country code 1 in front.
    const qint64 withoutPlus = insertRecipient(u"15552223333"_s, 0);
    auto recipient = Recipient::recipientWithPhoneNumber(u"(555) 222-3333"_s, texting);
    EXPECT_EQ(recipient->phoneNumber(), u"15552223333"_s);
    // Normalising needs no database, so the number is ready while the row is still unread.
    EXPECT_FALSE(recipient->isLoaded());
    // This getter does the lookup, with the destination and the service as its key.
    EXPECT_EQ(recipient->recipientIdWithDb(nullptr), withoutPlus);

    // The reverse case: the row has the plus and the number asked for does not.
    const qint64 withPlus = insertRecipient(u"+4915112345678"_s, 0);
    auto other = Recipient::recipientWithPhoneNumber(u"4915112345678"_s, texting);
    EXPECT_EQ(other->recipientIdWithDb(nullptr), withPlus);
    EXPECT_TRUE(engineHooks->errors().empty());
}

TEST_F(RecipientTest, LookupByDestinationKeepsToTheRecipientsService)
{
    // The same text is a phone number on one service and a user id on another.
    const qint64 phoneRow = insertRecipient(u"+15552223333"_s, 0);
    auto buddy = Recipient::recipientWithPhoneNumber(u"15552223333"_s, chat);
    // An id of 0 means no row was found. The texting row has the same digits but belongs to
    // service 0, so it must not match.
    EXPECT_EQ(buddy->recipientIdWithDb(nullptr), 0);
    EXPECT_EQ(buddy->getChatService(), chat);

    const qint64 buddyRow = insertRecipient(u"15552223333"_s, 3);
    // A fresh recipient is made, so the answer cannot be left over from the earlier failed lookup.
    auto again = Recipient::recipientWithPhoneNumber(u"15552223333"_s, chat);
    EXPECT_EQ(again->recipientIdWithDb(nullptr), buddyRow);
    EXPECT_NE(buddyRow, phoneRow);
}

TEST_F(RecipientTest, RecipientWithIdTakesDestinationAndServiceFromTheRow)
{
    const qint64 id = insertRecipient(u"Alice@Example"_s, 3);
    // Factories and setters take the id as an int while inserted row ids are qint64, hence the
    // casts throughout.
    auto recipient = Recipient::recipientWithId(int(id));
    // The case of the user id is kept as stored; a chat id is not rewritten the way a phone number
    // is.
    EXPECT_EQ(recipient->phoneNumberWithDb(nullptr), u"Alice@Example"_s);
    // Service id 3 in the row is turned into the chat service object.
    EXPECT_EQ(recipient->chatServiceWithDb(nullptr), chat);
    EXPECT_TRUE(recipient->isLoaded());
}

TEST_F(RecipientTest, AMissingRowLeavesTheRecipientAsItWas)
{
    // This test inserts no rows, so 999 finds nothing. The recipient keeps its id but has no
    // number and no service.
    auto byId = Recipient::recipientWithId(999);
    EXPECT_EQ(byId->phoneNumberWithDb(nullptr), QString());
    EXPECT_EQ(byId->recipientIdWithDb(nullptr), 999);
    // The offline text is the name given when the service is unknown.
    EXPECT_EQ(byId->compositeNameWithDb(nullptr), u"Offline/Name unavailable"_s);
    EXPECT_TRUE(byId->cannotCallWithDb(nullptr));
    EXPECT_FALSE(byId->isAvailableWithDb(nullptr));

    auto byNumber = Recipient::recipientWithPhoneNumber(u"+15550001111"_s, texting);
    // A number without a row keeps the number and service it was made with, and its id stays 0.
    EXPECT_EQ(byNumber->recipientIdWithDb(nullptr), 0);
    EXPECT_EQ(byNumber->phoneNumberWithDb(nullptr), u"+15550001111"_s);
    EXPECT_EQ(byNumber->chatServiceWithDb(nullptr), texting);
    // Differs from the case above because the service is known here, and texting allows calls
    // unless the row forbids them.
    EXPECT_FALSE(byNumber->cannotCallWithDb(nullptr));
    EXPECT_TRUE(engineHooks->errors().empty());
    // Looking up a missing destination must not create a row; that is left to findOrCreate and
    // addWithDb.
    EXPECT_EQ(countRows(u"recipients"_s), 0);
}

TEST_F(RecipientTest, NamesForEachServiceCase)
{
    const int named = addPerson(u"Ann"_s, u"Lee"_s, {u"555 222 3333"_s});
    // A person who exists but has neither first nor last name, so the link resolves and still
    // yields no name.
    const int nameless = addPerson(QString(), QString(), {u"555 222 4444"_s});
    // A record id that belongs to neither person added above, as when a contact has been deleted
    // after linking.
    const int gone = 999;
    const qint64 linked = insertRecipient(u"+15552223333"_s, 0);
    const qint64 linkedNameless = insertRecipient(u"+15552224444"_s, 0);
    const qint64 linkedGone = insertRecipient(u"+15552225555"_s, 0);
    const qint64 unlinked = insertRecipient(u"+15552226666"_s, 0);
    const qint64 buddy = insertRecipient(u"alice@example"_s, 3);
    const qint64 stranger = insertRecipient(u"carol"_s, 3);
    // No service answers to id 9, so this row ends up with the same name as a recipient without a
    // service.
    const qint64 unknownService = insertRecipient(u"dave"_s, 9);
    link(linked, named);
    link(linkedNameless, nameless);
    link(linkedGone, gone);

    // The expected text comes from the same formatter the name falls back to, so the test checks
    // the choice of fallback and not the format itself.
    const auto formatted = [](const QString &number) {
        return KolvoAdditions::stringAsPhoneNumber(number);
    };
    const std::vector<std::pair<qint64, QString>> cases = {
        {linked, u"Ann Lee"_s},
        {linkedNameless, formatted(u"+15552224444"_s)},
        {linkedGone, formatted(u"+15552225555"_s)},
        {unlinked, formatted(u"+15552226666"_s)},
        // The roster matches ids ignoring case.
        {buddy, u"Alice A."_s},
        {stranger, u"Chat/Name unavailable"_s},
        {unknownService, u"Offline/Name unavailable"_s},
    };
    for (const auto &[id, name] : cases) {
        // Adds the row id to a failure message, since the cases share one expectation.
        SCOPED_TRACE(id);
        auto recipient = Recipient::recipientWithId(int(id));
        EXPECT_EQ(recipient->compositeNameWithDb(nullptr), name);
    }
}

TEST_F(RecipientTest, AStoredDisplayNameWinsAndIsKeptUntilInvalidated)
{
    const qint64 id = insertRecipient(u"carol"_s, 3);
    // The stored name replaces the text carol would otherwise get, as the end of this test shows.
    exec(u"UPDATE recipients SET display_name=?, image_url=? WHERE recipient_id=?"_s,
         {u"Carol C."_s, u"http://pics/carol.png"_s, id});
    auto recipient = Recipient::recipientWithId(int(id));
    EXPECT_EQ(recipient->compositeNameWithDb(nullptr), u"Carol C."_s);
    EXPECT_EQ(recipient->imageUrlWithDb(nullptr), u"http://pics/carol.png"_s);

    // Clears the row behind the recipient's back. It has loaded already, so the next getter must
    // still give the old name.
    exec(u"UPDATE recipients SET display_name=NULL, image_url=NULL"_s);
    EXPECT_EQ(recipient->compositeNameWithDb(nullptr), u"Carol C."_s);
    // Drops the held name and picture address, so the getters below read the row again and find
    // both columns empty.
    recipient->invalidate();
    EXPECT_EQ(recipient->compositeNameWithDb(nullptr), u"Chat/Name unavailable"_s);
    EXPECT_EQ(recipient->imageUrlWithDb(nullptr), QString());
}

TEST_F(RecipientTest, CannotCallAndAvailability)
{
    const qint64 phone = insertRecipient(u"+15552223333"_s, 0);
    // The insert returns the new row id. Here the cannot_call column is what forbids calling, as
    // the service is the same as in the first row.
    const qint64 blocked =
        exec(u"INSERT INTO recipients (destination, chat_service_id, cannot_call) VALUES (?,0,1)"_s,
             {u"+15552227777"_s});
    const qint64 buddy = insertRecipient(u"Alice@Example"_s, 3);
    const qint64 awayBuddy = insertRecipient(u"bob"_s, 3);
    struct Case
    {
        qint64 id;
        bool cannotCall;
        bool available;
    };
    // Chat rows cannot be called whatever their availability, and texting rows are never shown as
    // available. Of the two chat users, one is available and one is not.
    for (const Case &c : {Case{phone, false, false}, Case{blocked, true, false},
                          Case{buddy, true, true}, Case{awayBuddy, true, false}}) {
        SCOPED_TRACE(c.id);
        auto recipient = Recipient::recipientWithId(int(c.id));
        EXPECT_EQ(recipient->cannotCallWithDb(nullptr), c.cannotCall);
        EXPECT_EQ(recipient->isAvailableWithDb(nullptr), c.available);
    }
    // The number matches a stored texting row, yet without a service the recipient counts as
    // uncallable, unavailable and nameless.
    auto withoutService = Recipient::recipientWithPhoneNumber(u"+15552223333"_s, nullptr);
    EXPECT_TRUE(withoutService->cannotCallWithDb(nullptr));
    EXPECT_FALSE(withoutService->isAvailableWithDb(nullptr));
    EXPECT_EQ(withoutService->compositeNameWithDb(nullptr), u"Offline/Name unavailable"_s);
}

TEST_F(RecipientTest, PictureUrlComesFromTheRosterUnlessBlank)
{
    // No rows are inserted in this test, so an address can come only from the roster.
    auto alice = Recipient::recipientWithPhoneNumber(u"Alice@Example"_s, chat);
    EXPECT_EQ(alice->imageUrlWithDb(nullptr), u"http://pics/alice.png"_s);
    auto bob = Recipient::recipientWithPhoneNumber(u"bob"_s, chat);
    // Null and empty QStrings compare equal, so this asks only that there is no text.
    EXPECT_EQ(bob->imageUrlWithDb(nullptr), QString());
    // The picture needs the exact id.
    auto lower = Recipient::recipientWithPhoneNumber(u"alice@example"_s, chat);
    // Stricter than the name lookup, which would find this same user in lower case.
    EXPECT_EQ(lower->imageUrlWithDb(nullptr), QString());
}

TEST_F(RecipientTest, SpecialContacts)
{
    // No settings have been given yet, so the built-in number and the bundled picture apply.
    auto twitter = Recipient::recipientWithPhoneNumber(u"+40404"_s, texting);
    EXPECT_EQ(twitter->compositeNameWithDb(nullptr), u"Twitter"_s);
    EXPECT_EQ(twitter->imageUrlWithDb(nullptr), u"bundle://twitter-logo-50x50@2x.png"_s);
    EXPECT_TRUE(twitter->isTwitterContact());
    // The two kinds of special contact exclude each other here; matching one must not make the
    // other true.
    EXPECT_FALSE(twitter->isTeravoxContact());

    // The number is asked for rather than written out, so the check follows whatever default is in
    // force.
    auto service =
        Recipient::recipientWithPhoneNumber(TeravoxContact::servicePhoneNumber(), texting);
    EXPECT_EQ(service->compositeNameWithDb(nullptr), u"Kolvo"_s);
    EXPECT_EQ(service->imageUrlWithDb(nullptr), u"bundle://contact-logo-50x50@2x.png"_s);

    // The contact number is given with spaces and brackets on purpose: it must still match the
    // normalised +18005550100 used below.
    Settings::sharedInstance().setInitializedSettings({
        {u"QZContactIPhone"_s, u"+1 (800) 555-0100"_s},
        {u"QZContactImage"_s, u"http://pics/us.png"_s},
        {u"TwitterContactPhone"_s, u"21212"_s},
        {u"TwitterContactImage"_s, u"http://pics/bird.png"_s},
    });
    auto configured = Recipient::recipientWithPhoneNumber(u"+18005550100"_s, texting);
    EXPECT_EQ(configured->compositeNameWithDb(nullptr), u"Kolvo"_s);
    EXPECT_EQ(configured->imageUrlWithDb(nullptr), u"http://pics/us.png"_s);
    auto shortCode = Recipient::recipientWithPhoneNumber(u"21212"_s, texting);
    EXPECT_EQ(shortCode->compositeNameWithDb(nullptr), u"Twitter"_s);
    EXPECT_EQ(shortCode->imageUrlWithDb(nullptr), u"http://pics/bird.png"_s);
    // The configured short code replaces the built-in one and is not added to it, so the former
    // number is now an ordinary recipient.
    auto oldShortCode = Recipient::recipientWithPhoneNumber(u"+40404"_s, texting);
    EXPECT_FALSE(oldShortCode->isTwitterContact());

    // A user id of another service with the same digits is not the service.
    auto impostor = Recipient::recipientWithPhoneNumber(u"18005550100"_s, chat);
    // The name falls through to the usual one for a chat user missing from the roster.
    EXPECT_EQ(impostor->compositeNameWithDb(nullptr), u"Chat/Name unavailable"_s);
    EXPECT_FALSE(impostor->isTeravoxContact());
}

TEST_F(RecipientTest, FindOrCreateStoresANewDestinationOnceWithoutCannotCall)
{
    // With no row to find, one is inserted and its id put into the returned recipient.
    auto created =
        Recipient::findOrCreateRecipientWithPhoneNumber(u"555-222-3333"_s, texting, true, nullptr);
    ASSERT_GT(created->recipientId(), 0);
    // The destination is stored in normalised form, and cannot_call stays 0 although true was
    // passed as the third argument.
    EXPECT_EQ(rows(u"SELECT destination, chat_service_id, cannot_call FROM recipients"_s),
              (QList<QStringList>{{u"15552223333"_s, u"0"_s, u"0"_s}}));

    SqliteConnection connection = SqliteConnection::open();
    // The plus form must match the row stored without one; otherwise the same person would get a
    // second row.
    auto found = Recipient::findOrCreateRecipientWithPhoneNumber(u"+15552223333"_s, texting, false,
                                                                 connection.handle());
    EXPECT_EQ(found->recipientId(), created->recipientId());
    // A connection passed in stays the caller's; the call must not close it.
    EXPECT_TRUE(connection.isOpen());
    EXPECT_EQ(countRows(u"recipients"_s), 1);
}

TEST_F(RecipientTest, FindOrCreateInsertsNothingWhenTheLookupFails)
{
    // The row being looked for does exist. If a failed lookup were taken for a missing row, the
    // insert would add a duplicate.
    insertRecipient(u"15552223333"_s, 0);
    // Readers are not blocked by a writer in WAL mode; a connection in exclusive locking mode
    // keeps everyone else out.
    SqliteConnection holder = SqliteConnection::open();
    ASSERT_EQ(holder.exec(u"PRAGMA locking_mode=EXCLUSIVE"_s), SQLITE_OK);
    ASSERT_EQ(holder.exec(u"BEGIN EXCLUSIVE"_s), SQLITE_OK);
    SqliteConnection impatient = SqliteConnection::open();
    // Without a wait the lock shows up at once as SQLITE_BUSY, instead of after a timeout.
    sqlite3_busy_timeout(impatient.handle(), 0);

    auto recipient = Recipient::findOrCreateRecipientWithPhoneNumber(u"555-222-3333"_s, texting,
                                                                     false, impatient.handle());
    // The caller still gets an object, and the id of 0 tells it that nothing was found or stored.
    EXPECT_EQ(recipient->recipientId(), 0);
    // Exactly one error: the failed lookup is reported and no insert is tried after it.
    ASSERT_EQ(engineHooks->errors().size(), 1u);
    EXPECT_EQ(engineHooks->errors().front().first, SQLITE_BUSY);
    ASSERT_EQ(holder.exec(u"COMMIT"_s), SQLITE_OK);
    // In exclusive locking mode a commit does not give up the lock. The connection has to be
    // closed before countRows can read the table.
    holder.close();
    EXPECT_EQ(countRows(u"recipients"_s), 1);
}

TEST_F(RecipientTest, LoadFailuresAreReportedAndCountAsLoaded)
{
    SqliteConnection connection = SqliteConnection::open();
    // Dropping the table makes the load fail with a plain SQL error, unlike a query that simply
    // finds no row.
    ASSERT_EQ(connection.exec(u"DROP TABLE recipients"_s), SQLITE_OK);
    auto recipient = Recipient::recipientWithId(4);
    EXPECT_EQ(recipient->phoneNumberWithDb(connection.handle()), QString());
    // Marking a failed load as loaded keeps each later getter from repeating the query and the
    // report. Only an invalidation would allow another try.
    EXPECT_TRUE(recipient->isLoaded());
    ASSERT_EQ(engineHooks->errors().size(), 1u);
    EXPECT_EQ(engineHooks->errors().front().first, SQLITE_ERROR);
    // Loaded once: no second report.
    recipient->compositeNameWithDb(connection.handle());
    EXPECT_EQ(engineHooks->errors().size(), 1u);
}

TEST_F(RecipientTest, AddWritesTheNormalisedDestinationAndItsService)
{
    auto recipient = Recipient::recipientWithPhoneNumber(u"alice@example"_s, chat);
    // The new row id is both returned and kept in the recipient, so later saves know which row to
    // update.
    const int id = recipient->addWithDb(nullptr);
    EXPECT_GT(id, 0);
    EXPECT_EQ(recipient->recipientId(), id);
    EXPECT_EQ(
        rows(u"SELECT destination, chat_service_id FROM recipients WHERE recipient_id=?"_s, {id}),
        (QList<QStringList>{{u"alice@example"_s, u"3"_s}}));

    SqliteConnection connection = SqliteConnection::open();
    ASSERT_EQ(connection.exec(u"DROP TABLE recipients"_s), SQLITE_OK);
    auto failing = Recipient::recipientWithPhoneNumber(u"bob"_s, chat);
    // A failed insert is told by 0, the same value that stands for a recipient without a row.
    EXPECT_EQ(failing->addWithDb(connection.handle()), 0);
}

TEST_F(RecipientTest, DisplayNameAndPictureUrlAreSavedOnlyForStoredRecipientsOfOtherServices)
{
    const qint64 buddy = insertRecipient(u"carol"_s, 3);
    const qint64 phone = insertRecipient(u"+15552223333"_s, 0);
    auto stored = Recipient::recipientWithId(int(buddy));
    // Made from an id, the recipient has no service yet. This getter fetches it from the row,
    // since the save depends on it.
    stored->chatServiceWithDb(nullptr);
    stored->setCompositeName(u"Carol"_s);
    stored->setImageUrl(QString());
    stored->saveDisplayNameAndImageUrlWithDb(nullptr);

    // A texting recipient has a row and an id as well, so the service alone is what stops this
    // save.
    auto texter = Recipient::recipientWithId(int(phone));
    texter->chatServiceWithDb(nullptr);
    texter->setCompositeName(u"Not written"_s);
    texter->saveDisplayNameAndImageUrlWithDb(nullptr);

    // Names a user who does have a row, but no id was set or looked up. The save must not reach
    // that row through the destination.
    auto unstored = Recipient::recipientWithPhoneNumber(u"carol"_s, chat);
    unstored->setCompositeName(u"Not written either"_s);
    unstored->saveDisplayNameAndImageUrlWithDb(nullptr);

    // Ordered by id, the chat row comes first with the one name that was written, followed by the
    // untouched texting row.
    EXPECT_EQ(rows(u"SELECT display_name, image_url FROM recipients ORDER BY recipient_id"_s),
              (QList<QStringList>{{u"Carol"_s, QString()}, {QString(), QString()}}));
}

TEST_F(RecipientTest, InvalidateKeepsIdLinkCannotCallAndService)
{
    const int person = addPerson(u"Ann"_s, u"Lee"_s, {u"5552223333"_s});
    const qint64 id = exec(u"INSERT INTO recipients (destination, chat_service_id, cannot_call, "
                           u"ab_record_id) VALUES (?,0,1,?)"_s,
                           {u"+15552223333"_s, person});
    auto recipient = Recipient::recipientWithId(int(id));
    // The name getter loads the row, so there is something to throw away.
    EXPECT_EQ(recipient->compositeNameWithDb(nullptr), u"Ann Lee"_s);
    recipient->setImage(bands(90, 90));
    recipient->setImageUrl(u"x"_s);
    recipient->invalidate();
    // Looked at through plain getters, which do not load: the number is gone while the id and the
    // service remain. The id has to survive, or the row could not be found again.
    EXPECT_FALSE(recipient->isLoaded());
    EXPECT_EQ(recipient->recipientId(), id);
    EXPECT_EQ(recipient->phoneNumber(), QString());
    EXPECT_EQ(recipient->getChatService(), texting);
    // Loads again on the next getter.
    EXPECT_EQ(recipient->abRecordIdWithDb(nullptr), person);
    EXPECT_TRUE(recipient->cannotCallWithDb(nullptr));
    EXPECT_EQ(recipient->phoneNumberWithDb(nullptr), u"+15552223333"_s);

    // Taking another id drops the loaded data too, since the number belonged to the former row.
    recipient->setRecipientId(77);
    EXPECT_FALSE(recipient->isLoaded());
    EXPECT_EQ(recipient->phoneNumber(), QString());
    // Setting the number leaves the id alone, so code that sets both must set the id first.
    recipient->setPhoneNumber(u"+1"_s);
    EXPECT_EQ(recipient->recipientId(), 77);
}

TEST_F(RecipientTest, ThumbnailsAreSixtySquareFromTheCentre)
{
    auto recipient = Recipient::recipientWithId(1);
    // A 180 by 60 picture is cropped to its central square, columns 60 to 119, which is exactly
    // the green band.
    recipient->setImage(bands(180, 60));
    QImage thumbnail = recipient->imageWithDb(nullptr);
    ASSERT_EQ(thumbnail.size(), QSize(60, 60));
    // The wide picture keeps only its green middle band.
    EXPECT_EQ(QColor(thumbnail.pixel(1, 30)), QColor(Qt::green));
    // Pixels 1 and 58 sit close to the edges of the crop, so a shift of two columns either way
    // would bring in red or blue.
    EXPECT_EQ(QColor(thumbnail.pixel(58, 30)), QColor(Qt::green));

    // A picture smaller than the thumbnail is enlarged: 30 pixels become 60, and the red band then
    // covers columns 0 to 19.
    recipient->setImage(bands(30, 30));
    thumbnail = recipient->imageWithDb(nullptr);
    ASSERT_EQ(thumbnail.size(), QSize(60, 60));
    EXPECT_EQ(QColor(thumbnail.pixel(2, 30)), QColor(Qt::red));

    // A null image takes the picture away instead of being scaled.
    recipient->setImage(QImage());
    EXPECT_TRUE(recipient->imageWithDb(nullptr).isNull());
}

TEST_F(RecipientTest, PicturesComeFromTheLinkedPersonWhenTheyAreImages)
{
    // The person's picture goes through the same reduction as one that is set: 120 by 240 becomes
    // 60 by 60.
    const int withPicture = addPerson(u"Ann"_s, QString(), {}, png(bands(120, 240)));
    const int withJunk = addPerson(u"Bo"_s, QString(), {}, QByteArray("not an image"));
    const qint64 a = insertRecipient(u"+15552223333"_s, 0);
    const qint64 b = insertRecipient(u"+15552224444"_s, 0);
    link(a, withPicture);
    link(b, withJunk);
    EXPECT_EQ(Recipient::recipientWithId(int(a))->imageWithDb(nullptr).size(), QSize(60, 60));
    // Bytes that cannot be decoded count as having no picture.
    EXPECT_TRUE(Recipient::recipientWithId(int(b))->imageWithDb(nullptr).isNull());
    // This row has no linked person, which must give a null image as well.
    EXPECT_TRUE(Recipient::recipientWithId(int(insertRecipient(u"+1"_s, 0)))
                    ->imageWithDb(nullptr)
                    .isNull());
}

TEST_F(RecipientTest, ADeniedAddressBookGivesNoNameOrPicture)
{
    const int person = addPerson(u"Ann"_s, u"Lee"_s, {u"5552223333"_s}, png(bands(60, 60)));
    // Writes the address book out first, so that there is a file to damage.
    ASSERT_TRUE(AddressBook::sharedInstance().save());
    QFile file(AddressBook::sharedInstance().filePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("{ corrupt");
    // Closing flushes the damaged text to disk, which must happen before a new address book reads
    // the file.
    file.close();
    // The shared address book still holds Ann in memory. Dropping it makes the next use start from
    // the damaged file.
    AddressBook::resetSharedInstanceForTesting();
    const qint64 id = insertRecipient(u"+15552223333"_s, 0);
    link(id, person);
    auto recipient = Recipient::recipientWithId(int(id));
    // The link is intact but the person cannot be read, so the name falls back to the formatted
    // number as it does for a deleted person.
    EXPECT_EQ(recipient->compositeNameWithDb(nullptr),
              KolvoAdditions::stringAsPhoneNumber(u"+15552223333"_s));
    EXPECT_TRUE(recipient->imageWithDb(nullptr).isNull());
}

TEST_F(RecipientTest, ArchiveRoundTripGivesAnUnloadedRecipientWithoutService)
{
    const qint64 id = insertRecipient(u"carol"_s, 3);
    auto original = Recipient::recipientWithPhoneNumber(u"carol"_s, chat);
    original->setRecipientId(int(id));
    // Taking an id clears the number, so it is set again after setRecipientId.
    original->setPhoneNumber(u"carol"_s);
    original->setCompositeName(u"Carol C."_s);
    original->setImage(bands(60, 60));

    const QByteArray data = KeyedArchive::archivedDataWithRootObject(original);
    ASSERT_FALSE(data.isEmpty());
    auto decoded =
        std::dynamic_pointer_cast<Recipient>(KeyedArchive::unarchiveObjectWithData(data));
    ASSERT_TRUE(decoded);
    EXPECT_FALSE(decoded->isLoaded());
    // The archive carries no service, so the decoded recipient has none until its row is read.
    EXPECT_EQ(decoded->getChatService(), nullptr);
    EXPECT_EQ(decoded->recipientId(), id);
    EXPECT_EQ(decoded->phoneNumber(), u"carol"_s);
    // The archived name survives the load, because the row has no display name. Without it carol
    // would get the text for an unavailable name.
    EXPECT_EQ(decoded->compositeNameWithDb(nullptr), u"Carol C."_s);
    EXPECT_EQ(decoded->imageWithDb(nullptr).size(), QSize(60, 60));
    // The service comes back from the row.
    EXPECT_EQ(decoded->chatServiceWithDb(nullptr), chat);

    // Without a picture nothing is stored for it; a negative id is refused.
    auto bare = Recipient::recipientWithId(5);
    auto bareCopy = std::dynamic_pointer_cast<Recipient>(
        KeyedArchive::unarchiveObjectWithData(KeyedArchive::archivedDataWithRootObject(bare)));
    ASSERT_TRUE(bareCopy);
    EXPECT_TRUE(bareCopy->imageWithDb(nullptr).isNull());
    auto negative = Recipient::recipientWithId(-2);
    EXPECT_EQ(
        KeyedArchive::unarchiveObjectWithData(KeyedArchive::archivedDataWithRootObject(negative)),
        nullptr);
}

namespace {

// A recipient archived with "_image" as the test gives it: earlier versions wrote the picture's
// PNG bytes there.
class HandWrittenRecipient : public Archivable
{
public:
    HandWrittenRecipient(int recipientId, const QVariant &image) : m_id(recipientId), m_image(image)
    {}
    // Posing as a Recipient makes the unarchiver build a real one from the fields written below.
    QString archiveClassName() const override { return u"Recipient"_s; }
    void encodeWithCoder(ArchiveCoder &coder) const override
    {
        // These keys must match the ones Recipient decodes, or the restored object would lack its
        // id, number or name.
        coder.encodeInt64(m_id, u"recipientId"_s);
        coder.encodeString(u"dave"_s, u"_phoneNumber"_s);
        coder.encodeVariant(m_image, u"_image"_s);
        coder.encodeString(u"Dave D."_s, u"_compositeName"_s);
    }

private:
    int m_id;
    // Either raw bytes, as in the old form, or an archivable picture object.
    QVariant m_image;
};

// A picture object whose bytes are no picture.
class BrokenPicture : public Archivable
{
public:
    // The class name and the key of the data inside it are the same word, and the unarchiver needs
    // both.
    QString archiveClassName() const override { return u"UIImage"_s; }
    void encodeWithCoder(ArchiveCoder &coder) const override
    {
        coder.encodeData("not a jpeg", u"UIImage"_s);
    }
};

} // namespace

TEST_F(RecipientTest, ArchivedPictureTravelsAsAnImageObjectAndOldPngPicturesStillRestore)
{
    const QImage picture = bands(60, 60);
    // Samples one pixel from the middle of each 20-pixel band, away from the borders where JPEG
    // mixes neighbouring colours.
    const auto bandColours = [](const QImage &image) {
        return std::vector<QColor>{image.pixelColor(5, 30), image.pixelColor(30, 30),
                                   image.pixelColor(55, 30)};
    };
    const std::vector<QColor> expected = {Qt::red, Qt::green, Qt::blue};

    // Written now: "_image" holds a picture object, JPEG at full quality under "UIImage".
    auto original = Recipient::recipientWithId(7);
    original->setImage(picture);
    // Encoding into a bare coder lets the fields be looked at directly, without going through a
    // finished archive.
    ArchiveCoder fields;
    original->encodeWithCoder(fields);
    const ArchivablePtr imageObject = fields.decodeObjectForKey(u"_image"_s);
    ASSERT_TRUE(imageObject);
    EXPECT_EQ(imageObject->archiveClassName(), u"UIImage"_s);
    // The picture object is encoded in turn, to get at the bytes it holds.
    ArchiveCoder imageFields;
    imageObject->encodeWithCoder(imageFields);
    // A JPEG stream begins with the bytes FF D8, so this tells it from a PNG.
    EXPECT_TRUE(imageFields.decodeDataForKey(u"UIImage"_s).startsWith("\xFF\xD8"));

    auto decoded = std::dynamic_pointer_cast<Recipient>(
        KeyedArchive::unarchiveObjectWithData(KeyedArchive::archivedDataWithRootObject(original)));
    ASSERT_TRUE(decoded);
    const QImage back = decoded->imageWithDb(nullptr);
    // The samples below reach column 55, so a picture of the wrong size must end the test here.
    ASSERT_EQ(back.size(), QSize(60, 60));
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const QColor colour = bandColours(back)[i];
        // JPEG loses a little even at full quality, so each channel may be off by 8.
        EXPECT_NEAR(colour.red(), expected[i].red(), 8);
        EXPECT_NEAR(colour.green(), expected[i].green(), 8);
        EXPECT_NEAR(colour.blue(), expected[i].blue(), 8);
    }

    // Written the old way: the PNG bytes come back as the picture, exactly.
    const QByteArray old = KeyedArchive::archivedDataWithRootObject(
        std::make_shared<HandWrittenRecipient>(8, png(picture)));
    ASSERT_FALSE(old.isEmpty());
    auto restored =
        std::dynamic_pointer_cast<Recipient>(KeyedArchive::unarchiveObjectWithData(old));
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->recipientId(), 8);
    EXPECT_EQ(restored->phoneNumber(), u"dave"_s);
    const QImage oldPicture = restored->imageWithDb(nullptr);
    ASSERT_EQ(oldPicture.size(), QSize(60, 60));
    // PNG is lossless and the picture already has thumbnail size, so the colours must match
    // exactly.
    EXPECT_EQ(bandColours(oldPicture), expected);

    // Broken bytes in either form leave the recipient readable, without a picture.
    const std::vector<std::pair<const char *, QVariant>> broken = {
        {"old form", QByteArray("not a png")},
        {"picture object", QVariant::fromValue(ArchivablePtr(std::make_shared<BrokenPicture>()))},
    };
    for (const auto &[name, image] : broken) {
        SCOPED_TRACE(name);
        const QByteArray data = KeyedArchive::archivedDataWithRootObject(
            std::make_shared<HandWrittenRecipient>(9, image));
        ASSERT_FALSE(data.isEmpty());
        auto readable =
            std::dynamic_pointer_cast<Recipient>(KeyedArchive::unarchiveObjectWithData(data));
        ASSERT_TRUE(readable);
        EXPECT_EQ(readable->recipientId(), 9);
        // No row exists for id 9, so the name can only have come from the archive, which shows
        // that the other fields were still decoded.
        EXPECT_EQ(readable->compositeNameWithDb(nullptr), u"Dave D."_s);
        EXPECT_TRUE(readable->imageWithDb(nullptr).isNull());
    }
}

TEST_F(RecipientTest, ProportionalScalingCentresTheImage)
{
    // The scale is 50/200, giving a 50 by 25 picture with about 12 empty rows above and below it.
    const QImage result =
        Recipient::imageByScalingProportionallyToSize(bands(200, 100), QSize(50, 50));
    ASSERT_EQ(result.size(), QSize(50, 50));
    // Row 2 lies in the empty strip, which must be transparent and not filled.
    EXPECT_EQ(qAlpha(result.pixel(25, 2)), 0);
    EXPECT_EQ(QColor(result.pixel(25, 25)), QColor(Qt::green));
    EXPECT_TRUE(Recipient::imageByScalingProportionallyToSize(QImage(), QSize(5, 5)).isNull());
}

TEST_F(RecipientTest, GettersAreSafeWhileAnotherThreadInvalidates)
{
    const qint64 id = insertRecipient(u"Alice@Example"_s, 3);
    auto recipient = Recipient::recipientWithId(int(id));
    // Atomic because this thread sets it while the writer reads it.
    std::atomic<bool> stop = false;
    std::thread writer([&] {
        while (!stop) {
            // Invalidating between the setters keeps switching the recipient between the roster
            // name, loaded from the row, and the name set below.
            recipient->invalidate();
            recipient->setImage(bands(90, 30));
            recipient->setCompositeName(u"Someone"_s);
        }
    });
    for (int i = 0; i < 200; ++i) {
        const QString name = recipient->compositeNameWithDb(nullptr);
        // Either name is right, depending on timing; an empty or mixed one is not. EXPECT is used
        // because an ASSERT would return while the writer is still joinable, and destroying such a
        // std::thread ends the process.
        EXPECT_TRUE(name == u"Alice A."_s || name == u"Someone"_s) << name.toStdString();
        recipient->imageWithDb(nullptr);
        recipient->imageUrlWithDb(nullptr);
    }
    // Must come before join(), which would otherwise wait for a loop that never ends.
    stop = true;
    writer.join();
    EXPECT_TRUE(engineHooks->errors().empty());
}
