/*
 * Makes its folder anew on every call when missing, so callers need no setup, and answers false
 * when the picture cannot be written.
 */
#include "Screenshots.h"

#include <QCoreApplication>
#include <QDir>

QString screenshotFolder()
{
    const QString folder =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("screenshots"));
    QDir().mkpath(folder);
    return folder;
}

bool saveScreenshot(const QImage &image, const QString &name)
{
    return image.save(QDir(screenshotFolder()).filePath(name + QStringLiteral(".png")));
}
