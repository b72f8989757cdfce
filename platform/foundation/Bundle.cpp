/*
 * Finds the resources, documents and data folders, each from an environment variable first and a
 * default second, and serves files and Info.plist values from the resources folder. Resource
 * lookups, Info.plist included, go through pathForResource, which keeps a name inside that folder.
 * The two writable folders pass through makeOwnerOnlyFolder on each request, before the caller
 * gets the path. The parsed Info.plist is cached behind a mutex until resetForTesting drops it.
 */
#include "Bundle.h"

#include "KolvoBuildConfig.h"
#include "PropertyList.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

#include <mutex>
#include <optional>

namespace {

QString fromEnvironment(const char *name)
{
    const QString value = qEnvironmentVariable(name);
    // An unset and an empty variable both give a null text, so callers fall back on isEmpty().
    // Cleaning turns "/tmp/a//b/" into "/tmp/a/b".
    return value.isEmpty() ? QString() : QDir::cleanPath(value);
}

constexpr QFileDevice::Permissions kOwnerOnlyFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// Makes `path` (and any missing folders above it) and keeps the folder itself the user's alone:
// it holds the account's tokens, the device id, messages and contacts. A folder made by an older
// version (which followed the umask) is tightened too.
void makeOwnerOnlyFolder(const QString &path)
{
    QDir().mkpath(path);
    const QFileInfo info(path);
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther | QFileDevice::ExeOther;
    // A folder at 0755 has group and other bits and becomes 0700; one already at 0700 needs no
    // call. A folder that belongs to another user is left as it is.
    if (info.isDir() && info.ownerId() == ::geteuid() && (info.permissions() & others))
        QFile::setPermissions(path, kOwnerOnlyFolder);
}

} // namespace

QString Bundle::resourcesPath()
{
    const QString overridden = fromEnvironment("KOLVO_RESOURCES");
    return overridden.isEmpty() ? QStringLiteral(KOLVO_RESOURCES_DIR) : overridden;
}

QString Bundle::pathForResource(const QString &name)
{
    // The canonical path is empty when the folder does not exist. It also resolves symbolic links,
    // so both sides of the prefix test below have the same form.
    const QString root = QDir(resourcesPath()).canonicalPath();
    if (root.isEmpty() || name.isEmpty())
        return QString();
    const QString path = QFileInfo(QDir(root).filePath(name)).canonicalFilePath();
    // The added slash matters: with the root "/app/res", the file "/app/res-old/a" would pass a
    // bare prefix test. Links and ".." are already resolved here, so a name that leads outside
    // fails too.
    if (path.isEmpty() || !path.startsWith(root + u'/'))
        return QString();
    return path;
}

QByteArray Bundle::contentsOfResource(const QString &name, bool *ok)
{
    if (ok)
        *ok = false;
    const QString path = pathForResource(name);
    if (path.isEmpty())
        return QByteArray();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    if (ok)
        *ok = true;
    return file.readAll();
}

QString Bundle::documentsDirectory()
{
    QString path = fromEnvironment("KOLVO_DOCUMENTS_DIR");
    // Without an override this also creates the data folder, as the documents folder lies inside
    // it.
    if (path.isEmpty())
        path = QDir(dataDirectory()).filePath(QStringLiteral("Documents"));
    makeOwnerOnlyFolder(path);
    return path;
}

QString Bundle::dataDirectory()
{
    QString path = fromEnvironment("KOLVO_DATA_DIR");
    if (path.isEmpty())
        path = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (path.isEmpty())
        path = QDir::home().filePath(QStringLiteral(".kolvo"));
    makeOwnerOnlyFolder(path);
    return path;
}

namespace {
std::mutex infoMutex;
std::optional<QVariantMap> infoCache;
} // namespace

QVariantMap Bundle::infoDictionary()
{
    // Held during the read as well, so that threads asking at the same time parse the file once.
    std::lock_guard lock(infoMutex);
    if (!infoCache) {
        const QString path = pathForResource(QStringLiteral("Info.plist"));
        const QVariant root = path.isEmpty() ? QVariant() : PropertyList::readFile(path);
        if (root.typeId() != QMetaType::QVariantMap)
            qWarning() << "Bundle: Info.plist is missing or unreadable";
        // A failed read caches an empty map, so the file is not tried again, nor the warning
        // repeated, until resetForTesting.
        infoCache = root.toMap();
    }
    return *infoCache;
}

void Bundle::resetForTesting()
{
    std::lock_guard lock(infoMutex);
    infoCache.reset();
}

QVariant Bundle::objectForInfoDictionaryKey(const QString &key)
{
    return infoDictionary().value(key);
}

QStringList Bundle::urlSchemes()
{
    QStringList schemes;
    // A missing key or a value of another type converts to an empty list, so no separate checks
    // are needed here or in the loop.
    const QVariantList types =
        objectForInfoDictionaryKey(QStringLiteral("CFBundleURLTypes")).toList();
    for (const QVariant &type : types) {
        const QVariantList list = type.toMap().value(QStringLiteral("CFBundleURLSchemes")).toList();
        for (const QVariant &scheme : list)
            schemes << scheme.toString();
    }
    return schemes;
}
