/*
 * Checks that a picture survives being stored as JPEG bytes, both in a bare coder and in a whole
 * archive, and that null or unreadable pictures come back as null images. Since JPEG is lossy,
 * sizes are compared exactly but colours within 6 steps of a channel.
 */
#include "Classes/shell/styles/ImageCoding.h"
#include "platform/foundation/ArchiveCoder.h"
#include "platform/foundation/KeyedArchive.h"

#include <gtest/gtest.h>

#include <QPainter>

using namespace Qt::StringLiterals;

TEST(ImageCodingTest, PictureTravelsAsFullQualityJpegUnderItsKey)
{
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(QColor(200, 40, 10));
    // The temporary painter ends with this statement, so nothing is painting on the picture when
    // it is encoded.
    QPainter(&picture).fillRect(0, 0, 20, 30, QColor(10, 40, 200));

    ArchiveCoder coder;
    ImageCoding::encodeWithCoder(picture, coder);
    const QByteArray stored = coder.decodeDataForKey(u"UIImage"_s);
    ASSERT_TRUE(stored.startsWith("\xFF\xD8")); // a JPEG stream

    const QImage back = ImageCoding::initWithCoder(ArchiveCoder(coder.fields()));
    ASSERT_EQ(back.size(), picture.size());
    // Blue fills x 0 to 19 and red the rest; x = 5 and x = 35 lie well away from the edge at 20,
    // where JPEG blurs the colours.
    const QColor left = back.pixelColor(5, 15);
    const QColor right = back.pixelColor(35, 15);
    EXPECT_NEAR(left.blue(), 200, 6);
    EXPECT_NEAR(right.red(), 200, 6);
}

TEST(ImageCodingTest, NullPictureStoresNothingAndMissingDataReadsAsNull)
{
    ArchiveCoder coder;
    ImageCoding::encodeWithCoder(QImage(), coder);
    EXPECT_FALSE(coder.containsValueForKey(u"UIImage"_s));
    EXPECT_TRUE(ImageCoding::initWithCoder(coder).isNull());

    // Here the key is present, so the null result comes from the unreadable bytes and not from a
    // missing value.
    ArchiveCoder garbage(QVariantMap{{u"UIImage"_s, QByteArray("not a jpeg")}});
    EXPECT_TRUE(ImageCoding::initWithCoder(garbage).isNull());
}

TEST(ImageCodingTest, PictureObjectRoundTripsThroughAnArchive)
{
    ImageCoding::registerArchiveClass();
    QImage picture(30, 20, QImage::Format_RGB32);
    picture.fill(QColor(20, 180, 60));

    EXPECT_EQ(ImageCoding::archivable(QImage()), nullptr);
    const auto object = ImageCoding::archivable(picture);
    ASSERT_TRUE(object);
    EXPECT_EQ(object->archiveClassName(), u"UIImage"_s);

    // Inside a list, as pictures travel inside other objects' fields.
    const QByteArray data = KeyedArchive::archivedDataWithRootValue(
        QVariantList{QVariant::fromValue(ArchivablePtr(object)), u"after"_s});
    ASSERT_FALSE(data.isEmpty());
    const QVariantList back = KeyedArchive::unarchiveValueWithData(data).toList();
    // Stops on a wrong count, because at(0) and at(1) below need both elements.
    ASSERT_EQ(back.size(), 2);
    const QImage image = ImageCoding::imageOf(back.at(0).value<ArchivablePtr>());
    ASSERT_EQ(image.size(), picture.size());
    EXPECT_NEAR(image.pixelColor(15, 10).green(), 180, 6);
    EXPECT_EQ(back.at(1).toString(), u"after"_s);

    EXPECT_TRUE(ImageCoding::imageOf(nullptr).isNull());
}
