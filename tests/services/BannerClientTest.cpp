#include "platform/services/BannerClient.h"
#include "platform/services/UntrustedPicture.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

namespace {

QByteArray encodedPicture(const QSize &size, const char *format)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

struct PictureCase
{
    const char *name;
    QByteArray bytes;
    bool accepted;
};

class BannerPictureTest : public ::testing::TestWithParam<PictureCase>
{
};

TEST_P(BannerPictureTest, OnlyWholePicturesWithinTheCapsDecode)
{
    const QImage picture =
        UntrustedPicture::decode(GetParam().bytes, BannerClient::kMaximumPictureSize);
    EXPECT_EQ(!picture.isNull(), GetParam().accepted);
}

QByteArray truncatedPng()
{
    QByteArray bytes = encodedPicture(QSize(640, 100), "PNG");
    bytes.truncate(bytes.size() / 2);
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, BannerPictureTest,
    ::testing::Values(PictureCase{"Png", encodedPicture(QSize(640, 100), "PNG"), true},
                      PictureCase{"Jpeg", encodedPicture(QSize(320, 50), "JPEG"), true},
                      PictureCase{"AtTheCaps",
                                  encodedPicture(BannerClient::kMaximumPictureSize, "PNG"), true},
                      PictureCase{"TooWide", encodedPicture(QSize(1281, 50), "PNG"), false},
                      PictureCase{"TooTall", encodedPicture(QSize(320, 401), "PNG"), false},
                      PictureCase{"Truncated", truncatedPng(), false},
                      PictureCase{"NotAPicture", QByteArray("<html>hello</html>"), false},
                      PictureCase{"Empty", QByteArray(), false},
                      PictureCase{"OtherFormat", encodedPicture(QSize(320, 50), "BMP"), false}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
