#include "DamagedFile.h"

#include "Clock.h"

#include <QDebug>
#include <QFile>

QString DamagedFile::keepAside(const QString &path, const QStringList &companionSuffixes)
{
    const QString stem = path + QStringLiteral(".damaged-") +
                         Clock::current().now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = stem;
    // A companion left over from an earlier damage also makes a name taken.
    const auto taken = [&companionSuffixes](const QString &candidate) {
        if (QFile::exists(candidate))
            return true;
        for (const QString &suffix : companionSuffixes) {
            if (QFile::exists(candidate + suffix))
                return true;
        }
        return false;
    };
    for (int n = 2; taken(aside); ++n)
        aside = stem + u'-' + QString::number(n);

    // QFile::rename never replaces an existing file, so a name taken meanwhile fails here.
    if (!QFile::rename(path, aside)) {
        qWarning() << "DamagedFile: cannot move" << path << "aside";
        return QString();
    }
    for (const QString &suffix : companionSuffixes) {
        if (QFile::exists(path + suffix) && !QFile::rename(path + suffix, aside + suffix))
            qWarning() << "DamagedFile: cannot move" << path + suffix << "aside";
    }
    return aside;
}
