#include "AddProduct.h"

#include "Classes/shell/ads/QzAdManager.h"
#include "platform/foundation/MainThread.h"

#include "Classes/account/SoundLocker.h"
#include "Classes/shell/network/ApiRequest.h"
#include "Classes/shell/network/AppXMLResponse.h"
#include "Classes/shell/settings/Settings.h"
#include "Classes/shell/styles/Themer.h"
#include "Classes/shell/text/Base64.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/ZipArchive.h"
#include "platform/net/VariantTree.h"
#include "platform/services/SoundPlayer.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUuid>

#include <algorithm>
#include <mutex>

using namespace Qt::StringLiterals;

const QString AddProduct::kAddProductMethod = u"add_product"_s;
const QString AddProduct::kThemePlist = u"theme.plist"_s;
const QString AddProduct::kEmoticonsFolder = u"emoticons"_s;

namespace {

const QString kThemesFolder = u"themes"_s;

std::mutex g_rootLock;
QString g_productsRoot;
QString g_rootDocuments;

void problem(AddProduct::Result &result, const QString &text)
{
    qWarning().noquote() << "AddProduct:" << text;
    result.problems << text;
}

QString canonicalInside(const QString &root, const QString &path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty() || (canonical != root && !canonical.startsWith(root + u'/')))
        return {};
    return canonical;
}

// The absolute path of `folder` below the products root, walked one component at a time so that
// no symbolic link is passed; with `create`, missing folders are made. A null text when the
// folder is unsafe or cannot be made; `missing` tells a folder that is simply not there.
QString resolveFolder(const QString &folder, bool create, bool *missing = nullptr)
{
    if (missing)
        *missing = false;
    const QString root = AddProduct::productsRoot();
    if (root.isNull())
        return {};
    if (folder.isEmpty() || folder.startsWith(u'/') || folder.contains(u'\\') ||
        folder.contains(QChar(0)))
        return {};
    QString current = root;
    for (const QString &part : folder.split(u'/')) {
        if (part.isEmpty() || part == u"."_s || part == u".."_s)
            return {};
        current += u'/' + part;
        const QFileInfo info(current);
        if (info.isSymLink()) {
            qWarning().noquote() << "AddProduct: refused a symbolic link at" << current;
            return {};
        }
        if (!info.exists()) {
            if (!create) {
                if (missing)
                    *missing = true;
                return {};
            }
            if (!QDir().mkdir(current))
                return {};
        } else if (!info.isDir()) {
            return {};
        }
    }
    return canonicalInside(root, current);
}

// The maps of a repeated child (one or many).
QList<QVariantMap> elementsForKey(const QVariantMap &element, const QString &name)
{
    QList<QVariantMap> elements;
    for (const QVariant &value : safeArrayForKey(element, name)) {
        if (value.typeId() == QMetaType::QVariantMap)
            elements << value.toMap();
    }
    return elements;
}

QString hiddenSibling(const QString &prefix)
{
    return kThemesFolder + u"/."_s + prefix + QUuid::createUuid().toString(QUuid::Id128);
}

// A hidden folder name at the top of the products root, for staging and putting aside.
QString stagingName(const QString &prefix)
{
    return u"."_s + prefix + QUuid::createUuid().toString(QUuid::Id128);
}

// One sound of a pack: its name in the list, its display name and, when it carries its file,
// the file's name among the installed sounds and its Base64 content.
struct PackSound
{
    QString file;
    QString name;
    QString soundFile;
    QString content;
};

// Files moved into the installed sounds, each with where the file it replaced was put aside, so
// that the move can be taken back.
struct PlacedSound
{
    QString target;
    QString aside;
};

void takeBackSounds(const QList<PlacedSound> &placed)
{
    for (auto it = placed.crbegin(); it != placed.crend(); ++it) {
        QFile::remove(it->target);
        if (!it->aside.isNull())
            QDir().rename(it->aside, it->target);
    }
}

