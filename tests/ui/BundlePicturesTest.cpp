// The pictures the account, settings, store, sharing and ad screens name load from the bundle by
// the names those screens use, at the sizes their layouts expect, with a twice-as-large "@2x"
// sibling where a scale-2 screen asks for one. A gallery of them is saved beside the screenshots.
#include "UiFixture.h"

#include "platform/foundation/Bundle.h"
#include "platform/ui/media/ImageLoader.h"
#include "tests/support/Screenshots.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace {

struct BundlePicture
{
    const char *name;
    QSize points;
    bool hasDoubleScale = true;
};

// By the names the screens ask for (without "bundle://").
const BundlePicture kBundlePictures[] = {
    {"Checkmark-32.png", {32, 32}},
    {"NoCheckmark-32.png", {32, 32}},
    {"background.png", {320, 44}},
    {"green-btn.png", {23, 45}},
    {"orange-btn.png", {23, 45}},
    {"facebook-btn.png", {23, 45}},
    {"twitter-btn.png", {23, 45}},
    {"facebook-btn-logo.png", {24, 24}},
    {"twitter-btn-logo.png", {24, 24}},
    {"vicina-btn.png", {24, 24}},
    {"theme-icon.png", {29, 29}},
    {"sound-icon.png", {29, 29}},
    {"adfree-icon.png", {29, 29}},
    {"sound-thumb.png", {58, 58}},
    {"adfree-thumb.png", {58, 58}},
    {"Icon-Small.png", {29, 29}},
    {"play-btn.png", {29, 29}},
    {"playing.png", {29, 29}},
    {"banner-bg.png", {320, 50}},
    {"whiteBackground.png", {480, 480}, false},
    {"contact-logo-50x50.png", {50, 50}},
    {"twitter-logo-50x50@2x.png", {100, 100}, false},
    {"dogear-kolvo.png", {29, 29}},
    // The countries the service offers numbers in, plain and chosen.
    {"flag-us.png", {32, 32}},
    {"flag-us-check.png", {32, 32}},
    {"flag-ca.png", {32, 32}},
    {"flag-ca-check.png", {32, 32}},
    {"flag-gb.png", {32, 32}},
    {"flag-gb-check.png", {32, 32}},
    {"flag-de.png", {32, 32}},
    {"flag-de-check.png", {32, 32}},
    {"flag-fr.png", {32, 32}},
    {"flag-fr-check.png", {32, 32}},
    {"flag-ro.png", {32, 32}},
    {"flag-ro-check.png", {32, 32}},
};

// The interstitials of the inbox and the launcher, in the phone's and the tablet's forms.
const char *const kInterstitials[] = {"header-1", "header-2", "feature-1"};
struct InterstitialForm
{
    const char *pattern;
    QSize size;
};
const InterstitialForm kInterstitialForms[] = {
    {"%1-en.png", {320, 480}},
    {"%1-l-en.png", {480, 320}},
    {"%1-ipad-en.png", {768, 1024}},
    {"%1-l-ipad-en.png", {1024, 768}},
};

QImage bundlePicture(const QString &name)
{
    return ImageLoader::sharedInstance().cachedImageForURL(QStringLiteral("bundle://") + name);
}

QString doubleScaleName(const QString &name)
{
    return name.left(name.size() - 4) + QStringLiteral("@2x.png");
}

// One tile of the gallery: the picture on a checked ground (so that its transparency shows)
// over its name.
QWidget *galleryTile(const QImage &image, const QString &caption, QWidget *parent)
{
    auto *tile = new QWidget(parent);
    auto *layout = new QVBoxLayout(tile);
    layout->setContentsMargins(4, 4, 4, 4);
    // Shown pixel for pixel, whatever scale its name declares; the grey checks let the white
    // glyphs show.
    QImage pixels = image;
    pixels.setDevicePixelRatio(1.0);
    QImage ground(pixels.size(), QImage::Format_ARGB32);
    {
        QPainter painter(&ground);
        for (int y = 0; y < ground.height(); y += 8) {
            for (int x = 0; x < ground.width(); x += 8)
                painter.fillRect(x, y, 8, 8,
                                 ((x + y) / 8) % 2 ? QColor(120, 124, 130) : QColor(150, 154, 160));
        }
        painter.drawImage(0, 0, pixels);
    }
    auto *picture = new QLabel(tile);
    picture->setPixmap(QPixmap::fromImage(ground));
    picture->setAlignment(Qt::AlignCenter);
    auto *name = new QLabel(caption, tile);
    name->setAlignment(Qt::AlignCenter);
    QFont font = name->font();
    font.setPixelSize(10);
    name->setFont(font);
    layout->addWidget(picture);
    layout->addWidget(name);
    return tile;
}

} // namespace

