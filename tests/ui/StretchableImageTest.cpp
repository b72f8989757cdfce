#include "platform/ui/styles/StretchableImage.h"

#include "tests/support/TempEnvironment.h"

#include <QPainter>

namespace {

// A 21 x 21 picture: red left columns 0-9, a green middle column 10, blue right 11-20; the
// rows likewise change alpha-free markers so the caps can be told apart.
QImage capsPicture()
{
    QImage image(21, 21, QImage::Format_ARGB32);
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 21; ++x) {
            QColor c = x < 10 ? QColor(255, 0, 0) : x == 10 ? QColor(0, 255, 0) : QColor(0, 0, 255);
            if (y < 10)
                c = c.darker(200);
            image.setPixelColor(x, y, c);
        }
    return image;
}

QImage draw(const StretchableImage &image, QSize size)
{
    QImage canvas(size, QImage::Format_ARGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    image.draw(painter, QRectF(QPointF(), QSizeF(size)));
    return canvas;
}

} // namespace

class StretchableImageTest : public TempEnvironment
{
};

TEST_F(StretchableImageTest, CapsKeepTheirSizeAndTheMiddleStretches)
{
    const StretchableImage image(capsPicture(), 10, 10);
    const QImage canvas = draw(image, QSize(100, 60));
    // Row 40 lies in the stretched middle row band (light colours).
    EXPECT_EQ(canvas.pixelColor(0, 40), QColor(255, 0, 0));
    EXPECT_EQ(canvas.pixelColor(9, 40), QColor(255, 0, 0));
    EXPECT_EQ(canvas.pixelColor(50, 40), QColor(0, 255, 0));
    EXPECT_EQ(canvas.pixelColor(89, 40), QColor(0, 255, 0));
    EXPECT_EQ(canvas.pixelColor(90, 40), QColor(0, 0, 255));
    EXPECT_EQ(canvas.pixelColor(99, 40), QColor(0, 0, 255));
    // The top cap keeps its 10 rows (dark); row 10 onwards is the stretched band.
    EXPECT_EQ(canvas.pixelColor(0, 9).rgb(), QColor(255, 0, 0).darker(200).rgb());
    EXPECT_EQ(canvas.pixelColor(0, 10), QColor(255, 0, 0));
    EXPECT_EQ(canvas.pixelColor(0, 59), QColor(255, 0, 0));
}

TEST_F(StretchableImageTest, DoubleScalePicturesKeepCapsInPoints)
{
    QImage doubled = capsPicture().scaled(42, 42);
    doubled.setDevicePixelRatio(2);
    const StretchableImage image(doubled, 10, 10);
    EXPECT_EQ(image.size(), QSizeF(21, 21));
    const QImage canvas = draw(image, QSize(60, 30));
    EXPECT_EQ(canvas.pixelColor(8, 20), QColor(255, 0, 0));
    EXPECT_EQ(canvas.pixelColor(30, 20), QColor(0, 255, 0));
    EXPECT_EQ(canvas.pixelColor(55, 20), QColor(0, 0, 255));
}

TEST_F(StretchableImageTest, ZeroCapsStretchTheWholePictureAndSmallTargetsShareTheCaps)
{
    const StretchableImage whole(capsPicture(), 0, 0);
    const QImage stretched = draw(whole, QSize(42, 42));
    EXPECT_EQ(stretched.pixelColor(2, 30), QColor(255, 0, 0));
    EXPECT_EQ(stretched.pixelColor(40, 30), QColor(0, 0, 255));

    // A target narrower than both caps draws both caps squeezed, without the middle.
    const StretchableImage capped(capsPicture(), 10, 10);
    const QImage narrow = draw(capped, QSize(10, 30));
    EXPECT_EQ(narrow.pixelColor(1, 20), QColor(255, 0, 0));
    EXPECT_EQ(narrow.pixelColor(8, 20), QColor(0, 0, 255));
    EXPECT_TRUE(StretchableImage().isNull());
}
