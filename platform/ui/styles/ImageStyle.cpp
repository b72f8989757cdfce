/*
 * Picks a picture, places it by content mode and paints it clipped to the current shape, then
 * hands the context to the rest of the chain. Drawing and measuring both choose the picture
 * through imageForContext, so they agree on it. A fixed size replaces the frame when drawing and
 * the picture's own size when measuring.
 */
#include "ImageStyle.h"

#include "platform/ui/media/ImageLoader.h"

#include <QPainter>

std::shared_ptr<ImageStyle> ImageStyle::make(const QString &URL, const QImage &defaultImage,
                                             ContentMode contentMode, const QSizeF &size)
{
    auto style = std::make_shared<ImageStyle>();
    style->m_URL = URL;
    style->m_defaultImage = defaultImage;
    style->m_contentMode = contentMode;
    style->m_size = size;
    return style;
}

QImage ImageStyle::imageForContext(const StyleContext &context) const
{
    QImage image;
    // A null result from the cache lookup falls through to the next source, so the URL wins only
    // once its picture is there.
    if (!m_URL.isEmpty())
        image = ImageLoader::sharedInstance().cachedImageForURL(m_URL);
    if (image.isNull())
        image = context.image;
    if (image.isNull())
        image = m_defaultImage;
    return image;
}

QRectF ImageStyle::imageRect(const QSizeF &imageSize, const QRectF &frame, ContentMode mode)
{
    // An empty image has no aspect ratio to scale by.
    if (imageSize.isEmpty())
        return frame;
    switch (mode) {
    case ContentMode::ScaleToFill:
        return frame;
    case ContentMode::ScaleAspectFit:
    case ContentMode::ScaleAspectFill: {
        // A 200x100 image in a 100x100 frame becomes 100x50 when fitted, leaving 25 above and
        // below, and stays 200x100 when filling, running 50 over on the left and right.
        const QSizeF scaled = imageSize.scaled(frame.size(), mode == ContentMode::ScaleAspectFit
                                                                 ? Qt::KeepAspectRatio
                                                                 : Qt::KeepAspectRatioByExpanding);
        QRectF rect(QPointF(), scaled);
        rect.moveCenter(frame.center());
        return rect;
    }
    case ContentMode::Center: {
        // The image keeps its own size even when that is larger than the frame; the clip in
        // drawElement cuts off the excess.
        QRectF rect(QPointF(), imageSize);
        rect.moveCenter(frame.center());
        return rect;
    }
    }
    return frame;
}

void ImageStyle::drawElement(StyleContext &context) const
{
    const QImage image = imageForContext(context);
    // A fixed size also sets the frame for what follows (an overlay over the picture).
    if (!m_size.isEmpty()) {
        QRectF sized(QPointF(), m_size);
        sized.moveCenter(context.frame.center());
        context.frame = sized;
    }
    if (context.painter && !image.isNull()) {
        const QRectF frame = context.frame;
        QPainter &painter = *context.painter;
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Intersecting respects a clip already set on the painter, and restore drops this one
        // before later elements draw.
        painter.setClipPath(context.shape.path(frame), Qt::IntersectClip);
        painter.drawImage(imageRect(image.deviceIndependentSize(), frame, m_contentMode), image);
        painter.restore();
    }
    drawNext(context);
}

QSizeF ImageStyle::addElementToSize(const QSizeF &size, StyleContext &context) const
{
    QSizeF own = m_size;
    // Counted in device-independent units: 200 pixels at a ratio of 2 add 100. A null picture adds
    // nothing.
    if (own.isEmpty())
        own = imageForContext(context).deviceIndependentSize();
    return nextAddToSize({size.width() + own.width(), size.height() + own.height()}, context);
}
