/*
 * Turns a message item and a table width into a row height, and a cell's frame into the rectangles
 * to draw in. A height request tries the memo on the item first, then builds the markup and asks
 * the shared cache, which lays text out only for a key it does not hold. The estimate takes a
 * separate path that needs neither markup nor cache. Both the text width and the rectangles come
 * from the same paddings and insets, so a change to one calculation has to be matched in the
 * other. Clearing the cache raises its epoch, which outdates the measured memos without visiting
 * the rows.
 */
#include "BubbleLayout.h"

#include "BubbleMarkup.h"

#include "Classes/engine/KolvoMessage.h"
#include "Classes/shell/settings/Settings.h"
#include "Classes/shell/styles/Themer.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/styles/SystemFont.h"
#include "platform/ui/text/StyledText.h"
#include "platform/ui/text/StyledTextParser.h"

#include <QFontMetrics>

#include <algorithm>
#include <cmath>

BubbleGeometry BubbleGeometry::forMessage(bool inbound, bool zoomed)
{
    // The top and bottom values keep their defaults, so every row adds 34 points to its text
    // height. The wide 60-point margin lies on the side away from the sender's edge and shrinks to
    // 5 when zoomed.
    BubbleGeometry geometry;
    if (inbound) {
        geometry.paddingLeft = 10;
        geometry.paddingRight = zoomed ? 5 : 60;
        geometry.bubbleInsetLeft = 16;
        geometry.bubbleInsetRight = 20;
    } else {
        geometry.paddingLeft = zoomed ? 5 : 60;
        geometry.paddingRight = 5;
        geometry.bubbleInsetLeft = 11;
        geometry.bubbleInsetRight = 25;
    }
    return geometry;
}

BubbleGeometry BubbleGeometry::forItem(const BubbleItem &item)
{
    const BubbleMessage &message = item.message();
    return forMessage(message.inbound || message.systemMsg, item.zoomed());
}

bool BubbleGeometry::hasBadge(const BubbleItem &item)
{
    const BubbleMessage &message = item.message();
    // The answer changes with the item's status: on delivery the text gains the badge's 34 points
    // and may wrap to fewer lines. That is why both height memos record it.
    return !message.inbound && !message.systemMsg &&
           message.status != KolvoMessage::MessageStatusDelivered;
}

QFont BubbleGeometry::textFont(const BubbleItem *item)
{
    if (!item)
        return SystemFont::systemFont(12);
    return SystemFont::systemFont(item->zoomed() ? 36 : 16);
}

int BubbleGeometry::textWidth(const BubbleItem &item, int tableWidth)
{
    const BubbleGeometry g = forItem(item);
    // An outgoing, unzoomed bubble in a table of 320 gets 320 - (60 + 5 + 11 + 25) = 219 points,
    // or 185 with the badge. A table narrower than its margins still yields 1, so the layout never
    // gets a zero or negative width.
    int width =
        tableWidth - (g.paddingLeft + g.paddingRight + g.bubbleInsetLeft + g.bubbleInsetRight);
    if (hasBadge(item))
        width -= kBadgeRoom;
    return qMax(width, 1);
}

