/*
 * Draws a message row as stacked lines: title with timestamp, caption, then up to two lines of
 * text, beside an optional picture. Row height is computed from the item and the style sheet's
 * fonts, without a cell, while layout measures the fonts set on the labels. Both read the same
 * style sheet entries, so a font changed in applyLabelStyles has to change in the matching static
 * function too. Empty parts take no height, and the lines below them move up.
 */
#include "TableMessageItemCell.h"

#include "TableMessageItem.h"
#include "platform/ui/media/URLImageView.h"
#include "platform/ui/styles/StyleSheet.h"

#include <QFontMetrics>
#include <QLabel>

namespace {
constexpr int verticalPadding = 6;
}

// The two extra labels are children of the cell, so Qt deletes them with it.
TableMessageItemCell::TableMessageItemCell(QWidget *parent)
    : TableViewCell(parent), m_captionLabel(new QLabel(this)), m_timestampLabel(new QLabel(this))
{
    m_timestampLabel->setAlignment(Qt::AlignRight | Qt::AlignTop);
    applyLabelStyles();
}

QFont TableMessageItemCell::titleFont()
{
    return StyleSheet::globalStyleSheet()->tableTitleFont();
}

QFont TableMessageItemCell::captionFont()
{
    return StyleSheet::globalStyleSheet()->tableSmallFont();
}

QFont TableMessageItemCell::messageFont()
{
    return StyleSheet::globalStyleSheet()->tableSubtextFont();
}

QFont TableMessageItemCell::timestampFont()
{
    return StyleSheet::globalStyleSheet()->tableTimestampFont();
}

// Runs at construction and again for each item, so a reused cell picks up the style sheet's
// current fonts and colors.
void TableMessageItemCell::applyLabelStyles()
{
    const auto sheet = StyleSheet::globalStyleSheet();
    textLabel()->setFont(sheet->tableTitleFont());
    setLabelColor(textLabel(), textColor());
    m_captionLabel->setFont(sheet->tableSmallFont());
    setLabelColor(m_captionLabel, textColor());
    m_timestampLabel->setFont(sheet->tableTimestampFont());
    setLabelColor(m_timestampLabel, sheet->tableTimestampColor());
    detailTextLabel()->setFont(sheet->tableSubtextFont());
    setLabelColor(detailTextLabel(), sheet->tableSubtextColor());
}

int TableMessageItemCell::rowHeightForObject(const TableItemPtr &object, int width)
{
    Q_UNUSED(width)
    const auto *item = dynamic_cast<const TableMessageItem *>(object.get());
    int height = 2 * verticalPadding;
    if (!item)
        return defaultRowHeight;
    if (!item->title().isEmpty())
        height += QFontMetrics(titleFont()).height();
    if (!item->caption().isEmpty())
        height += QFontMetrics(captionFont()).height();
    // Two lines are reserved for any text that isn't empty, even if it fills only one.
    if (!item->text().isEmpty())
        height += 2 * QFontMetrics(messageFont()).lineSpacing();
    // Room for the picture is kept even for an item without one. With font heights of 20 and 15
    // and a line spacing of 16, the text needs 12 + 20 + 15 + 32 = 79, which counts only if it
    // exceeds the picture's height plus padding.
    return qMax(height, imageSide + 2 * verticalPadding);
}

QString TableMessageItemCell::formatTimestamp(const QDateTime &timestamp) const
{
    if (!timestamp.isValid())
        return {};
    // The day is compared in local time: 23:30 UTC is already 1:30 AM of the next day at UTC+2,
    // and is shown as a time during that day.
    const QDateTime local = timestamp.toLocalTime();
    if (local.date() == QDate::currentDate())
        return local.toString(QStringLiteral("h:mm AP"));
    return local.toString(QStringLiteral("M/d/yy"));
}

void TableMessageItemCell::setObject(const TableItemPtr &object)
{
    const auto *item = dynamic_cast<const TableMessageItem *>(object.get());
    applyLabelStyles();
    textLabel()->setText(item ? item->title() : QString());
    m_captionLabel->setText(item ? item->caption() : QString());
    m_timestampLabel->setText(item ? formatTimestamp(item->timestamp()) : QString());
    detailTextLabel()->setText(item ? item->text() : QString());
    detailTextLabel()->setWordWrap(true);
    detailTextLabel()->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    imageView()->setDefaultImage(item ? item->defaultImage() : QImage());
    imageView()->setUrlPath(item ? item->imageURL() : QString());
    setAccessoryType(item && !item->URL().isEmpty() ? AccessoryType::DisclosureIndicator
                                                    : AccessoryType::None);
    TableViewCell::setObject(object);
}

void TableMessageItemCell::layoutSubviews()
{
    QRect content = contentRect().adjusted(padding, verticalPadding, -padding, -verticalPadding);
    // The picture's column is taken only while there is an image to show; otherwise the text
    // starts at the left edge.
    if (imageView()->hasImage()) {
        imageView()->setGeometry(content.left(), content.top(), imageSide, imageSide);
        content.setLeft(content.left() + imageSide + padding);
    } else {
        imageView()->setGeometry(QRect());
    }
    int y = content.top();
    // An empty timestamp takes no width; otherwise 2 spare pixels are added to the measured text.
    const int timestampWidth =
        m_timestampLabel->text().isEmpty()
            ? 0
            : QFontMetrics(m_timestampLabel->font()).horizontalAdvance(m_timestampLabel->text()) +
                  2;
    m_timestampLabel->setGeometry(content.right() + 1 - timestampWidth, y, timestampWidth,
                                  QFontMetrics(m_timestampLabel->font()).height());
    const int titleHeight =
        textLabel()->text().isEmpty() ? 0 : QFontMetrics(textLabel()->font()).height();
    // The title gives up the timestamp's width and a gap of half the padding, so the two don't
    // overlap on their shared line.
    textLabel()->setGeometry(content.left(), y, content.width() - timestampWidth - padding / 2,
                             titleHeight);
    y += titleHeight;
    const int captionHeight =
        m_captionLabel->text().isEmpty() ? 0 : QFontMetrics(m_captionLabel->font()).height();
    m_captionLabel->setGeometry(content.left(), y, content.width(), captionHeight);
    y += captionHeight;
    const int textHeight = detailTextLabel()->text().isEmpty()
                               ? 0
                               : 2 * QFontMetrics(detailTextLabel()->font()).lineSpacing();
    // Cuts the text off at the content's lower edge: with y at 50 and bottom() at 69, 20 pixels
    // remain, so a text height of 32 becomes 20.
    detailTextLabel()->setGeometry(content.left(), y, content.width(),
                                   qMin(textHeight, content.bottom() + 1 - y));
}
