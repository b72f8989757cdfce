#pragma once

#include "BubbleItems.h"

#include "platform/ui/text/StyledTextNode.h"

#include <QCache>
#include <QFont>
#include <QHash>
#include <QList>
#include <QRect>
#include <QString>

#include <functional>

// The geometry of a bubble row, the measured heights of bubble texts and their parsed markup.
//
// Geometry (points) is fixed by direction and zoom; a system message counts as inbound. A row is
// the text's height at the text width plus the insets; the text width leaves room for the
// delivery badge of an outgoing message that is not delivered.
//
// Threading: main thread only. The height cache is a shared instance that is never freed; tests
// reset it.
struct BubbleGeometry
{
    static constexpr int kBadgeSize = 24;
    // Room the badge takes from the text: its width and the gap before it.
    static constexpr int kBadgeRoom = 34;
    static constexpr int kMaxTextHeight = 2000;
    static constexpr int kSelectionWidth = 50;
    static constexpr int kEditShift = 40;
    static constexpr int kDateRowHeight = 20;

    int paddingLeft = 0;
    int paddingRight = 0;
    int paddingTop = 0;
    int paddingBottom = 0;
    int bubbleInsetLeft = 0;
    int bubbleInsetRight = 0;
    int bubbleInsetTop = 10;
    int bubbleInsetBottom = 24;

    static BubbleGeometry forMessage(bool inbound, bool zoomed);
    static BubbleGeometry forItem(const BubbleItem &item);

    // Whether the row shows a delivery badge: an outgoing message not yet delivered.
    static bool hasBadge(const BubbleItem &item);
    // 36 points zoomed, 16 for a bubble; 12 for any other row.
    static QFont textFont(const BubbleItem *item);
    // The width the text is laid out to in a table of `tableWidth`.
    static int textWidth(const BubbleItem &item, int tableWidth);
    // The row's height in a table of `tableWidth` (measured through the shared cache). The
    // height is remembered on the item with what it depends on (width, zoom, badge, emoticon
    // setting, search text, the cache's epoch), so asking again builds no markup.
    static int rowHeight(const BubbleItem &item, int tableWidth);
    // A guess at rowHeight without laying the text out: lines from the text's length and the
    // font's average character width; remembered on the item like rowHeight.
    static int estimatedRowHeight(const BubbleItem &item, int tableWidth);

    struct Rects
    {
        QRect content;
        QRect selectionIndicator;
        QRect bubble;
        QRect text;
        QRect badge;
    };
    // The cell's rectangles from its content frame. In edit mode the bubbles move right and
    // span the row, and the selection mark comes into view.
    Rects rects(const QRect &contentFrame, bool editing, bool badge) const;
};

// A bubble's markup is parsed once: the measuring and the cell that draws it share the styled-text
// nodes of the last markups asked for, so a long message costs one parse, not one per use.
class BubbleHeightCache
{
public:
    // Lays markup out at a width in a font and answers its height.
    using Measurer = std::function<int(const QString &markup, const QFont &font, int width)>;
    // Reads markup into styled-text nodes (links detected, line-break characters as spaces).
    using Parser = std::function<QList<StyledTextNode>(const QString &markup)>;

    static BubbleHeightCache &sharedInstance();
    static void resetForTesting();

    // The text's height, measured the first time this message, markup, font and width are asked
    // for and answered from the cache after that.
    int textHeight(const BubbleItem &item, const QString &markup, const QFont &font, int width);
    // The measurement itself: styled text of `markup` laid out to `width` (parsed on its own).
    static int measure(const QString &markup, const QFont &font, int width);
    // Null measures the shared parse of the markup.
    void setMeasurer(Measurer measurer)
    {
        m_measurer = std::move(measurer);
        ++m_epoch;
    }

    // The nodes of `markup`, parsed the first time it is asked for and shared after that while
    // it is among the last kMaxParsed markups.
    QList<StyledTextNode> nodesForMarkup(const QString &markup);
    static QList<StyledTextNode> parse(const QString &markup);
    // Null restores `parse`.
    void setParser(Parser parser) { m_parser = std::move(parser); }

    // Drops every height and parse: the theme (its emoticon pictures) or the zoom changed.
    void clear()
    {
        m_heights.clear();
        m_parsed.clear();
        ++m_epoch;
    }
    // Counts the clears (and measurers set): a height remembered on a row under an older epoch
    // is measured again.
    quint64 epoch() const { return m_epoch; }
    int size() const { return int(m_heights.size()); }

private:
    BubbleHeightCache();
    void observeThemes();
    static constexpr int kMaxEntries = 4000;
    // Rows on screen and those measured around them.
    static constexpr int kMaxParsed = 300;

    QHash<QString, int> m_heights;
    QCache<QString, QList<StyledTextNode>> m_parsed{kMaxParsed};
    Measurer m_measurer;
    Parser m_parser;
    quint64 m_epoch = 1;
};
