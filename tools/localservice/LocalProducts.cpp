// The store's packs as the local service hands them out with "add_product": one theme with its
// pictures and an emoticon archive, one sound pack with its sound files and the ad-free pack. The
// packs are read from the files under tools/localservice/packs (the theme's emoticons zipped)
// once, at the first request.
#include "tools/localservice/LocalService.h"

#include "platform/foundation/ZipArchive.h"

#include "KolvoBuildConfig.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

// The packs' files stay in the source tree.
QString packsDir()
{
    return QStringLiteral(KOLVO_SOURCE_DIR "/tools/localservice/packs");
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString base64(const QByteArray &data)
{
    return QString::fromLatin1(data.toBase64());
}

// The emoticon pictures of `folder` as one archive; empty when they cannot be zipped.
QByteArray zippedFolder(const QString &folder)
{
    QList<ZipArchive::Entry> entries;
    for (const QString &name : QDir(folder).entryList(QDir::Files, QDir::Name))
        entries.append({name, fileBytes(QDir(folder).filePath(name))});
    QTemporaryDir scratch;
    const QString zip = scratch.filePath(u"emoticons.zip"_s);
    if (entries.isEmpty() || !scratch.isValid() || !ZipArchive::write(zip, entries))
        return {};
    return fileBytes(zip);
}

QString themeProduct()
{
    const QString folder = QDir(packsDir()).filePath(u"theme_aurora"_s);
    QString images;
    for (const QString &name : QDir(folder).entryList({u"*.png"_s}, QDir::Files, QDir::Name)) {
        images += u"<image name=\"%1\">%2</image>"_s.arg(
            LocalServiceXml::escaped(name), base64(fileBytes(QDir(folder).filePath(name))));
    }
    return u"<product id=\"theme_aurora\"><category>theme</category><themes>"
           "<theme><name>aurora</name><themeInfo>%1</themeInfo><images>%2</images>"
           "<emoticons name=\"aurora-emoticons.zip\">%3</emoticons></theme>"
           "</themes></product>"_s.arg(base64(fileBytes(QDir(folder).filePath(u"theme.plist"_s))),
                                       images,
                                       base64(zippedFolder(QDir(folder).filePath(u"emoticons"_s))));
}

// The sound pack: each sound's display name, its file name and the file itself (a WAV file made
// by tools/sounds, sent under the ".caf" name the sound lists keep).
QString soundProduct()
{
    const QString folder = QDir(packsDir()).filePath(u"sound_pack_chimes"_s);
    const QList<std::pair<QString, QString>> sounds = {{u"Bright Chime"_s, u"chime_bright"_s},
                                                       {u"Soft Chime"_s, u"chime_soft"_s},
                                                       {u"Triple Chime"_s, u"chime_triple"_s}};
    QString elements;
    for (const auto &[name, file] : sounds) {
        elements += u"<sound name=\"%1\" mediaPreviewUrl=\"%2.caf\">%3</sound>"_s.arg(
            name, file, base64(fileBytes(QDir(folder).filePath(file + u".wav"_s))));
    }
    return u"<product id=\"sound_pack_chimes\"><category>sound</category><sounds>%1</sounds>"
           "</product>"_s.arg(elements);
}

// Product id -> reply document, built once.
const QMap<QString, QByteArray> &packs()
{
    static const QMap<QString, QByteArray> built = [] {
        const auto success = [](const QString &product) {
            return LocalServiceXml::document(u"<status>success</status>"_s + product);
        };
        return QMap<QString, QByteArray>{
            {LocalService::kThemeProductId, success(themeProduct())},
            {LocalService::kSoundProductId, success(soundProduct())},
            {LocalService::kAdFreeProductId,
             success(u"<product id=\"adfree\"><category>adfree</category></product>"_s)},
        };
    }();
    return built;
}

} // namespace

QByteArray LocalService::addProduct(const Account & /*account*/, const Fields &fields)
{
    const auto found = packs().constFind(fields.value(u"product_id"_s));
    if (found == packs().constEnd())
        return LocalServiceXml::errorDocument(u"invalid_product"_s, u"Unknown product"_s);
    return *found;
}
