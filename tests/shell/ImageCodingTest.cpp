#include "Classes/shell/ImageCoding.h"
#include "platform/foundation/ArchiveCoder.h"
#include "platform/foundation/KeyedArchive.h"

#include <gtest/gtest.h>

#include <QPainter>

using namespace Qt::StringLiterals;

TEST(ImageCodingTest, PictureTravelsAsFullQualityJpegUnderItsKey)
{
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(QColor(200, 40, 10));
    QPainter(&picture).fillRect(0, 0, 20, 30, QColor(10, 40, 200));

    ArchiveCoder coder;
    ImageCoding::encodeWithCoder(picture, coder);
    const QByteArray stored = coder.decodeDataForKey(u"UIImage"_s);
    ASSERT_TRUE(stored.startsWith("\xFF\xD8")); // a JPEG stream

    const QImage back = ImageCoding::initWithCoder(ArchiveCoder(coder.fields()));
    ASSERT_EQ(back.size(), picture.size());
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

    ArchiveCoder garbage(QVariantMap{{u"UIImage"_s, QByteArray("not a jpeg")}});
    EXPECT_TRUE(ImageCoding::initWithCoder(garbage).isNull());
}
