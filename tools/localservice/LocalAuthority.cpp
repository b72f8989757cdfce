/*
 * Keeps one certificate authority on disk across starts and issues the server's certificate from
 * it. loadOrCreate() prepares the folder, tries the pair of files found there, and makes and
 * writes a new pair when they are missing or unusable. Its failures come back as an empty optional
 * with the reason in `error`, while repairs and replacements are told in the messages of the
 * result. serverIdentity() then signs with the authority that was loaded.
 */
#include "tools/localservice/LocalAuthority.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr auto kPrivate = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
// One of these bits on the key file is enough for loadOrCreate() to reset its mode.
constexpr auto kOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                         QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

// Writes `data` to `path` through a new file of mode `mode` that replaces it at once, so that a
// reader never meets half a file and a key is never readable by others, not even for a moment.
bool writePrivately(const QString &path, const QByteArray &data, mode_t mode, QString *error)
{
    // The temporary file lies beside the target because a rename replaces a file in one step only
    // within a file system. A leftover from an interrupted run is removed first, or O_EXCL would
    // make the open fail.
    const QByteArray temporary = QFile::encodeName(path + u".new"_s);
    ::unlink(temporary.constData());
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    // The umask can take bits away from the mode given to open(); fchmod() sets it exactly.
    bool written = fd >= 0 && ::fchmod(fd, mode) == 0;
    // write() may take fewer bytes than offered, so the loop goes on from `done`; a count of zero
    // or less ends it as a failure.
    for (qsizetype done = 0; written && done < data.size();) {
        const ssize_t count = ::write(fd, data.constData() + done, size_t(data.size() - done));
        written = count > 0;
        done += written ? qsizetype(count) : 0;
    }
    // The data must reach the disk before the rename, or a crash could leave the final name on an
    // incomplete file.
    written = written && ::fsync(fd) == 0;
    // Closes the descriptor even after a failure; with close() on the left of the && it is not
    // skipped.
    if (fd >= 0)
        written = ::close(fd) == 0 && written;
    written = written && ::rename(temporary.constData(), QFile::encodeName(path).constData()) == 0;
    if (!written) {
        ::unlink(temporary.constData());
        *error = u"cannot write %1"_s.arg(path);
    }
    return written;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

QString LocalAuthority::certificatePath(const QString &folder)
{
    return QDir(folder).filePath(kCertificateFileName);
}

QString LocalAuthority::keyPath(const QString &folder)
{
    return QDir(folder).filePath(kKeyFileName);
}

std::optional<LocalAuthority::Loaded> LocalAuthority::loadOrCreate(const QString &folder,
                                                                   QString *error)
{
    QString ignored;
    // Lets callers pass a null `error`; the code below writes through it unconditionally.
    error = error ? error : &ignored;
    if (!QDir().mkpath(folder)) {
        *error = u"cannot make the folder %1"_s.arg(folder);
        return std::nullopt;
    }
    QFile(folder).setPermissions(kPrivate | QFileDevice::ExeOwner);

    Loaded loaded;
    const QString certificateFile = certificatePath(folder);
    const QString keyFile = keyPath(folder);
    const bool certificateExists = QFileInfo::exists(certificateFile);
    const bool keyExists = QFileInfo::exists(keyFile);
    // One file without the other also comes through here, so that its replacement is reported with
    // a reason.
    if (certificateExists || keyExists) {
        QString problem;
        std::optional<CertificateAuthority> kept =
            CertificateAuthority::fromPem(readAll(certificateFile), readAll(keyFile), &problem);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // The authority has to outlive the 30-day server certificate issued next: with 29 days
        // left it is replaced, with 31 it is kept. When `kept` is empty, `problem` stays as
        // fromPem() left it.
        if (kept && kept->validFrom() > now)
            problem = u"it is not valid before %1"_s.arg(kept->validFrom().toString(Qt::ISODate));
        else if (kept && kept->expiresAt() < now.addSecs(kServerValiditySeconds))
            problem = u"it expires on %1"_s.arg(kept->expiresAt().toString(Qt::ISODate));
        else if (kept) {
            if (QFile::permissions(keyFile) & kOthers) {
                QFile::setPermissions(keyFile, kPrivate);
                loaded.messages.append(u"made %1 private (mode 0600)"_s.arg(keyFile));
            }
            loaded.authority = *kept;
            return loaded;
        }
        loaded.messages.append(
            u"replacing the authority in %1: %2"_s.arg(certificateFile, problem));
    }

    const std::optional<CertificateAuthority> made =
        CertificateAuthority::create("Kolvo Local Service Authority", kAuthorityValiditySeconds);
    if (!made) {
        *error = u"cannot make a certificate authority"_s;
        return std::nullopt;
    }
    // The key first: a certificate on disk always has its key beside it.
    if (!writePrivately(keyFile, made->keyPem(), S_IRUSR | S_IWUSR, error) ||
        !writePrivately(certificateFile, made->certificatePem(),
                        S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH, error))
        return std::nullopt;
    loaded.messages.append(u"made a new certificate authority in %1"_s.arg(certificateFile));
    loaded.authority = *made;
    return loaded;
}

std::optional<ServerIdentity> LocalAuthority::serverIdentity(const CertificateAuthority &authority)
{
    // Validity starts an hour in the past, so a client whose clock runs a little behind still
    // accepts the certificate.
    return authority.issue({u"IP:127.0.0.1"_s, u"DNS:localhost"_s}, -3600, kServerValiditySeconds);
}
