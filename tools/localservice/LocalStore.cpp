// The store's side of the local service: the catalogue "initialize_settings" offers (titles,
// descriptions, prices, thumbnails and preview addresses of the sample packs that "add_product"
// installs) and the preview files at "/store/...": each theme's 320 x 480 preview picture and
// thumbnail, drawn from the pack's own pictures, and the sound pack's WAV files.
#include "tools/localservice/LocalService.h"

#include "KolvoBuildConfig.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// The path is fixed when the program is built and points into the source tree, so the packs are
// found whatever the working folder is.
QString storePacksDir()
{
    return QStringLiteral(KOLVO_SOURCE_DIR "/tools/localservice/packs");
}

QByteArray storePng(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The image writer needs a device that is open for writing, and the format must be named
    // because a buffer has no file suffix to tell it from.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The theme as a phone shows it: its background, its navigation bar colour and two bubbles.
QImage themePreviewPicture(const QString &packFolder, const QString &caption)
{
    QImage picture(320, 480, QImage::Format_RGB32);
    // This fill is also the fallback: if the pack has no readable background picture, the area
    // below the bar keeps this colour.
    picture.fill(QColor(0, 64, 82));
    QPainter painter(&picture);
    const QImage background(QDir(packFolder).filePath(u"background.png"_s));
    // The bar takes the top 44 of 480 pixels, which leaves 436. The picture is stretched to that
    // area without keeping its proportions.
    if (!background.isNull())
        painter.drawImage(QRect(0, 44, 320, 436), background);
    painter.fillRect(QRect(0, 0, 320, 44), QColor(0, 64, 82));
    painter.setPen(Qt::white);
    QFont font;
    font.setPixelSize(20);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(0, 0, 320, 44), Qt::AlignCenter, caption);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(240, 240, 250));
    // Bubbles are drawn without an outline. The pen has to be set again before the texts, since
    // nothing is written without one.
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRect(14, 80, 200, 44), 16, 16);
    painter.setBrush(QColor(110, 200, 160));
    // This bubble ends at 106 + 200 = 306, which leaves 14 pixels on the right, as much as the
    // first one has on the left. The texts start 12 pixels inside their bubbles, so move both
    // together.
    painter.drawRoundedRect(QRect(106, 150, 200, 44), 16, 16);
    painter.setPen(Qt::black);
    font.setPixelSize(15);
    font.setBold(false);
    painter.setFont(font);
    painter.drawText(QRect(26, 80, 180, 44), Qt::AlignVCenter, u"Northern lights tonight?"_s);
    painter.drawText(QRect(118, 150, 180, 44), Qt::AlignVCenter, u"On my way!"_s);
    // Finishes the drawing before the picture is handed on.
    painter.end();
    return picture;
}

QImage themeThumbnail(const QString &packFolder)
{
    const QImage background(QDir(packFolder).filePath(u"background.png"_s));
    // The format needs an alpha channel for the corners to stay see-through, and a new image holds
    // undefined pixels until it is filled.
    QImage thumbnail(116, 116, QImage::Format_ARGB32);
    thumbnail.fill(Qt::transparent);
    QPainter painter(&thumbnail);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, 116, 116), 18, 18);
    // The clip must be set before the background is drawn; it is what rounds the corners, for the
    // picture and for the plain colour alike.
    painter.setClipPath(clip);
    if (background.isNull())
        painter.fillRect(thumbnail.rect(), QColor(0, 64, 82));
    else
        painter.drawImage(thumbnail.rect(), background);
    painter.end();
    return thumbnail;
}

struct StoreSound
{
    // Goes into an XML attribute without escaping, so it must not hold quotes, "&" or "<".
    QString name;
    // The file's name without ".wav", used both in the preview address and on disk. It may hold
    // only small letters and underscores, or the pattern in answerStore will not match its
    // address.
    QString file;
};

// The catalogue and answerStore both read this list, so a sound added here is offered and looked
// up under the same name; its WAV file must be in the sound pack's folder.
const QList<StoreSound> &storeSounds()
{
    static const QList<StoreSound> sounds = {{u"Bright Chime"_s, u"chime_bright"_s},
                                             {u"Soft Chime"_s, u"chime_soft"_s},
                                             {u"Triple Chime"_s, u"chime_triple"_s}};
    return sounds;
}

} // namespace