// Reads every sound of the pack; false (with the reason) when any of them cannot be installed.
bool readPackSounds(const QVariantMap &product, QList<PackSound> &sounds,
                    AddProduct::Result &result)
{
    const QVariantMap list = AppXMLResponse::elementForKey(product, u"sounds"_s);
    for (const QVariantMap &element : elementsForKey(list, u"sound"_s)) {
        PackSound sound{AppXMLResponse::textForKey(element, u"mediaPreviewUrl"_s),
                        AppXMLResponse::textForKey(element, u"name"_s), QString(),
                        XMLResponse::textOfElement(element).trimmed()};
        if (!SoundLocker::isValidSoundFile(sound.file) || sound.name.trimmed().isEmpty()) {
            problem(result, u"refused sound \"%1\""_s.arg(sound.file));
            return false;
        }
        if (!sound.content.isEmpty()) {
            sound.soundFile = SoundPlayer::soundFileName(sound.file);
            if (sound.soundFile.isNull() || !AddProduct::isPlainName(sound.soundFile) ||
                !Base64::decode(sound.content)) {
                problem(result, u"sound \"%1\": its file is unusable"_s.arg(sound.file));
                return false;
            }
        }
        sounds << sound;
    }
    if (sounds.isEmpty()) {
        problem(result, u"the sound pack holds no sound"_s);
        return false;
    }
    return true;
}

// Moves the staged files into the installed sounds; all of them or, taking back what was moved,
// none.
bool placeSounds(const QString &stagedPath, const QList<PackSound> &sounds,
                 AddProduct::Result &result)
{
    const QString soundsPath = resolveFolder(SoundPlayer::kInstalledSoundsFolder, true);
    if (soundsPath.isNull()) {
        problem(result, u"the sounds folder cannot be made"_s);
        return false;
    }
    QString asidePath;
    QList<PlacedSound> placed;
    QStringList moved;
    for (const PackSound &sound : sounds) {
        if (sound.soundFile.isNull() || moved.contains(sound.soundFile))
            continue;
        PlacedSound place{soundsPath + u'/' + sound.soundFile, QString()};
        const QFileInfo existing(place.target);
        bool ok = !existing.isSymLink() && !existing.isDir();
        if (ok && existing.exists()) {
            if (asidePath.isNull())
                asidePath = resolveFolder(stagingName(u"old-sounds-"_s), true);
            place.aside = asidePath.isNull() ? QString() : asidePath + u'/' + sound.soundFile;
            ok = !place.aside.isNull() && QDir().rename(place.target, place.aside);
        }
        if (ok && !QDir().rename(stagedPath + u'/' + sound.soundFile, place.target)) {
            if (!place.aside.isNull())
                QDir().rename(place.aside, place.target);
            ok = false;
        }
        if (!ok) {
            takeBackSounds(placed);
            if (!asidePath.isNull())
                QDir(asidePath).removeRecursively();
            problem(result, u"sound \"%1\": its file cannot be put in place"_s.arg(sound.file));
            return false;
        }
        placed << place;
        moved << sound.soundFile;
    }
    if (!asidePath.isNull())
        QDir(asidePath).removeRecursively();
    return true;
}

// A sound pack goes in whole or not at all: every sound is checked, the files are written into a
// hidden folder beside the installed sounds and moved in only when all of them were written, and
// the sounds join the list together once their files are in place. On any failure nothing of the
// pack is left behind.
void installSounds(const QVariantMap &product, AddProduct::Result &result)
{
    QList<PackSound> sounds;
    if (!readPackSounds(product, sounds, result)) {
        problem(result, u"sound pack not installed"_s);
        return;
    }
    const QString staged = stagingName(u"tmp-sounds-"_s);
    bool complete = true;
    for (const PackSound &sound : sounds) {
        if (!sound.soundFile.isNull() &&
            !AddProduct::saveFile(sound.soundFile, staged, sound.content, true)) {
            problem(result, u"sound \"%1\": its file not written"_s.arg(sound.file));
            complete = false;
            break;
        }
    }
    bool missing = false;
    const QString stagedPath = resolveFolder(staged, false, &missing);
    if (complete && stagedPath.isNull() && !missing) {
        problem(result, u"the sound pack's folder went away"_s);
        complete = false;
    }
    complete = complete && placeSounds(stagedPath, sounds, result);
    AddProduct::removeFolder(staged);
    if (!complete) {
        problem(result, u"sound pack not installed"_s);
        return;
    }
    QList<Sound> listed;
    for (const PackSound &sound : sounds)
        listed.append({sound.file, sound.name});
    // Every name was checked above, so the list takes them all.
    if (!SoundLocker::sharedInstance().addPurchasedSounds(listed)) {
        problem(result, u"sound pack refused by the sound list"_s);
        return;
    }
    for (const Sound &sound : listed)
        result.installed << sound.soundFile;
}

