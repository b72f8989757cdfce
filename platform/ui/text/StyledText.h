#pragma once

#include "StyledTextNode.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QSizeF>

#include <functional>
#include <memory>

class QPainter;
class QTextDocument;

// Styled text ready to draw: nodes laid out to a width in a font. Text takes the text colour,
// links the style sheet's link colour, and a node inside <span class="name"> the global style
// sheet's style "name" (its text style's font and colour, its fill behind the text). Images
// come from "bundle://" and "documents://" URLs (theme folders included) or a downloaded image
// already cached (StyledTextLabel starts the downloads); an image that cannot be found keeps the
// room its tag asked for.
class StyledText
{
public:
    using ImageResolver = std::function<QImage(const QString &URL)>;

    explicit StyledText(QList<StyledTextNode> nodes = {});
    ~StyledText();
    StyledText(const StyledText &) = delete;
    StyledText &operator=(const StyledText &) = delete;

    static std::unique_ptr<StyledText> textFromXHTML(const QString &source, bool lineBreaks = false,
                                                     bool URLs = true);
    // Plain text (no markup) with link detection.
    static std::unique_ptr<StyledText> textWithURLs(const QString &source, bool lineBreaks = false);

    // How image URLs become pictures; null restores the ImageLoader's local files and cache.
    static void setImageResolver(ImageResolver resolver);
    // Lays the text out again with the pictures at hand now (a download has finished).
    void reloadImages() { invalidate(); }

    const QList<StyledTextNode> &nodes() const { return m_nodes; }
    QString plainText() const;

    QFont font() const { return m_font; }
    void setFont(const QFont &font);
    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor &color);
    // Highlighted text (a selected row) draws every node in the highlighted colour.
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);
    Qt::Alignment alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment alignment);

    qreal width() const { return m_width; }
    void setWidth(qreal width);
    // The laid-out height at the width.
    qreal height() const;
    QSizeF size() const { return {m_width, height()}; }
    // The height of the first `lines` laid-out lines at the width (all of them when the text
    // has fewer): a box of that height shows whole lines only.
    qreal heightOfLines(int lines) const;

    // The node under `point` (relative to the text's top left), or -1.
    int nodeIndexAtPoint(const QPointF &point) const;
    const StyledTextNode *hitTest(const QPointF &point) const;
    // The link drawn pressed; -1 for none.
    int highlightedNodeIndex() const { return m_highlightedNode; }
    void setHighlightedNodeIndex(int index);

    void draw(QPainter &painter, const QPointF &origin) const;

private:
    QTextDocument &document() const;
    void invalidate();

    QList<StyledTextNode> m_nodes;
    QFont m_font;
    QColor m_textColor = Qt::black;
    bool m_highlighted = false;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    qreal m_width = 0;
    int m_highlightedNode = -1;
    mutable std::unique_ptr<QTextDocument> m_document;
};
