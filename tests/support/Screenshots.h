#pragma once

#include <QImage>
#include <QString>

// Screenshots for people to look at: PNG files in "screenshots" beside the test executable.
QString screenshotFolder();
// Saves the picture as NAME.png in that folder; answers whether it was written.
bool saveScreenshot(const QImage &image, const QString &name);