int BubbleGeometry::rowHeight(const BubbleItem &item, int tableWidth)
{
    BubbleHeightCache &cache = BubbleHeightCache::sharedInstance();
    const bool emoticons = Settings::sharedInstance().showEmoticons();
    const QString search = BubbleMarkup::searchText();
    BubbleItem::HeightMemo &memo = item.measuredHeightMemo();
    const bool badge = hasBadge(item);
    // Everything that can alter the markup, font or width is compared here, except the item's
    // text: a memo holds only while that text stays as it was. A height of -1 marks a memo not yet
    // filled.
    if (memo.height >= 0 && memo.tableWidth == tableWidth && memo.zoomed == item.zoomed() &&
        memo.badge == badge && memo.emoticons == emoticons && memo.epoch == cache.epoch() &&
        memo.searchText == search)
        return memo.height;

    const BubbleGeometry g = forItem(item);
    const QString markup =
        BubbleMarkup::markupForText(item.text(), item.zoomed(), emoticons, search);
    const int height = cache.textHeight(item, markup, textFont(&item), textWidth(item, tableWidth));
    // The values follow the field order of HeightMemo. Only the text is capped, so the tallest row
    // is 2000 + 34 = 2034 points, while the cache keeps the uncapped text height.
    memo = {tableWidth,
            item.zoomed(),
            badge,
            emoticons,
            cache.epoch(),
            search,
            qMin(height, kMaxTextHeight) + g.paddingTop + g.paddingBottom + g.bubbleInsetTop +
                g.bubbleInsetBottom};
    return memo.height;
}

int BubbleGeometry::estimatedRowHeight(const BubbleItem &item, int tableWidth)
{
    // Guessed for thousands of rows per layout: the two fonts' figures are read once.
    struct Figures
    {
        double charWidth;
        int lineSpacing;
    };
    const auto figuresOf = [](const QFont &font) {
        const QFontMetrics metrics(font);
        return Figures{double(std::max(1, metrics.averageCharWidth())), metrics.lineSpacing()};
    };
    static const Figures normal = figuresOf(SystemFont::systemFont(16));
    static const Figures zoomed = figuresOf(SystemFont::systemFont(36));
    BubbleItem::HeightMemo &memo = item.estimatedHeightMemo();
    const bool badge = hasBadge(item);
    // Epoch, search text and emoticon setting are left out because the estimate does not use them.
    if (memo.height >= 0 && memo.tableWidth == tableWidth && memo.zoomed == item.zoomed() &&
        memo.badge == badge)
        return memo.height;
    const Figures &figures = item.zoomed() ? zoomed : normal;
    const BubbleGeometry g = forItem(item);
    const double width = std::max(1, textWidth(item, tableWidth));
    const QString text = item.text();
    qsizetype lines = 0;
    qsizetype start = 0;
    // Each line of the text counts at least once, so empty lines add height, as does the one after
    // a final line break. With a character width of 8, a spacing of 19 and 214 points of room, 60
    // characters take ceil(480 / 214) = 3 lines: 57 points, and a row of 91.
    while (start <= text.size()) {
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0)
            end = text.size();
        const double length = double(end - start) * figures.charWidth;
        lines += std::max<qsizetype>(1, qsizetype(std::ceil(length / width)));
        start = end + 1;
    }
    // The cap is applied in the wide type, before the narrowing to int.
    const int height = int(std::min<qsizetype>(lines * figures.lineSpacing, kMaxTextHeight));
    memo.tableWidth = tableWidth;
    memo.zoomed = item.zoomed();
    memo.badge = badge;
    memo.height = height + g.paddingTop + g.paddingBottom + g.bubbleInsetTop + g.bubbleInsetBottom;
    return memo.height;
}

BubbleGeometry::Rects BubbleGeometry::rects(const QRect &contentFrame, bool editing,
                                            bool badge) const
{
    Rects r;
    const QRect &c = contentFrame;
    if (editing) {
        r.content = QRect(c.x() + kEditShift, c.y(), c.width() - kEditShift, c.height());
        r.selectionIndicator = QRect(0, c.y(), kSelectionWidth, c.height());
        r.bubble = r.content.adjusted(5, 0, -5, 0);
    } else {
        r.content = QRect(0, c.y(), c.width(), c.height());
        // Outside edit mode the mark sits just beyond the left edge, from -50 to 0, ready to slide
        // in.
        r.selectionIndicator = QRect(-kSelectionWidth, c.y(), kSelectionWidth, c.height());
        r.bubble = r.content.adjusted(paddingLeft, 0, -paddingRight, 0);
    }
    r.bubble.adjust(0, paddingTop, 0, -paddingBottom);
    r.text =
        r.bubble.adjusted(bubbleInsetLeft, bubbleInsetTop, -bubbleInsetRight, -bubbleInsetBottom);
    // The text gives up its room first, since the badge is placed from the reduced width. For an
    // outgoing bubble in a width of 320, the text runs from 71 to 256 and the badge from 266 to
    // 290.
    if (badge) {
        r.text.setWidth(r.text.width() - kBadgeRoom);
        r.badge = QRect(r.text.x() + r.text.width() + 10,
                        r.text.y() + (r.text.height() - kBadgeSize) / 2, kBadgeSize, kBadgeSize);
    }
    return r;
}

