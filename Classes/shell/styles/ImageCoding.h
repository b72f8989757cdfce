#pragma once

#include "platform/foundation/Archivable.h"

#include <QImage>
#include <QString>

#include <memory>

class ArchiveCoder;

// How a picture travels inside an archive (archived inbox rows and recipients): an object of the
// archive class "UIImage" that holds the picture's JPEG form at full quality under the key
// "UIImage". JPEG keeps no transparency, so a transparent picture comes back on black.
//
// A plain value: immutable once made, safe to share between threads.
class ImageCoding : public Archivable
{
public:
    static const QString kImageKey;

    explicit ImageCoding(const QImage &image) : m_image(image) {}

    QImage image() const { return m_image; }

    // The object that archives the picture; null for a null picture, which stores nothing.
    static std::shared_ptr<ImageCoding> archivable(const QImage &image);
    // The picture of an archived object, or a null image when it holds none.
    static QImage imageOf(const ArchivablePtr &object);
    // Adds the class to the keyed archives' table; every class that archives a picture calls it
    // before it reads or writes one.
    static void registerArchiveClass();

    // The picture's fields alone. Stores nothing for a null image.
    static void encodeWithCoder(const QImage &image, ArchiveCoder &coder);
    // The picture stored by encodeWithCoder, or a null image.
    static QImage initWithCoder(const ArchiveCoder &coder);

    // Archivable
    QString archiveClassName() const override;
    void encodeWithCoder(ArchiveCoder &coder) const override { encodeWithCoder(m_image, coder); }

private:
    QImage m_image;
};
