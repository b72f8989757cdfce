/*
 * Shows an activity item as an indicator and a label placed as one centred group. Setting the
 * object fills the label and starts the indicator; layout then measures the label with the font
 * set there.
 */
#include "TableActivityItemCell.h"

#include "TableActivityItem.h"
#include "platform/ui/controls/ActivityIndicatorView.h"
#include "platform/ui/styles/StyleSheet.h"

#include <QFontMetrics>
#include <QLabel>

TableActivityItemCell::TableActivityItemCell(QWidget *parent)
    : TableViewCell(parent), m_spinner(new ActivityIndicatorView(this))
{
    setSelectionStyle(SelectionStyle::None);
}

int TableActivityItemCell::rowHeightForObject(const TableItemPtr &object, int width)
{
    Q_UNUSED(object)
    Q_UNUSED(width)
    return defaultRowHeight;
}

void TableActivityItemCell::setObject(const TableItemPtr &object)
{
    const auto *item = dynamic_cast<const TableActivityItem *>(object.get());
    // An item of another type, or none, leaves the label blank.
    textLabel()->setText(item ? item->text() : QString());
    const auto sheet = StyleSheet::globalStyleSheet();
    textLabel()->setFont(sheet->tableTitleFont());
    setLabelColor(textLabel(), sheet->tableActivityTextColor());
    m_spinner->startAnimating();
    TableViewCell::setObject(object);
}

void TableActivityItemCell::layoutSubviews()
{
    const QRect content = contentRect().adjusted(padding, 0, -padding, 0);
    const QSize spinner = m_spinner->sizeHint();
    // Long text is cut to what remains beside the indicator. Given a content width of 300, an
    // indicator of 20, a padding of 10 and a text of 100, the group is 130 wide and starts 85 from
    // the content's left edge.
    const int textWidth =
        qMin(content.width() - spinner.width() - padding,
             QFontMetrics(textLabel()->font()).horizontalAdvance(textLabel()->text()) + 2);
    const int total = spinner.width() + padding + textWidth;
    const int left = content.left() + (content.width() - total) / 2;
    m_spinner->setGeometry(left, (height() - spinner.height()) / 2, spinner.width(),
                           spinner.height());
    textLabel()->setGeometry(left + spinner.width() + padding, 0, textWidth, height());
}
