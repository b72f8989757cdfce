#pragma once

#include <QImage>
#include <QString>

class ArchiveCoder;

// How a picture travels inside an archive (archived inbox rows and recipients): its JPEG form at
// full quality under the key "UIImage". JPEG keeps no transparency, so a transparent picture
// comes back on black.
class ImageCoding
{
public:
    static const QString kImageKey;

    // Stores nothing for a null image.
    static void encodeWithCoder(const QImage &image, ArchiveCoder &coder);
    // The picture stored by encodeWithCoder, or a null image.
    static QImage initWithCoder(const ArchiveCoder &coder);
};
