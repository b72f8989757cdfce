/*
 * Draws a text row with a picture whose size is worked out from the item alone. The row height and
 * the layout both take that size from imageSizeForObject, so the height reserved for a row matches
 * the picture placed in it. Filling the cell sets the text, picture and accessory, and layout then
 * splits the content between picture and label.
 */
#include "TableImageItemCell.h"

#include "TableImageItem.h"
#include "TableRightImageItem.h"
#include "platform/ui/media/ImageLoader.h"
#include "platform/ui/media/URLImageView.h"

#include <QLabel>

namespace {
constexpr int imagePadding = 5;
}

TableImageItemCell::TableImageItemCell(QWidget *parent) : TableViewCell(parent)
{}

QSize TableImageItemCell::imageSizeForObject(const TableItemPtr &object)
{
    const auto *item = dynamic_cast<const TableImageItem *>(object.get());
    if (!item)
        return {};
    // A size given by the style is used as it is, without the cap below, and can make the row
    // taller.
    if (item->imageStyle().size.isValid() && !item->imageStyle().size.isEmpty())
        return item->imageStyle().size;
    // Only a local picture is looked up for its size; for other URLs the default image decides.
    QImage image = ImageLoader::isLocalURL(item->imageURL())
                       ? ImageLoader::sharedInstance().cachedImageForURL(item->imageURL())
                       : QImage();
    if (image.isNull())
        image = item->defaultImage();
    // With a URL but no image to measure, a 32 by 32 place is kept. Without a URL the size is
    // empty and the text gets the whole row.
    if (image.isNull())
        return item->imageURL().isEmpty() ? QSize() : QSize(32, 32);
    const int limit = defaultRowHeight - 2 * imagePadding;
    // Bounding the box by the image's own size keeps small pictures from being enlarged. With a
    // limit of 40, an 80x20 picture gets a 40x20 box and becomes 40x10, while a 16x16 one stays as
    // it is.
    return image.size().scaled(QSize(limit, limit).boundedTo(image.size()), Qt::KeepAspectRatio);
}

int TableImageItemCell::rowHeightForObject(const TableItemPtr &object, int width)
{
    Q_UNUSED(width)
    const QSize size = imageSizeForObject(object);
    return qMax(int(defaultRowHeight), size.height() + 2 * imagePadding);
}

void TableImageItemCell::setObject(const TableItemPtr &object)
{
    // Another kind of item leaves this null, and every property below is then reset, so nothing of
    // the former row remains.
    const auto *item = dynamic_cast<const TableImageItem *>(object.get());
    textLabel()->setText(item ? item->text() : QString());
    textLabel()->setFont(textFont());
    setLabelColor(textLabel(), textColor());
    imageView()->setDefaultImage(item ? item->defaultImage() : QImage());
    imageView()->setUrlPath(item ? item->imageURL() : QString());
    imageView()->setCornerRadius(item ? item->imageStyle().cornerRadius : 0);
    setAccessoryType(item && !item->URL().isEmpty() ? AccessoryType::DisclosureIndicator
                                                    : AccessoryType::None);
    TableViewCell::setObject(object);
}

void TableImageItemCell::layoutSubviews()
{
    QRect content = contentRect().adjusted(padding, 0, -padding, 0);
    const QSize size = imageSizeForObject(object());
    const bool right = dynamic_cast<const TableRightImageItem *>(object().get()) != nullptr;
    if (size.isEmpty()) {
        imageView()->setGeometry(QRect());
    } else if (right) {
        // QRect::right() is left + width - 1, hence the + 1: with right() at 109 and a width of 30
        // the picture starts at 80 and ends at 109.
        imageView()->setGeometry(content.right() + 1 - size.width(), (height() - size.height()) / 2,
                                 size.width(), size.height());
        content.setRight(content.right() - size.width() - padding);
    } else {
        imageView()->setGeometry(content.left(), (height() - size.height()) / 2, size.width(),
                                 size.height());
        content.setLeft(content.left() + size.width() + padding);
    }
    textLabel()->setGeometry(content.left(), 0, content.width(), height());
}