// Writes the theme into `folder`; answers whether every file went in.
bool writeTheme(const QVariantMap &theme, const QString &folder, const QString &name,
                AddProduct::Result &result)
{
    bool complete = true;
    if (!AddProduct::saveFile(AddProduct::kThemePlist, folder,
                              AppXMLResponse::textForKey(theme, u"themeInfo"_s), true)) {
        problem(result, u"theme \"%1\": theme.plist not written"_s.arg(name));
        complete = false;
    }
    const auto reserved = [](const QString &file) {
        return file == AddProduct::kThemePlist || file == AddProduct::kEmoticonsFolder;
    };
    const QVariantMap images = AppXMLResponse::elementForKey(theme, u"images"_s);
    for (const QVariantMap &image : elementsForKey(images, u"image"_s)) {
        const QString file = AppXMLResponse::textForKey(image, u"name"_s);
        if (!AddProduct::isPlainName(file) || reserved(file)) {
            problem(result, u"theme \"%1\": refused image name \"%2\""_s.arg(name, file));
            complete = false;
        } else if (!AddProduct::saveFile(file, folder, XMLResponse::textOfElement(image), true)) {
            problem(result, u"theme \"%1\": image \"%2\" not written"_s.arg(name, file));
            complete = false;
        }
    }
    if (theme.contains(u"emoticons"_s)) {
        const QVariantMap archive = AppXMLResponse::elementForKey(theme, u"emoticons"_s);
        const QString file = AppXMLResponse::textForKey(archive, u"name"_s);
        if (!AddProduct::isPlainName(file) || reserved(file)) {
            problem(result, u"theme \"%1\": refused archive name \"%2\""_s.arg(name, file));
            complete = false;
        } else if (!AddProduct::saveFile(file, folder, XMLResponse::textOfElement(archive), true,
                                         AddProduct::kEmoticonsFolder)) {
            problem(result, u"theme \"%1\": archive \"%2\" not unpacked in full"_s.arg(name, file));
            complete = false;
        }
    }
    return complete;
}

// A written theme and, once it is in place, where the theme it replaced was put aside.
struct StagedTheme
{
    QString name;
    QString staged;
    QString aside;
};

// Puts the written theme in place of the installed one: the old folder is moved aside first (kept
// in `theme.aside` until the whole pack is in) and comes back when the new one cannot be moved in.
bool swapTheme(StagedTheme &theme, AddProduct::Result &result)
{
    const QString &name = theme.name;
    const QString stagedPath = resolveFolder(theme.staged, false);
    const QString themesPath = resolveFolder(kThemesFolder, false);
    if (stagedPath.isNull() || themesPath.isNull()) {
        problem(result, u"theme \"%1\": its folder went away"_s.arg(name));
        return false;
    }
    const QString target = themesPath + u'/' + name;
    const QFileInfo targetInfo(target);
    if (targetInfo.isSymLink() || (targetInfo.exists() && !targetInfo.isDir())) {
        problem(result, u"theme \"%1\": refused to replace what is not a folder"_s.arg(name));
        return false;
    }
    QString aside;
    if (targetInfo.exists()) {
        aside = hiddenSibling(u"old-"_s);
        if (!QDir().rename(target, AddProduct::productsRoot() + u'/' + aside)) {
            problem(result, u"theme \"%1\": the installed folder cannot be moved"_s.arg(name));
            return false;
        }
    }
    if (!QDir().rename(stagedPath, target)) {
        if (!aside.isNull())
            QDir().rename(AddProduct::productsRoot() + u'/' + aside, target);
        problem(result, u"theme \"%1\": the new folder cannot be moved in"_s.arg(name));
        return false;
    }
    theme.aside = aside;
    return true;
}

// Takes a placed theme out again and puts back the one it replaced.
void takeBackTheme(const StagedTheme &theme)
{
    const QString root = AddProduct::productsRoot();
    const QString target = kThemesFolder + u'/' + theme.name;
    if (!QDir().rename(root + u'/' + target, root + u'/' + theme.staged))
        AddProduct::removeFolder(target);
    if (!theme.aside.isNull())
        QDir().rename(root + u'/' + theme.aside, root + u'/' + target);
}

