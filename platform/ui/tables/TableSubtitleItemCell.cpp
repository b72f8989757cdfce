/*
 * Fills a reusable cell from a subtitle item and stacks its two lines beside an optional picture.
 * The static row height is worked out without a cell, before one is laid out, so it has to agree
 * with layoutSubviews: both use the same two fonts and the same test for a picture. A change to
 * one of them needs the same change in the other.
 */
#include "TableSubtitleItemCell.h"

#include "TableSubtitleItem.h"
#include "platform/ui/media/URLImageView.h"
#include "platform/ui/styles/StyleSheet.h"

#include <QFontMetrics>
#include <QLabel>

namespace {
constexpr int subtitleVerticalPadding = 6;
}

TableSubtitleItemCell::TableSubtitleItemCell(QWidget *parent) : TableViewCell(parent)
{}

QFont TableSubtitleItemCell::titleFont()
{
    return StyleSheet::globalStyleSheet()->tableSubtitleTextFont();
}

QFont TableSubtitleItemCell::subtitleFont()
{
    return StyleSheet::globalStyleSheet()->tableSubtextFont();
}

int TableSubtitleItemCell::rowHeightForObject(const TableItemPtr &object, int width)
{
    Q_UNUSED(width)
    const auto *item = dynamic_cast<const TableSubtitleItem *>(object.get());
    // With a title line of 18 and a subtitle line of 14 the texts need 12 + 18 + 14 = 44; a
    // picture raises that to 34 + 12 = 46. The default row height is the lower limit. A null or
    // foreign item is measured as a title alone.
    int height = subtitleVerticalPadding * 2 + QFontMetrics(titleFont()).height();
    if (item && !item->subtitle().isEmpty())
        height += QFontMetrics(subtitleFont()).height();
    if (item && (!item->imageURL().isEmpty() || !item->defaultImage().isNull()))
        height = qMax(height, imageSide + 2 * subtitleVerticalPadding);
    return qMax(height, int(defaultRowHeight));
}

void TableSubtitleItemCell::setObject(const TableItemPtr &object)
{
    const auto *item = dynamic_cast<const TableSubtitleItem *>(object.get());
    const auto sheet = StyleSheet::globalStyleSheet();
    // Each part is set even when the item is null or lacks it, because a reused cell still holds
    // the previous row's contents.
    textLabel()->setText(item ? item->text() : QString());
    textLabel()->setFont(sheet->tableSubtitleTextFont());
    setLabelColor(textLabel(), textColor());
    textLabel()->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    detailTextLabel()->setText(item ? item->subtitle() : QString());
    detailTextLabel()->setFont(sheet->tableSubtextFont());
    setLabelColor(detailTextLabel(), sheet->tableSubtextColor());
    imageView()->setDefaultImage(item ? item->defaultImage() : QImage());
    imageView()->setUrlPath(item ? item->imageURL() : QString());
    setAccessoryType(item && !item->URL().isEmpty() ? AccessoryType::DisclosureIndicator
                                                    : AccessoryType::None);
    TableViewCell::setObject(object);
}

void TableSubtitleItemCell::layoutSubviews()
{
    QRect content = contentRect().adjusted(padding, 0, -padding, 0);
    const auto *item = dynamic_cast<const TableSubtitleItem *>(object().get());
    // A default image alone is enough to reserve the picture's place, just as in
    // rowHeightForObject.
    const bool hasImage = item && (!item->imageURL().isEmpty() || !item->defaultImage().isNull());
    if (hasImage) {
        imageView()->setGeometry(content.left(), (height() - imageSide) / 2, imageSide, imageSide);
        content.setLeft(content.left() + imageSide + padding);
    } else {
        imageView()->setGeometry(QRect());
    }
    const int textHeight = QFontMetrics(textLabel()->font()).height();
    const bool hasSubtitle = !detailTextLabel()->text().isEmpty();
    const int subtitleHeight = hasSubtitle ? QFontMetrics(detailTextLabel()->font()).height() : 0;
    // Both lines are centred as one block: in a row of 46 with lines of 18 and 14, top is 7.
    // Without a subtitle its height is 0 and the title is centred alone.
    const int top = (height() - textHeight - subtitleHeight) / 2;
    textLabel()->setGeometry(content.left(), top, content.width(), textHeight);
    detailTextLabel()->setGeometry(content.left(), top + textHeight, content.width(),
                                   subtitleHeight);
    detailTextLabel()->setVisible(hasSubtitle);
}
