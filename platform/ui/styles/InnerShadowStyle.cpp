/*
 * Paints a sheet of colour with a hole in the form of the shape, blurs it and draws it clipped to
 * the shape, so only the soft rim that spills inwards shows. The hole is moved by the offset,
 * which makes the rim thicker on the side it moves away from. The rest of the chain then draws on
 * top.
 */
#include "InnerShadowStyle.h"

#include "platform/ui/media/ImageBlur.h"

#include <QPainter>

#include <cmath>

std::shared_ptr<InnerShadowStyle> InnerShadowStyle::make(const QColor &color, qreal blur,
                                                         const QPointF &offset)
{
    auto style = std::make_shared<InnerShadowStyle>();
    style->m_color = color;
    style->m_blur = blur;
    style->m_offset = offset;
    return style;
}

void InnerShadowStyle::drawElement(StyleContext &context) const
{
    if (context.painter && !context.frame.isEmpty()) {
        const qreal scale = context.painter->device()->devicePixelRatioF();
        // The sheet must still surround the hole after the blur and the move, so the offset counts
        // here: blur 3 and offset (0, 2) give 6 + 2 + 1 = 9.
        const int margin =
            int(std::ceil(m_blur * 2 + std::max(std::abs(m_offset.x()), std::abs(m_offset.y())))) +
            1;
        const QRectF area = context.frame.adjusted(-margin, -margin, margin, margin);
        const QPainterPath shape = context.shape.path(context.frame);

        QImage shadow((area.size() * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
        shadow.fill(m_color);
        {
            QPainter painter(&shadow);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.scale(scale, scale);
            painter.translate(-area.topLeft());
            // Clear mode erases whatever the path covers, so the black brush leaves no colour
            // behind.
            painter.setCompositionMode(QPainter::CompositionMode_Clear);
            painter.fillPath(shape.translated(m_offset), Qt::black);
        }
        ImageBlur::blur(shadow, m_blur * scale);
        // Set only after painting, since the painter above already scales by hand and would
        // otherwise scale twice.
        shadow.setDevicePixelRatio(scale);

        context.painter->save();
        context.painter->setRenderHint(QPainter::Antialiasing);
        context.painter->setClipPath(shape, Qt::IntersectClip);
        context.painter->drawImage(area.topLeft(), shadow);
        context.painter->restore();
    }
    drawNext(context);
}
