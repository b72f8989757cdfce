/*
 * Keeps a list of nodes and builds a QTextDocument from it on first need; measuring, hit testing
 * and drawing all go through that document. Setters that alter formats or alignment drop it, and
 * the next use builds it again, while a width change only wraps it anew. The index of each node
 * travels with its laid-out text, which is how a point leads back to a node.
 */
#include "StyledText.h"

#include "StyledTextParser.h"
#include "platform/ui/media/ImageLoader.h"
#include "platform/ui/styles/SolidFillStyle.h"
#include "platform/ui/styles/StyleSheet.h"
#include "platform/ui/styles/TextStyle.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QUrl>

namespace {

StyledText::ImageResolver &installedResolver()
{
    static StyledText::ImageResolver resolver;
    return resolver;
}

QImage resolveImage(const QString &URL)
{
    if (installedResolver())
        return installedResolver()(URL);
    return ImageLoader::sharedInstance().cachedImageForURL(URL);
}

// Each laid-out character remembers the node it came from.
constexpr int nodeProperty = QTextFormat::UserProperty + 1;

// A pressed link sits on a translucent grey box.
const QColor pressedLinkBackground(0, 0, 0, 60);

} // namespace

StyledText::StyledText(QList<StyledTextNode> nodes) : m_nodes(std::move(nodes))
{
    m_font = StyleSheet::globalStyleSheet()->font();
}

// Defined here, where QTextDocument is a complete type, because the unique_ptr must be able to
// delete it.
StyledText::~StyledText() = default;

std::unique_ptr<StyledText> StyledText::textFromXHTML(const QString &source, bool lineBreaks,
                                                      bool URLs)
{
    StyledTextParser parser(lineBreaks, URLs);
    parser.parseXHTML(source);
    return std::make_unique<StyledText>(parser.nodes());
}

std::unique_ptr<StyledText> StyledText::textWithURLs(const QString &source, bool lineBreaks)
{
    StyledTextParser parser(lineBreaks, true);
    parser.parseText(source);
    return std::make_unique<StyledText>(parser.nodes());
}

void StyledText::setImageResolver(ImageResolver resolver)
{
    installedResolver() = std::move(resolver);
}

QString StyledText::plainText() const
{
    QString text;
    for (const StyledTextNode &node : m_nodes)
        text += node.kind == StyledTextNode::Kind::LineBreak ? QStringLiteral("\n") : node.text;
    return text;
}

// Only drops the layout, so several setters in a row cost one rebuild. A reference got earlier
// from document() dangles after this.
void StyledText::invalidate()
{
    m_document.reset();
}

void StyledText::setFont(const QFont &font)
{
    m_font = font;
    invalidate();
}

void StyledText::setTextColor(const QColor &color)
{
    m_textColor = color;
    invalidate();
}

void StyledText::setHighlighted(bool highlighted)
{
    if (m_highlighted != highlighted) {
        m_highlighted = highlighted;
        invalidate();
    }
}

void StyledText::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    invalidate();
}

void StyledText::setWidth(qreal width)
{
    if (m_width != width) {
        m_width = width;
        // Width is in none of the formats, so the existing layout can be wrapped again instead of
        // rebuilt.
        if (m_document)
            m_document->setTextWidth(width);
    }
}

void StyledText::setHighlightedNodeIndex(int index)
{
    if (m_highlightedNode != index) {
        m_highlightedNode = index;
        invalidate();
    }
}

