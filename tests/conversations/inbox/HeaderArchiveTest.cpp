/*
 * A row with every field set is turned into a flat list of values, passed through the archive
 * encoding and rebuilt, and the result is compared field by field. The static helpers prepare that
 * row and make the trip in memory, so most checks need no archive file. Where a file matters, the
 * test writes it itself, in the plain or the keyed form, and lets the model restore from it. Such
 * a file must carry the database creation time now in the settings, because an archive with
 * another time is refused before its rows count.
 */
#include "InboxFixture.h"

#include "Classes/shell/settings/Settings.h"
#include "platform/foundation/KeyedArchive.h"

#include <QFile>

#include <functional>

// The inbox archive's rows as plain values, and archives of earlier versions.
class HeaderArchiveTest : public InboxFixture
{
protected:
    // A null image leaves the picture unset rather than setting an empty one, so the second party
    // of the full row has no picture to restore.
    static std::shared_ptr<Recipient> recipient(int id, const QString &number, const QString &name,
                                                const QImage &image = {})
    {
        auto made = Recipient::recipientWithId(id);
        made->setPhoneNumber(number);
        made->setCompositeName(name);
        if (!image.isNull())
            made->setImage(image);
        return made;
    }

    static QImage square(const QColor &color)
    {
        QImage image(60, 60, QImage::Format_RGB32);
        image.fill(color);
        return image;
    }

    // Gives each field a value that a careless encoding would lose: milliseconds in the time (the
    // 123 at the end), a negative status, an empty text beside a caption that is left null.
    static HeaderItemPtr fullRow()
    {
        auto item = std::make_shared<HeaderItem>();
        item->setThreadId(7);
        item->setURL(HeaderItem::urlForThreadId(7));
        item->setText(u""_s); // empty, not null
        item->setTitle(u"Ann, +1 (555) 000-2222"_s);
        item->setTimestamp(QDateTime::fromMSecsSinceEpoch(1299240000123, Qt::UTC));
        item->setImageURL(u"http://pics/ann.png"_s);
        item->setImage(square(Qt::red));
        item->setMessageCount(12, 3);
        item->setClientMessageId(99);
        item->setMessageStatus(-1);
        item->setDogearUrl(u"bundle://dogear.png"_s);
        item->setRecipients({recipient(1, u"+15550001111"_s, u"Ann"_s, square(Qt::blue)),
                             recipient(2, u"+15550002222"_s, QString())},
                            nullptr);
        // setRecipients recomputed the title and pictures from the store; put the values back.
        item->setTitle(u"Ann, +1 (555) 000-2222"_s);
        item->setImage(square(Qt::red));
        item->setImageURL(u"http://pics/ann.png"_s);
        item->setDogearUrl(u"bundle://dogear.png"_s);
        return item;
    }

    // Through the archive's own encoding, as a launch reads it.
    static HeaderItemPtr roundTrip(const HeaderItem &item)
    {
        // The explicit QVariant makes the row one element of the outer list. Without it the braces
        // could be read as a copy of the row's own list, and the outer list would then hold the
        // row's slots instead of one row.
        const QByteArray data =
            KeyedArchive::archivedDataWithRootValue(QVariantList{QVariant(item.plainValues())});
        const QVariantList rows = KeyedArchive::unarchiveValueWithData(data).toList();
        // A null answer makes the caller's assertion fail, so an encoding that loses the row is
        // not mistaken for a row with default fields.
        if (rows.size() != 1)
            return nullptr;
        return HeaderItem::itemWithPlainValues(rows.first().toList());
    }
};

TEST_F(HeaderArchiveTest, PlainRowsKeepEveryField)
{
    const HeaderItemPtr saved = fullRow();
    const HeaderItemPtr restored = roundTrip(*saved);
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->threadId(), 7);
    EXPECT_EQ(restored->URL(), u"tt://thread/7"_s);
    // Null and empty are checked apart, because comparing two QStrings treats them as equal.
    EXPECT_FALSE(restored->text().isNull());
    EXPECT_TRUE(restored->text().isEmpty());
    EXPECT_TRUE(restored->caption().isNull());
    EXPECT_EQ(restored->title(), saved->title());
    EXPECT_EQ(restored->timestamp(), saved->timestamp());
    EXPECT_EQ(restored->imageURL(), u"http://pics/ann.png"_s);
    EXPECT_EQ(restored->image().size(), QSize(60, 60));
    // Lossy compression need not give back exactly 255, hence the margin; the middle of the square
    // is far from its edges.
    EXPECT_GT(restored->image().pixelColor(30, 30).red(), 240); // JPEG inside the archive
    EXPECT_EQ(restored->messageCount(), 12);
    EXPECT_EQ(restored->unreadMessageCount(), 3);
    EXPECT_EQ(restored->clientMessageId(), 99);
    EXPECT_EQ(restored->messageStatus(), -1);
    EXPECT_EQ(restored->dogearUrl(), u"bundle://dogear.png"_s);
    ASSERT_EQ(restored->parties().size(), 2);
    const HeaderParty ann = restored->parties().at(0);
    EXPECT_EQ(ann.recipientId, 1);
    EXPECT_EQ(ann.phoneNumber, u"+15550001111"_s);
    EXPECT_EQ(ann.compositeName, u"Ann"_s);
    EXPECT_GT(ann.image.pixelColor(30, 30).blue(), 240);
    // This party was given a null name, so the check compares with what the saved row holds
    // instead of a fixed text.
    EXPECT_EQ(restored->parties().at(1).compositeName, saved->parties().at(1).compositeName);
    EXPECT_TRUE(restored->parties().at(1).image.isNull());

    // A time that could not be read stays unreadable.
    saved->setTimestamp(QDateTime());
    const HeaderItemPtr timeless = roundTrip(*saved);
    ASSERT_TRUE(timeless);
    EXPECT_FALSE(timeless->timestamp().isValid());
}