class BundlePicturesTest : public UiFixture
{
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        // The bundle of the source tree, as the program reads it.
        qunsetenv("KOLVO_RESOURCES");
        Bundle::resetForTesting();
    }
};

TEST_F(BundlePicturesTest, TheScreensPicturesLoadAtTheirSizesWithTheirDoubleScaleSiblings)
{
    QWidget gallery;
    gallery.setAutoFillBackground(true);
    gallery.setPalette(QPalette(QColor(250, 250, 250)));
    auto *grid = new QGridLayout(&gallery);
    int position = 0;
    for (const BundlePicture &picture : kBundlePictures) {
        const QString name = QString::fromLatin1(picture.name);
        SCOPED_TRACE(picture.name);
        const QImage image = bundlePicture(name);
        ASSERT_FALSE(image.isNull()) << Bundle::pathForResource(name).toStdString();
        EXPECT_EQ(image.size(), picture.points);
        EXPECT_TRUE(image.hasAlphaChannel());
        // Not a blank picture: it has more than one colour.
        const QImage small = image.scaled(8, 8);
        bool varied = false;
        for (int i = 1; i < 64 && !varied; ++i)
            varied = small.pixel(i % 8, i / 8) != small.pixel(0, 0);
        EXPECT_TRUE(varied);
        if (picture.hasDoubleScale) {
            const QImage twice = bundlePicture(doubleScaleName(name));
            ASSERT_FALSE(twice.isNull()) << doubleScaleName(name).toStdString();
            EXPECT_EQ(twice.size(), picture.points * 2);
        }
        grid->addWidget(galleryTile(image, name, &gallery), position / 6, position % 6);
        ++position;
    }
    // The pair of check marks differs, and both have the same size.
    EXPECT_NE(bundlePicture(u"Checkmark-32.png"_s), bundlePicture(u"NoCheckmark-32.png"_s));
    EXPECT_NE(bundlePicture(u"flag-us.png"_s), bundlePicture(u"flag-us-check.png"_s));
    gallery.adjustSize();
    EXPECT_TRUE(saveScreenshot(gallery.grab().toImage(), u"bundle-pictures-gallery"_s));
}

TEST_F(BundlePicturesTest, EachInterstitialHasItsPhoneAndTabletFormsInBothOrientations)
{
    QWidget gallery;
    gallery.setAutoFillBackground(true);
    gallery.setPalette(QPalette(QColor(90, 90, 90)));
    auto *grid = new QGridLayout(&gallery);
    int row = 0;
    for (const char *interstitial : kInterstitials) {
        int column = 0;
        for (const InterstitialForm &form : kInterstitialForms) {
            const QString name = QString::fromLatin1(form.pattern).arg(interstitial);
            SCOPED_TRACE(name.toStdString());
            const QImage image = bundlePicture(name);
            ASSERT_FALSE(image.isNull());
            EXPECT_EQ(image.size(), form.size);
            grid->addWidget(galleryTile(image.scaled(image.size() / 4), name, &gallery), row,
                            column++);
        }
        ++row;
    }
    // Each name is a picture of its own.
    EXPECT_NE(bundlePicture(u"header-1-en.png"_s), bundlePicture(u"header-2-en.png"_s));
    gallery.adjustSize();
    EXPECT_TRUE(saveScreenshot(gallery.grab().toImage(), u"bundle-interstitials-gallery"_s));
}
