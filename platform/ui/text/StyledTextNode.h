#pragma once

#include <QSizeF>
#include <QString>

// One piece of styled text: a run of text, a link (its text and target), an image (its URL and
// the size its tag asked for) or a line break, with the bold, italic and style-class settings
// of the markup around it.
class StyledTextNode
{
public:
    enum class Kind { Text, Link, Image, LineBreak };

    static StyledTextNode textNode(const QString &text)
    {
        StyledTextNode node;
        node.text = text;
        return node;
    }
    static StyledTextNode linkNode(const QString &text, const QString &URL)
    {
        StyledTextNode node;
        node.kind = Kind::Link;
        node.text = text;
        node.URL = URL;
        return node;
    }
    // An empty size takes the picture's own size.
    static StyledTextNode imageNode(const QString &URL, const QSizeF &size = {})
    {
        StyledTextNode node;
        node.kind = Kind::Image;
        node.URL = URL;
        node.imageSize = size;
        return node;
    }
    static StyledTextNode lineBreakNode()
    {
        StyledTextNode node;
        node.kind = Kind::LineBreak;
        return node;
    }

    bool isLink() const { return kind == Kind::Link; }
    bool operator==(const StyledTextNode &) const = default;

    Kind kind = Kind::Text;
    QString text;
    QString URL;
    QSizeF imageSize;
    bool bold = false;
    bool italic = false;
    // The innermost <span class="..."> around the node; empty for none.
    QString className;
};
