/*
 * Renders the shape into a transparent off-screen image, blurs that and draws it shifted by the
 * offset before the next element runs, which keeps the shadow underneath. The context's frame and
 * shape pass on unchanged.
 */
#include "ShadowStyle.h"

#include "platform/ui/media/ImageBlur.h"

#include <QPainter>

#include <cmath>

std::shared_ptr<ShadowStyle> ShadowStyle::make(const QColor &color, qreal blur,
                                               const QPointF &offset)
{
    auto style = std::make_shared<ShadowStyle>();
    style->m_color = color;
    style->m_blur = blur;
    style->m_offset = offset;
    return style;
}

void ShadowStyle::drawElement(StyleContext &context) const
{
    if (context.painter && !context.frame.isEmpty()) {
        // The shadow is rendered at device resolution so that a scaled painter stays sharp.
        const qreal scale = context.painter->device()->devicePixelRatioF();
        // Leaves room for the blur to fade out: blur 3 gives 6 + 1 = 7 on each side. The offset
        // needs no room, because the whole image is moved when drawn.
        const int margin = int(std::ceil(m_blur * 2)) + 1;
        const QRectF area = context.frame.adjusted(-margin, -margin, margin, margin);
        QImage shadow((area.size() * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
        shadow.fill(Qt::transparent);
        {
            QPainter painter(&shadow);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.scale(scale, scale);
            // Maps the area's top-left corner to pixel (0, 0), so the path can keep the frame's
            // coordinates.
            painter.translate(-area.topLeft());
            painter.fillPath(context.shape.path(context.frame), m_color);
        }
        ImageBlur::blur(shadow, m_blur * scale);
        // Makes the enlarged image draw at its logical size again; at scale 2 an 80x80 pixel image
        // covers 40x40.
        shadow.setDevicePixelRatio(scale);
        context.painter->drawImage(area.topLeft() + m_offset, shadow);
    }
    drawNext(context);
}
