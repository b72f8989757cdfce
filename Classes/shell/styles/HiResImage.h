#pragma once

#include <QImage>
#include <QString>

// Pictures for a screen that may have twice the pixel density: a file "name.png" may have a
// sibling "name@2x.png" drawn at double resolution, which a scale-2.0 screen of a system version
// above 3 loads instead (marked with a device pixel ratio of 2, so it lays out at the same size).
class HiResImage
{
public:
    // The picture for `path`, its "@2x" sibling where the device calls for it; a null image
    // when it cannot be read. With `confinedTo`, a sibling that resolves outside that folder
    // is not used.
    static QImage imageWithContentsOfResolutionIndependentFile(const QString &path,
                                                               const QString &confinedTo = {});
    // A picture of the bundle's resources by file name ("gradientBackground.png"), chosen as
    // above; a null image for an empty name, a missing file or a name leaving the resources.
    static QImage imageNamed(const QString &name);
    // The "@2x" sibling's path of `path` ("a/b.png" -> "a/b@2x.png").
    static QString hiResSiblingPath(const QString &path);
};
