/*
 * One cell class serves plain text, link, button and styled-button items, telling them apart by
 * dynamic_cast on the item. setObject chooses font, alignment, colour and accessory from that, and
 * paintEvent tests once more for a styled button, which replaces the usual row drawing.
 */
#include "TableTextItemCell.h"

#include "TableButtonItem.h"
#include "TableLinkItem.h"
#include "TableStyledButtonItem.h"
#include "platform/ui/styles/StyleSheet.h"

#include <QLabel>
#include <QPainter>

TableTextItemCell::TableTextItemCell(QWidget *parent) : TableViewCell(parent)
{}

int TableTextItemCell::rowHeightForObject(const TableItemPtr &object, int width)
{
    Q_UNUSED(object)
    Q_UNUSED(width)
    return defaultRowHeight;
}

void TableTextItemCell::setObject(const TableItemPtr &object)
{
    const auto *item = dynamic_cast<const TableTextItem *>(object.get());
    const bool button = dynamic_cast<const TableButtonItem *>(object.get()) != nullptr;
    const bool styled = dynamic_cast<const TableStyledButtonItem *>(object.get()) != nullptr;
    textLabel()->setText(item ? item->text() : QString());
    const auto sheet = StyleSheet::globalStyleSheet();
    textLabel()->setFont(button ? sheet->tableButtonFont() : sheet->tableFont());
    textLabel()->setAlignment(button ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
    // A styled button is also a button, so it has to be tested first or its own text colour would
    // never be chosen.
    setLabelColor(textLabel(), styled   ? sheet->tableStyledButtonTextColor()
                               : button ? buttonTextColor()
                                        : textColor());
    // The accessory URL wins over the other cases, even for a button. After that a link item gets
    // the indicator even with an empty URL, another text item only with a URL, and a button none.
    if (item && !item->accessoryURL().isEmpty())
        setAccessoryType(AccessoryType::DetailDisclosureButton);
    else if (item && !button &&
             (dynamic_cast<const TableLinkItem *>(object.get()) || !item->URL().isEmpty()))
        setAccessoryType(AccessoryType::DisclosureIndicator);
    else
        setAccessoryType(AccessoryType::None);
    TableViewCell::setObject(object);
}

QColor TableTextItemCell::buttonTextColor() const
{
    return StyleSheet::globalStyleSheet()->tableButtonTextColor();
}

void TableTextItemCell::layoutSubviews()
{
    const QRect content = contentRect().adjusted(padding, 0, -padding, 0);
    // The label takes the full row height, and its alignment centres the text vertically.
    textLabel()->setGeometry(content.left(), 0, content.width(), height());
}

void TableTextItemCell::paintEvent(QPaintEvent *event)
{
    const auto *styled = dynamic_cast<const TableStyledButtonItem *>(object().get());
    if (!styled) {
        TableViewCell::paintEvent(event);
        return;
    }
    // A styled button is drawn alone, without the row behind it.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = styled->tintColor();
    // A factor of 130 divides the brightness by 1.3, so a value of 214 drops to about 164. The
    // outline is derived from the resulting fill and darkens with it.
    if (isHighlighted() || isSelected())
        fill = fill.darker(130);
    painter.setPen(QPen(fill.darker(120), 1));
    painter.setBrush(fill);
    // The half pixels put the one-pixel outline on whole pixels, where antialiasing would
    // otherwise spread it over two.
    painter.drawRoundedRect(
        QRectF(contentRect())
            .adjusted(groupedMargin / 2 + 0.5, 3.5, -groupedMargin / 2 - 0.5, -3.5),
        8, 8);
}
