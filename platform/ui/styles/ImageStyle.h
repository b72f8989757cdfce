#pragma once

#include "Style.h"

#include <QImage>
#include <QSizeF>
#include <QString>

// Draws a picture in the frame, clipped to the current shape: the picture at `URL` (a
// "bundle://" or "documents://" file, or a downloaded one already cached), else the picture
// the view hands over, else the default image.
class ImageStyle : public Style
{
public:
    enum class ContentMode { ScaleToFill, ScaleAspectFit, ScaleAspectFill, Center };

    static std::shared_ptr<ImageStyle> make(const QString &URL = {},
                                            const QImage &defaultImage = {},
                                            ContentMode contentMode = ContentMode::ScaleToFill,
                                            const QSizeF &size = {});

    QString URL() const { return m_URL; }
    QImage defaultImage() const { return m_defaultImage; }
    ContentMode contentMode() const { return m_contentMode; }
    // An empty size draws into the whole frame.
    QSizeF size() const { return m_size; }

    // The picture this style draws for `context`, or a null image.
    QImage imageForContext(const StyleContext &context) const;
    // Where `image` lands in `frame` for `mode`.
    static QRectF imageRect(const QSizeF &imageSize, const QRectF &frame, ContentMode mode);

protected:
    void drawElement(StyleContext &context) const override;
    QSizeF addElementToSize(const QSizeF &size, StyleContext &context) const override;

private:
    QString m_URL;
    QImage m_defaultImage;
    ContentMode m_contentMode = ContentMode::ScaleToFill;
    QSizeF m_size;
};