// Const callers share this lazy build through the mutable m_document. The reference holds until
// the next invalidate().
QTextDocument &StyledText::document() const
{
    if (m_document)
        return *m_document;
    auto document = std::make_unique<QTextDocument>();
    // Qt's default margin would add to height() and shift what nodeIndexAtPoint and draw treat as
    // the top left.
    document->setDocumentMargin(0);
    document->setDefaultFont(m_font);
    document->setUndoRedoEnabled(false);
    QTextOption option = document->defaultTextOption();
    option.setAlignment(m_alignment);
    // A word wider than the line, such as a long URL, is broken inside rather than running past
    // the width.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document->setDefaultTextOption(option);

    const auto sheet = StyleSheet::globalStyleSheet();
    const QColor highlightedColor = sheet->highlightedTextColor();
    const QColor linkColor = sheet->linkTextColor();
    QTextCursor cursor(document.get());
    for (int i = 0; i < m_nodes.size(); ++i) {
        const StyledTextNode &node = m_nodes[i];
        QTextCharFormat format;
        QFont font = m_font;
        QColor color = node.isLink() ? linkColor : m_textColor;
        if (!node.className.isEmpty()) {
            if (const auto style = sheet->styleWithSelector(node.className)) {
                StyleContext context;
                context.font = font;
                context.textColor = color;
                // Walks the whole style chain, so a later entry overrides an earlier one: red then
                // blue gives blue. A font or colour that a text style leaves unset keeps its value
                // so far.
                for (const Style *s = style.get(); s; s = s->next().get()) {
                    if (auto *text = dynamic_cast<const TextStyle *>(s)) {
                        if (text->font())
                            font = *text->font();
                        if (text->color())
                            color = *text->color();
                    } else if (auto *fill = dynamic_cast<const SolidFillStyle *>(s)) {
                        format.setBackground(fill->color());
                    }
                }
            }
        }
        // Comes after the style because the style's font replaces m_font whole. Markup can add
        // bold or italic but not take them away.
        font.setBold(font.bold() || node.bold);
        font.setItalic(font.italic() || node.italic);
        format.setFont(font);
        format.setForeground(m_highlighted ? highlightedColor : color);
        format.setProperty(nodeProperty, i);
        if (node.isLink()) {
            format.setAnchor(true);
            format.setAnchorHref(node.URL);
            // Set after the class fill, so the pressed box replaces it.
            if (i == m_highlightedNode)
                format.setBackground(pressedLinkBackground);
        }

        switch (node.kind) {
        case StyledTextNode::Kind::Text:
        case StyledTextNode::Kind::Link:
            cursor.insertText(node.text, format);
            break;
        case StyledTextNode::Kind::LineBreak:
            // A line separator breaks the line within the same block, where insertText would start
            // a new block for a newline.
            cursor.insertText(QString(QChar::LineSeparator), format);
            break;
        case StyledTextNode::Kind::Image: {
            QImage image = resolveImage(node.URL);
            QSizeF size = node.imageSize;
            // The tag's size wins, then the picture's own: 80x40 pixels at a device pixel ratio of
            // 2 takes 40x20. With neither, the node lays out nothing.
            if (size.isEmpty())
                size = image.isNull() ? QSizeF() : image.deviceIndependentSize();
            if (size.isEmpty())
                break;
            if (image.isNull()) {
                // The room stays, empty, so layout does not jump when the picture arrives.
                image = QImage(size.toSize(), QImage::Format_ARGB32_Premultiplied);
                // A QImage made from a size starts with uninitialised pixels.
                image.fill(Qt::transparent);
            }
            // The node index keeps names distinct within the document: node 3 gets
            // "styled-image-3".
            const QString name = QStringLiteral("styled-image-%1").arg(i);
            document->addResource(QTextDocument::ImageResource, QUrl(name), image);
            QTextImageFormat imageFormat;
            // Carries the node index over, so a hit on the picture finds its node.
            imageFormat.merge(format);
            imageFormat.setName(name);
            imageFormat.setWidth(size.width());
            imageFormat.setHeight(size.height());
            cursor.insertImage(imageFormat);
            break;
        }
        }
    }
    document->setTextWidth(m_width > 0 ? m_width : -1);
    m_document = std::move(document);
    return *m_document;
}

qreal StyledText::height() const
{
    return document().size().height();
}

// Counts lines across blocks and takes the bottom of the last one counted. With five lines, each
// 20 high, asking for 2 gives 40, and asking for 9 runs out and gives height(); zero gives 0.
qreal StyledText::heightOfLines(int lines) const
{
    QTextDocument &doc = document();
    QAbstractTextDocumentLayout *layout = doc.documentLayout();
    qreal bottom = 0;
    int counted = 0;
    for (QTextBlock block = doc.begin(); block.isValid() && counted < lines; block = block.next()) {
        const QRectF frame = layout->blockBoundingRect(block);
        const QTextLayout *text = block.layout();
        for (int i = 0; text && i < text->lineCount() && counted < lines; ++i, ++counted) {
            const QTextLine line = text->lineAt(i);
            bottom = std::max(bottom, frame.top() + line.y() + line.height());
        }
    }
    return counted < lines ? height() : bottom;
}

int StyledText::nodeIndexAtPoint(const QPointF &point) const
{
    QTextDocument &doc = document();
    // Where no text lies, the format has no such property and the answer is -1.
    const QVariant index = doc.documentLayout()->formatAt(point).property(nodeProperty);
    if (!index.isValid())
        return -1;
    return index.toInt();
}

// The pointer leads into m_nodes and lasts as long as this object.
const StyledTextNode *StyledText::hitTest(const QPointF &point) const
{
    const int index = nodeIndexAtPoint(point);
    return index >= 0 && index < m_nodes.size() ? &m_nodes[index] : nullptr;
}

void StyledText::draw(QPainter &painter, const QPointF &origin) const
{
    QTextDocument &doc = document();
    painter.save();
    painter.translate(origin);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, m_textColor);
    doc.documentLayout()->draw(&painter, context);
    painter.restore();
}