BubbleHeightCache &BubbleHeightCache::sharedInstance()
{
    static BubbleHeightCache *instance = new BubbleHeightCache();
    return *instance;
}

void BubbleHeightCache::resetForTesting()
{
    BubbleHeightCache &cache = sharedInstance();
    // This raises the epoch as well, so the measurer can be dropped directly below without going
    // through setMeasurer.
    cache.clear();
    cache.m_measurer = nullptr;
    cache.m_parser = nullptr;
    cache.observeThemes();
}

BubbleHeightCache::BubbleHeightCache()
{
    observeThemes();
}

void BubbleHeightCache::observeThemes()
{
    // Emoticon pictures and bubble fonts may differ between themes.
    NotificationCenter &center = NotificationCenter::defaultCenter();
    // Removing first keeps a repeated call, as from resetForTesting, from registering the instance
    // twice.
    center.removeObserver(this);
    center.addObserver(this, Themer::kThemeChangedNotification,
                       [this](const Notification &) { clear(); });
}

int BubbleHeightCache::textHeight(const BubbleItem &item, const QString &markup, const QFont &font,
                                  int width)
{
    // Zoom, emoticons and search need no part of their own, as they show in the font or the
    // markup. The markup is filled in last, so that a "%1" typed in a message is not taken for a
    // placeholder.
    const QString key = QStringLiteral("%1_%2_%3_%4")
                            .arg(item.message().clientMessageId)
                            .arg(font.key())
                            .arg(width)
                            .arg(markup);
    const auto found = m_heights.constFind(key);
    if (found != m_heights.constEnd())
        return found.value();
    int height = 0;
    if (m_measurer) {
        height = m_measurer(markup, font, width);
    } else {
        StyledText text(nodesForMarkup(markup));
        text.setFont(font);
        text.setWidth(width);
        height = int(std::ceil(text.height()));
    }
    // Reloads make new rows for the same messages; old keys are never asked for again.
    if (m_heights.size() >= kMaxEntries)
        m_heights.clear();
    // Making room empties the heights alone and leaves the epoch as it is: heights remembered on
    // rows are still right.
    m_heights.insert(key, height);
    return height;
}

int BubbleHeightCache::measure(const QString &markup, const QFont &font, int width)
{
    StyledText text(parse(markup));
    text.setFont(font);
    text.setWidth(width);
    return int(std::ceil(text.height()));
}

QList<StyledTextNode> BubbleHeightCache::parse(const QString &markup)
{
    // The same reading as StyledTextLabel::setHtml.
    StyledTextParser parser(false, true);
    parser.parseXHTML(markup);
    return parser.nodes();
}

QList<StyledTextNode> BubbleHeightCache::nodesForMarkup(const QString &markup)
{
    if (const QList<StyledTextNode> *nodes = m_parsed.object(markup))
        return *nodes;
    QList<StyledTextNode> nodes = m_parser ? m_parser(markup) : parse(markup);
    // The cache owns the inserted list and deletes it on eviction, so callers get a copy rather
    // than a pointer. Each entry has the default cost of 1, which makes the limit a number of
    // markups.
    m_parsed.insert(markup, new QList<StyledTextNode>(nodes));
    return nodes;
}
