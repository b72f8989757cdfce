/*
 * Shows an item's whole text wrapped, in a row measured to fit it. The height is computed before
 * any cell is involved, so measuring and drawing have to agree on font, wrapping and padding.
 */
#include "TableLongTextItemCell.h"

#include "TableLongTextItem.h"
#include "platform/ui/styles/StyleSheet.h"

#include <QFontMetrics>
#include <QLabel>

TableLongTextItemCell::TableLongTextItemCell(QWidget *parent) : TableViewCell(parent)
{}

QFont TableLongTextItemCell::longTextFont()
{
    return StyleSheet::globalStyleSheet()->tableLongTextFont();
}

int TableLongTextItemCell::rowHeightForObject(const TableItemPtr &object, int width)
{
    const auto *item = dynamic_cast<const TableLongTextItem *>(object.get());
    if (!item || item->text().isEmpty())
        return defaultRowHeight;
    // The floor of 20 keeps a usable wrapping width when the row is narrower than its padding.
    const int textWidth = qMax(20, width - 2 * padding);
    // The very tall rectangle leaves the height open, so the width alone decides where lines
    // break.
    const QRect bounds = QFontMetrics(longTextFont())
                             .boundingRect(QRect(0, 0, textWidth, 100000),
                                           Qt::TextWordWrap | Qt::AlignLeft, item->text());
    return qMax(int(defaultRowHeight), bounds.height() + 2 * padding);
}

void TableLongTextItemCell::setObject(const TableItemPtr &object)
{
    const auto *item = dynamic_cast<const TableLongTextItem *>(object.get());
    textLabel()->setText(item ? item->text() : QString());
    textLabel()->setFont(longTextFont());
    setLabelColor(textLabel(), textColor());
    // Matches the word wrap used for measuring.
    textLabel()->setWordWrap(true);
    textLabel()->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    TableViewCell::setObject(object);
}

void TableLongTextItemCell::layoutSubviews()
{
    // Insets by the same padding that rowHeightForObject adds to the text's height.
    const QRect content = contentRect().adjusted(padding, padding, -padding, -padding);
    textLabel()->setGeometry(content);
}