// A theme pack goes in whole or not at all: every theme is written into its own hidden folder,
// and only when all of them were written in full do they replace the installed ones; when one
// cannot be put in place, those already placed are taken back. Nothing of a refused pack stays.
void installThemes(const QVariantMap &product, AddProduct::Result &result)
{
    const QVariantMap themes = AppXMLResponse::elementForKey(product, u"themes"_s);
    QList<StagedTheme> staged;
    bool complete = true;
    for (const QVariantMap &theme : elementsForKey(themes, u"theme"_s)) {
        const QString name = AppXMLResponse::textForKey(theme, u"name"_s);
        const bool repeated = std::any_of(staged.cbegin(), staged.cend(),
                                          [&](const StagedTheme &t) { return t.name == name; });
        if (!AddProduct::isPlainName(name) || repeated) {
            problem(result, u"refused theme name \"%1\""_s.arg(name));
            complete = false;
            break;
        }
        staged.append({name, hiddenSibling(u"tmp-"_s), QString()});
        if (!writeTheme(theme, staged.constLast().staged, name, result)) {
            complete = false;
            break;
        }
    }
    if (complete && staged.isEmpty()) {
        problem(result, u"the theme pack holds no theme"_s);
        complete = false;
    }
    qsizetype placed = 0;
    for (; complete && placed < staged.size(); ++placed)
        complete = swapTheme(staged[placed], result);
    if (!complete) {
        // The failed swap (if any) restored its own; take back those placed before it.
        for (qsizetype i = placed - 2; i >= 0; --i)
            takeBackTheme(staged.at(i));
        for (const StagedTheme &theme : staged)
            AddProduct::removeFolder(theme.staged);
        problem(result, u"theme pack not installed; the installed themes are kept"_s);
        return;
    }
    bool current = false;
    for (const StagedTheme &theme : staged) {
        if (!theme.aside.isNull() && !AddProduct::removeFolder(theme.aside))
            qWarning().noquote() << "AddProduct: left the replaced theme at" << theme.aside;
        result.installed << theme.name;
        current = current || Settings::sharedInstance().theme() == theme.name;
    }
    if (current)
        Themer::sharedInstance().refreshTheme();
}

} // namespace

AddProduct::Result AddProduct::processResults(ApiRequest *request)
{
    const XMLResponse *response = request ? request->xmlResponse() : nullptr;
    return installProduct(response ? response->rootObject() : QVariantMap());
}

AddProduct::Result AddProduct::installProduct(const QVariantMap &rootObject)
{
    Result result;
    if (!rootObject.contains(u"product"_s)) {
        problem(result, u"the reply holds no product"_s);
        return result;
    }
    result.productFound = true;
    const QVariantMap product = AppXMLResponse::elementForKey(rootObject, u"product"_s);
    result.category = AppXMLResponse::textForKey(product, u"category"_s);
    if (result.category == u"adfree"_s) {
        Settings::sharedInstance().setHideAdsToggle(true);
        // Every banner slot goes at once; the manager lives on the main thread.
        MainThread::run([] { QzAdManager::sharedInstance().forceRenew(); }, false);
        result.installed << result.category;
    } else if (result.category == u"sound"_s) {
        installSounds(product, result);
    } else if (result.category == u"theme"_s) {
        installThemes(product, result);
    } else {
        problem(result, u"unknown category \"%1\""_s.arg(result.category));
    }
    return result;
}

bool AddProduct::isPlainName(const QString &name)
{
    static const QRegularExpression allowed(u"^[A-Za-z0-9][A-Za-z0-9._ -]{0,63}$"_s);
    return allowed.match(name).hasMatch();
}

QString AddProduct::productsRoot()
{
    std::lock_guard guard(g_rootLock);
    const QString documents = Bundle::documentsDirectory();
    // Computed again when the folder has gone (or the documents folder is another one).
    if (g_productsRoot.isNull() || g_rootDocuments != documents ||
        !QFileInfo(g_productsRoot).isDir()) {
        g_productsRoot.clear();
        g_rootDocuments = documents;
        const QString path = QDir(documents).filePath(u"products"_s);
        if (QFileInfo(path).isSymLink()) {
            qWarning().noquote() << "AddProduct: refused a symbolic link at" << path;
            return {};
        }
        if (!QDir().mkpath(path))
            return {};
        g_productsRoot = QFileInfo(path).canonicalFilePath();
    }
    return g_productsRoot;
}