// Returns finished markup that initializeSettings inserts unescaped, so the titles and
// descriptions written here must already be valid XML. The addresses must keep the form that
// answerStore takes apart.
QString LocalService::storeProductsElement() const
{
    const QString base = baseUrl();
    QString sounds;
    // For "Bright Chime" the address is the base URL, "/store/preview/", the sound product's id
    // and "/chime_bright.wav".
    for (const StoreSound &sound : storeSounds())
        sounds += u"<sound name=\"%1\" mediaPreviewUrl=\"%2/store/preview/%3/%4.wav\"/>"_s.arg(
            sound.name, base, kSoundProductId, sound.file);
    return u"<products>"
           "<product id=\"%1\" category=\"theme\" thumbnailUrl=\"%4/store/thumb/%1.png\">"
           "<title>Aurora</title>"
           "<description>Deep green skies and soft bubbles for every conversation, with "
           "emoticons to match.</description><price>Free</price>"
           "<isSubscription>false</isSubscription><subscriptionPeriod>0</subscriptionPeriod>"
           "<themes><theme name=\"Aurora\" mediaPreviewUrl=\"%4/store/preview/%1/aurora.png\"/>"
           "</themes></product>"
           "<product id=\"%2\" category=\"sound\" thumbnailUrl=\"\">"
           "<title>Chimes</title>"
           "<description>Three bright chimes for new messages.</description><price>Free</price>"
           "<isSubscription>false</isSubscription><subscriptionPeriod>0</subscriptionPeriod>"
           "<sounds>%5</sounds></product>"
           "<product id=\"%3\" category=\"adfree\" thumbnailUrl=\"\">"
           "<title>No Ads for a Month</title>"
           "<description>Hides every banner for a month.</description><price>$0.99</price>"
           "<isSubscription>true</isSubscription><subscriptionPeriod>1</subscriptionPeriod>"
           "</product>"
           "</products>"_s.arg(kThemeProductId, kSoundProductId, kAdFreeProductId, base, sounds);
}

// Answers every path it is given, with 404 for those it does not know, so unlike answerPage it
// does not return an empty optional.
std::optional<FakeService::Reply> LocalService::answerStore(const QString &path)
{
    FakeService::Reply reply;
    // Group 1 is the kind, group 2 the product id, and groups 3 and 4 the file and its suffix. A
    // thumbnail path has no file part, so its groups 3 and 4 are empty. Names cannot contain a
    // dot, a slash or a digit, so ".." does not match and the folder stays below storePacksDir().
    static const QRegularExpression storePath(
        u"^/store/(preview|thumb)/([a-z_]+)(?:/([a-z_]+)\\.(png|wav)|\\.png)$"_s);
    const QRegularExpressionMatch match = storePath.match(path);
    // Worked out before the match is tested: for a path that does not match, group 2 is empty and
    // the folder is not used.
    const QString folder = QDir(storePacksDir()).filePath(match.captured(2));
    // The test for an empty group 3 refuses a thumbnail address with a file part, which the
    // pattern by itself would accept.
    if (match.hasMatch() && match.captured(1) == u"thumb"_s && match.captured(3).isEmpty() &&
        match.captured(2) == kThemeProductId) {
        reply.contentType = "image/png";
        // Drawn anew for each request, so a changed background picture shows without a restart.
        reply.body = storePng(themeThumbnail(folder));
        return reply;
    }
    if (match.hasMatch() && match.captured(1) == u"preview"_s) {
        if (match.captured(2) == kThemeProductId && match.captured(3) == u"aurora"_s &&
            match.captured(4) == u"png"_s) {
            reply.contentType = "image/png";
            reply.body = storePng(themePreviewPicture(folder, u"Aurora"_s));
            return reply;
        }
        for (const StoreSound &sound : storeSounds()) {
            if (match.captured(2) == kSoundProductId && match.captured(3) == sound.file &&
                match.captured(4) == u"wav"_s) {
                QFile file(QDir(folder).filePath(sound.file + u".wav"_s));
                // A file that cannot be opened is not answered here; the loop runs out and the
                // request ends in the 404 below.
                if (file.open(QIODevice::ReadOnly)) {
                    reply.contentType = "audio/wav";
                    reply.body = file.readAll();
                    return reply;
                }
            }
        }
    }
    reply.status = 404;
    reply.contentType = "text/plain";
    reply.body = "no such store file";
    return reply;
}