TEST_F(HeaderArchiveTest, PlainRowsThatWeDidNotWriteAreRefused)
{
    const QVariantList good = fullRow()->plainValues();
    // The undamaged row must be accepted first, otherwise the refusals below would prove nothing
    // about the damage.
    ASSERT_TRUE(HeaderItem::itemWithPlainValues(good));
    struct Case
    {
        const char *label;
        std::function<void(QVariantList &)> damage;
    };
    const Case cases[] = {
        {"a slot short",
         [](QVariantList &row) {
             row.removeLast();
         }},
        {"no thread",
         [](QVariantList &row) {
             row[0] = qint64(0);
         }},
        {"thread as text",
         [](QVariantList &row) {
             row[0] = u"7"_s;
         }},
        {"count beyond an int",
         [](QVariantList &row) {
             // 1 << 40 is 1099511627776, far above the largest 32-bit int, 2147483647. It must be
             // refused and not cut down to a small count.
             row[8] = qint64(1) << 40;
         }},
        {"text as a number",
         [](QVariantList &row) {
             row[1] = qint64(5);
         }},
        {"time as text",
         [](QVariantList &row) {
             row[4] = u"2011-03-04"_s;
         }},
        {"recipients not a list",
         [](QVariantList &row) {
             row[6] = u"1,2"_s;
         }},
        {"a recipient short",
         [](QVariantList &row) {
             // Two values where a recipient takes four, as the next case shows.
             row[6] = QVariantList{QVariantList{qint64(1), u"+1555"_s}};
         }},
        {"a negative recipient id",
         [](QVariantList &row) {
             // The shape is right here, with four slots and null for the last two, so the id alone
             // is the reason for the refusal.
             row[6] = QVariantList{QVariantList{qint64(-1), u"+1555"_s, QVariant(), QVariant()}};
         }},
        {"a picture that is not one",
         [](QVariantList &row) {
             row[7] = u"red"_s;
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Each case damages its own copy, so the faults do not add up from one case to the next.
        QVariantList row = good;
        c.damage(row);
        EXPECT_FALSE(HeaderItem::itemWithPlainValues(row));
    }

    // One damaged row makes the whole archive unusable.
    QVariantList damaged = good;
    damaged[0] = u"7"_s;
    // The creation time matches the settings and the first row is good, which leaves the text in
    // slot 0 of the second row as the one reason to refuse the archive.
    ASSERT_TRUE(KeyedArchive::archiveRootValue(
        QVariantMap{
            {u"dbCreationUnixTime"_s, qint64(Settings::sharedInstance().dbCreationUnixTime())},
            {u"rows"_s, QVariantList{QVariant(good), QVariant(damaged)}}},
        HeaderDataSource::archivePath()));
    model().restoreWithDeleteAfterRestore(true);
    EXPECT_TRUE(model().allItems().isEmpty());
    EXPECT_FALSE(model().isLoaded());
}

TEST_F(HeaderArchiveTest, KeyedRowsOfEarlierVersionsStillRestore)
{
    const HeaderItemPtr saved = fullRow();
    // The keyed form stores whole objects under "items", while the plain form stores value lists
    // under "rows".
    ASSERT_TRUE(KeyedArchive::archiveRootValue(
        QVariantMap{
            {u"dbCreationUnixTime"_s, qint64(Settings::sharedInstance().dbCreationUnixTime())},
            {u"items"_s, QVariantList{QVariant::fromValue(ArchivablePtr(saved))}}},
        HeaderDataSource::archivePath()));

    model().restoreWithDeleteAfterRestore(false);

    ASSERT_EQ(model().unfilteredCount(), 1);
    const HeaderItemPtr restored = model().allItems().first();
    EXPECT_EQ(restored->threadId(), 7);
    EXPECT_EQ(restored->title(), saved->title());
    EXPECT_EQ(restored->parties().size(), 2);
    // Saved again, the rows take the plain form and read back the same.
    model().save();
    // The model still holds its row at this point, but a restore that fails empties the list, so
    // finding one row shows that the file just saved was read.
    model().restoreWithDeleteAfterRestore(true);
    ASSERT_EQ(model().unfilteredCount(), 1);
    EXPECT_EQ(model().allItems().first()->title(), saved->title());
    EXPECT_EQ(model().allItems().first()->timestamp(), saved->timestamp());
    EXPECT_FALSE(QFile::exists(HeaderDataSource::archivePath()));
}