bool AddProduct::saveFile(const QString &file, const QString &folder, const QString &data,
                          bool decode, const QString &unzipFolder)
{
    if (data.isNull())
        return false;
    if (!isPlainName(file) ||
        (!unzipFolder.isNull() && (!isPlainName(unzipFolder) || unzipFolder == file))) {
        qWarning().noquote() << "AddProduct: refused file name" << file << unzipFolder;
        return false;
    }
    QByteArray bytes;
    if (decode) {
        const std::optional<QByteArray> decoded = Base64::decode(data);
        if (!decoded) {
            qWarning().noquote() << "AddProduct: not Base64:" << file;
            return false;
        }
        bytes = *decoded;
    } else {
        bytes = data.toUtf8();
    }
    const QString folderPath = resolveFolder(folder, true);
    if (folderPath.isNull()) {
        qWarning().noquote() << "AddProduct: refused folder" << folder;
        return false;
    }
    const QString target = folderPath + u'/' + file;
    const QFileInfo targetInfo(target);
    if (targetInfo.isSymLink() || targetInfo.isDir()) {
        qWarning().noquote() << "AddProduct: refused to write over" << target;
        return false;
    }
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
        qWarning().noquote() << "AddProduct: cannot write" << target;
        return false;
    }
    if (unzipFolder.isNull())
        return true;
    return unzipFile(target, folderPath + u'/' + unzipFolder);
}

bool AddProduct::removeFolder(const QString &folder)
{
    bool missing = false;
    const QString root = productsRoot();
    const QString path = resolveFolder(folder, false, &missing);
    if (missing)
        return true;
    if (path.isNull() || path == root) {
        qWarning().noquote() << "AddProduct: refused to remove" << folder;
        return false;
    }
    // removeRecursively does not follow the links it meets inside.
    return QDir(path).removeRecursively();
}

bool AddProduct::unzipFile(const QString &zipPath, const QString &toPath)
{
    if (QFileInfo(toPath).isSymLink()) {
        qWarning().noquote() << "AddProduct: refused to unpack into a symbolic link" << toPath;
        return false;
    }
    return ZipArchive::extractAll(zipPath, toPath).complete();
}

std::shared_ptr<AddProduct> AddProduct::addProduct(const QString &productId)
{
    std::shared_ptr<AddProduct> operation(new AddProduct());
    operation->m_productId = productId;
    return operation;
}

bool AddProduct::addToQueue(bool force)
{
    return addToQueueCountingKind<AddProduct>(force);
}

void AddProduct::main()
{
    initializeDataFromServer();
}

void AddProduct::initializeDataFromServer()
{
    std::lock_guard guard(operationLock());
    const QVariantMap defaults = ApiRequest::defaultParameters();
    if (Settings::sharedInstance().teravoxAuthToken().isEmpty() ||
        defaults.value(Settings::kPushNotificationTokenKey).toString().isEmpty())
        return;
    performRequest([this]() -> std::unique_ptr<URLRequest> {
        auto request = ApiRequest::apiRequestWithMethodName(kAddProductMethod, this);
        if (!m_productId.isEmpty())
            request->parameters().insert(u"product_id"_s, m_productId);
        request->execute();
        return request;
    });
}

AddProduct::Result AddProduct::lastResult() const
{
    std::lock_guard guard(operationLock());
    return m_lastResult;
}

void AddProduct::endWait()
{
    releaseRequest();
    setShouldKeepRunning(false);
}

void AddProduct::requestDidFinishLoad(URLRequest *request)
{
    std::lock_guard guard(operationLock());
    auto *apiRequest = static_cast<ApiRequest *>(request);
    const XMLResponse *response = apiRequest->xmlResponse();
    const QVariantMap root = response ? response->rootObject() : QVariantMap();
    // As on the product page: only a successful reply installs anything.
    if (AppXMLResponse::textForKey(root, u"status"_s).compare(u"success"_s, Qt::CaseInsensitive) ==
        0) {
        m_lastResult = installProduct(root);
    } else {
        m_lastResult = Result();
        problem(m_lastResult, u"the reply is not a success"_s);
    }
    endWait();
}

void AddProduct::didFailLoadWithError(URLRequest * /*request*/, const NetworkError & /*error*/)
{
    std::lock_guard guard(operationLock());
    endWait();
}

void AddProduct::requestDidCancelLoad(URLRequest * /*request*/)
{
    std::lock_guard guard(operationLock());
    endWait();
}
