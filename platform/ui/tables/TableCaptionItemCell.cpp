/*
 * Draws a caption item with the two labels of the base cell: the detail label holds the caption on
 * the left, the text label the text after it. Setting the object fills and styles both, and layout
 * sizes the caption column from the resulting text and font.
 */
#include "TableCaptionItemCell.h"

#include "TableCaptionItem.h"
#include "platform/ui/styles/StyleSheet.h"

#include <QFontMetrics>
#include <QLabel>

TableCaptionItemCell::TableCaptionItemCell(QWidget *parent) : TableViewCell(parent)
{}

int TableCaptionItemCell::rowHeightForObject(const TableItemPtr &object, int width)
{
    Q_UNUSED(object)
    Q_UNUSED(width)
    return defaultRowHeight;
}

void TableCaptionItemCell::setObject(const TableItemPtr &object)
{
    const auto *item = dynamic_cast<const TableCaptionItem *>(object.get());
    textLabel()->setText(item ? item->text() : QString());
    const auto sheet = StyleSheet::globalStyleSheet();
    textLabel()->setFont(sheet->tableLongTextFont());
    setLabelColor(textLabel(), textColor());
    detailTextLabel()->setText(item ? item->caption() : QString());
    detailTextLabel()->setFont(sheet->tableCaptionFont());
    setLabelColor(detailTextLabel(), sheet->tableCaptionColor());
    detailTextLabel()->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Set in both cases, so a cell given a new item without a URL does not keep the previous
    // item's indicator.
    setAccessoryType(item && !item->URL().isEmpty() ? AccessoryType::DisclosureIndicator
                                                    : AccessoryType::None);
    TableViewCell::setObject(object);
}

void TableCaptionItemCell::layoutSubviews()
{
    const QRect content = contentRect().adjusted(padding, 0, -padding, 0);
    // The caption takes its share of the row, or what its text needs up to half of the row, so
    // that a longer caption ("Kolvo Number") is not cut off.
    const int fitting =
        QFontMetrics(detailTextLabel()->font()).horizontalAdvance(detailTextLabel()->text()) + 2;
    // At a content width of 300 the share is 90: a caption needing 40 gets 90, one needing 120
    // gets 120, and one needing 200 stops at 150.
    const int captionWidth =
        qMin(qMax(int(content.width() * captionShare), fitting), content.width() / 2);
    detailTextLabel()->setGeometry(content.left(), 0, captionWidth, height());
    const int textLeft = content.left() + captionWidth + padding;
    // QRect::right() is left + width - 1, so the 1 is added back to reach the full edge.
    textLabel()->setGeometry(textLeft, 0, content.right() + 1 - textLeft, height());
}
