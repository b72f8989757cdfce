#pragma once

#include "platform/ui/tables/TableSubtitleItemCell.h"

#include <QRect>

// Draws an AppTableSubtitleItem. The platform's subtitle cell lays out first; then, in the
// content area of height h and width W (small margin 6, left inset 10):
// - with a picture, the picture fills the h x h square at the left edge and the texts start 6
//   to its right, h narrower; without one they start at 10;
// - with a subtitle, the title and the subtitle are each one line of their font, stacked and
//   centred together vertically (the title's top rounded down);
// - without a subtitle the title takes the whole height, and the subtitle an empty frame.
class AppTableSubtitleItemCell : public TableSubtitleItemCell
{
    Q_OBJECT

public:
    static constexpr int kMargin = 6;
    static constexpr int kInset = 10;

    struct Layout
    {
        QRect image;
        QRect title;
        QRect subtitle;
    };
    // The frames, relative to the content area, for a content area of `height` x `width`, the
    // title's and the subtitle's line heights, and whether there is a picture and a subtitle.
    static Layout layoutFor(int height, int width, int titleLineHeight, int subtitleLineHeight,
                            bool hasImage, bool hasSubtitle);

    explicit AppTableSubtitleItemCell(QWidget *parent = nullptr);

    static int rowHeightForObject(const TableItemPtr &object, int width);
    void layoutSubviews() override;
};
