/*
 * Places a row's picture, title and subtitle by plain arithmetic on the content area's size and
 * the fonts' line heights. layoutSubviews gathers those inputs from the item and the labels, and
 * layoutFor, which touches no widget, returns frames relative to the content area.
 */
#include "AppTableSubtitleItemCell.h"

#include "AppTableSubtitleItem.h"
#include "platform/ui/media/URLImageView.h"

#include <QFontMetrics>
#include <QLabel>

#include <cmath>

AppTableSubtitleItemCell::Layout
AppTableSubtitleItemCell::layoutFor(int height, int width, int titleLineHeight,
                                    int subtitleLineHeight, bool hasImage, bool hasSubtitle)
{
    Layout layout;
    int labelWidth = width - 2 * kMargin;
    int left = kInset;
    if (hasImage) {
        layout.image = QRect(0, 0, height, height);
        // QRect::right() is the last pixel inside, hence the + 1: a height of 44 gives 43 + 1 + 6
        // = 50.
        left = layout.image.right() + 1 + kMargin;
        labelWidth -= height;
    }
    if (hasSubtitle) {
        // Height 44 with lines of 20 and 17 gives 3.5, so 3. Lines taller than the row give a
        // negative top, still rounded down: height 30 gives -4.
        const int top = int(std::floor((height - (titleLineHeight + subtitleLineHeight)) * 0.5));
        layout.title = QRect(left, top, labelWidth, titleLineHeight);
        layout.subtitle = QRect(left, top + titleLineHeight, labelWidth, subtitleLineHeight);
    } else {
        // Alone and without a picture the title starts at 6, not at the 10 of the two-line layout.
        const int titleLeft = hasImage ? layout.image.right() + 1 + kMargin : kMargin;
        layout.title = QRect(titleLeft, 0, labelWidth, height);
        layout.subtitle = QRect();
    }
    return layout;
}

AppTableSubtitleItemCell::AppTableSubtitleItemCell(QWidget *parent) : TableSubtitleItemCell(parent)
{}

int AppTableSubtitleItemCell::rowHeightForObject(const TableItemPtr &object, int width)
{
    return TableSubtitleItemCell::rowHeightForObject(object, width);
}

void AppTableSubtitleItemCell::layoutSubviews()
{
    TableSubtitleItemCell::layoutSubviews();
    const auto *item = dynamic_cast<const TableSubtitleItem *>(object().get());
    // A URL is enough to reserve the square, whether or not the picture has loaded.
    const bool hasImage = item && (!item->imageURL().isEmpty() || !item->defaultImage().isNull());
    const bool hasSubtitle = !detailTextLabel()->text().isEmpty();
    const QRect content = contentRect();
    const Layout layout =
        layoutFor(content.height(), content.width(), QFontMetrics(textLabel()->font()).height(),
                  QFontMetrics(detailTextLabel()->font()).height(), hasImage, hasSubtitle);
    const QPoint origin = content.topLeft();
    imageView()->setGeometry(hasImage ? layout.image.translated(origin) : QRect());
    textLabel()->setGeometry(layout.title.translated(origin));
    detailTextLabel()->setGeometry(layout.subtitle.isNull() ? QRect()
                                                            : layout.subtitle.translated(origin));
    detailTextLabel()->setVisible(hasSubtitle);
}
