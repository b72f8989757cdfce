/*
 * Stores one secret text per file with owner-only permissions. Reading, writing and removing all
 * turn down an empty path and anything at the path that is not a plain file; writing an empty
 * value becomes a removal.
 */
#include "SecretFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace SecretFile {

namespace {

constexpr QFileDevice::Permissions kSecretPermissions =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// A symbolic link in the file's place would lead the secret elsewhere.
bool isPlainFileOrMissing(const QString &path)
{
    // The link test is needed beside exists(), which follows links: a dangling link would
    // otherwise pass as a missing file.
    const QFileInfo info(path);
    return !info.isSymLink() && (!info.exists() || info.isFile());
}

} // namespace

QString read(const QString &path)
{
    if (path.isEmpty() || !isPlainFileOrMissing(path))
        return {};
    QFile file(path);
    if (!file.exists())
        return {};
    // Qt may report the current user's access beside the owner's, so the User bits are tolerated;
    // a file at 0644 still has group and other bits and is narrowed.
    if (file.permissions() & ~(kSecretPermissions | QFileDevice::ReadUser | QFileDevice::WriteUser))
        file.setPermissions(kSecretPermissions);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).trimmed();
}

bool write(const QString &path, const QString &value)
{
    if (value.isEmpty())
        return remove(path);
    if (path.isEmpty() || !isPlainFileOrMissing(path))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Narrowed before a byte of the secret is written.
    if (!file.setPermissions(kSecretPermissions)) {
        file.cancelWriting();
        return false;
    }
    // The result is not checked here because QSaveFile remembers a write error and commit() then
    // fails, leaving the old file in place.
    file.write(value.toUtf8());
    if (!file.commit())
        return false;
    return QFile::setPermissions(path, kSecretPermissions);
}

bool remove(const QString &path)
{
    if (path.isEmpty() || !isPlainFileOrMissing(path))
        return false;
    // A file already missing counts as removed.
    return !QFile::exists(path) || QFile::remove(path);
}

} // namespace SecretFile
