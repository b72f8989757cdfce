/*
 * Implements one table row: it creates its child widgets on demand, places them, and paints the
 * background, separator or grouped box, and accessory mark beneath them. Setters that affect
 * geometry store their state first and then call setNeedsLayout, which places the controls and
 * then the labels at once, both measuring from contentRect. Selection and highlight take a second
 * path: applyHighlight recolours the labels while paintEvent picks the matching fill, so both must
 * judge the lit state alike. Colours and fonts come from the global style sheet unless a cell gets
 * its own background.
 */
#include "TableViewCell.h"

#include "platform/ui/media/URLImageView.h"
#include "platform/ui/styles/StyleSheet.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>

namespace {

// Dynamic property holding a label's normal colour. applyHighlight reads it to undo a highlight
// and skips labels that lack it.
const char *const labelColorProperty = "kolvoLabelColor";
constexpr int cornerRadius = 9;
// Shared by contentRect and layoutChrome, so the text always ends before the confirmation button
// begins.
constexpr int confirmButtonWidth = 64;

// The red round delete control: a horizontal bar, turned upright while confirming.
QIcon deleteControlIcon(bool upright, const QColor &badge)
{
    QPixmap pixmap(29, 29);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 2));
    painter.setBrush(badge);
    painter.drawEllipse(QRectF(3.5, 3.5, 22, 22));
    // The outline pen must go before the bar is drawn: a 2-wide pen would grow the 12 by 4 bar to
    // 14 by 6. Both bars centre on (14.5, 14.5), the middle of the circle.
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRect(upright ? QRectF(12.5, 8.5, 4, 12) : QRectF(8.5, 12.5, 12, 4));
    return QIcon(pixmap);
}

// The control's and button's colours come from the style sheet; their marks stay white.
QString filledButtonStyle(const char *widget, const QColor &fill, const char *rest)
{
    // An opaque colour is written as #rrggbb, any other as #aarrggbb so that its transparency
    // survives: half-transparent red becomes #80ff0000.
    return QStringLiteral("%1{background:%2;color:white;%3}")
        .arg(QLatin1String(widget),
             fill.name(fill.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb),
             QLatin1String(rest));
}

} // namespace

// The colour is initialised directly because setBackgroundColor would mark it as the cell's own,
// and setTableBackgroundColor would then be ignored.
TableViewCell::TableViewCell(QWidget *parent)
    : QWidget(parent), m_backgroundColor(StyleSheet::globalStyleSheet()->tableCellBackgroundColor())
{
    resize(320, defaultRowHeight);
}

TableViewCell::~TableViewCell() = default;

int TableViewCell::rowHeightForObject(const TableItemPtr &object, int width)
{
    Q_UNUSED(object)
    Q_UNUSED(width)
    return defaultRowHeight;
}

// Only stores the object and lays out again; no label is filled from it here.
void TableViewCell::setObject(const TableItemPtr &object)
{
    m_object = object;
    setNeedsLayout();
}

// Clears selection, highlight and confirmation only. Object, label texts, accessory, edit state,
// group position and an own background stay as the last row left them, so whoever reuses the cell
// must set them again. The two flags are written directly so that the labels are recoloured once,
// at the end.
void TableViewCell::prepareForReuse()
{
    m_selected = false;
    m_highlighted = false;
    setShowingDeleteConfirmation(false);
    applyHighlight();
}

// Creates the label on first use, so a cell that never asks for it has none. Creation does not
// place it: that happens at the next setNeedsLayout, for example from setObject or a resize.
QLabel *TableViewCell::textLabel()
{
    if (!m_textLabel) {
        m_textLabel = new QLabel(this);
        // Row texts come from people and servers: shown as they are, never read as markup.
        m_textLabel->setTextFormat(Qt::PlainText);
        m_textLabel->setFont(textFont());
        setLabelColor(m_textLabel, textColor());
        // A child created after its parent is already on screen stays hidden until it is shown
        // explicitly.
        m_textLabel->show();
    }
    return m_textLabel;
}

// Same on-demand scheme as textLabel. The label's width is measured from its text during layout,
// so a text changed later needs another setNeedsLayout to fit.
QLabel *TableViewCell::detailTextLabel()
{
    if (!m_detailTextLabel) {
        m_detailTextLabel = new QLabel(this);
        m_detailTextLabel->setTextFormat(Qt::PlainText);
        m_detailTextLabel->setFont(detailFont());
        setLabelColor(m_detailTextLabel, detailTextColor());
        m_detailTextLabel->show();
    }
    return m_detailTextLabel;
}

// The view takes up room only once it has an image, and only from the layout that follows.
URLImageView *TableViewCell::imageView()
{
    if (!m_imageView) {
        m_imageView = new URLImageView(this);
        m_imageView->show();
    }
    return m_imageView;
}

// The detail button is made once and then hidden or shown as the type changes. layoutChrome,
// reached through setNeedsLayout, decides its final visibility, since it must also stay hidden
// during editing.
void TableViewCell::setAccessoryType(AccessoryType type)
{
    m_accessoryType = type;
    if (type == AccessoryType::DetailDisclosureButton && !m_detailButton) {
        m_detailButton = new QToolButton(this);
        m_detailButton->setText(QStringLiteral(">"));
        m_detailButton->setStyleSheet(filledButtonStyle(
            "QToolButton", StyleSheet::globalStyleSheet()->tableDetailButtonColor(),
            "border-radius:11px;font-weight:bold;"));
        connect(m_detailButton, &QToolButton::clicked, this, &TableViewCell::accessoryButtonTapped);
    }
    if (m_detailButton)
        m_detailButton->setVisible(type == AccessoryType::DetailDisclosureButton);
    setNeedsLayout();
}

// The cell takes ownership of the view and destroys the previous one; null just removes it. The
// early return matters: without it, passing the current view again would delete it and then use
// it.
void TableViewCell::setAccessoryView(QWidget *view)
{
    if (m_accessoryView == view)
        return;
    delete m_accessoryView.data();
    m_accessoryView = view;
    if (view) {
        view->setParent(this);
        // setParent hides a widget, so it has to be shown again.
        view->show();
    }
    setNeedsLayout();
}

// Selected and highlighted are separate flags and either one lights the row, so clearing one
// leaves it lit while the other is set.
void TableViewCell::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    applyHighlight();
}

void TableViewCell::setHighlighted(bool highlighted)
{
    if (m_highlighted == highlighted)
        return;
    m_highlighted = highlighted;
    applyHighlight();
}

// Leaving edit mode also drops a pending confirmation; entering it keeps one. The control is
// created only when first needed, and layoutChrome makes it visible.
void TableViewCell::setEditing(bool editing, bool showsDeleteControl)
{
    m_editing = editing;
    m_showsDeleteControl = showsDeleteControl;
    if (!editing)
        m_showingDeleteConfirmation = false;
    if (showsDeleteControl && editing && !m_deleteControl) {
        m_deleteControl = new QToolButton(this);
        m_deleteControl->setAutoRaise(true);
        m_deleteControl->setIconSize(QSize(29, 29));
        m_deleteControl->setStyleSheet(QStringLiteral("QToolButton{border:none;}"));
        connect(m_deleteControl, &QToolButton::clicked, this, &TableViewCell::deleteControlTapped);
    }
    setNeedsLayout();
}

// A non-empty title replaces the button's text and an empty one keeps it, with "Delete" as the
// fallback for a button that has none. After "Remove", a call with an empty title still shows
// "Remove". Hiding before any button exists only clears the flag.
void TableViewCell::setShowingDeleteConfirmation(bool showing, const QString &buttonTitle)
{
    if (showing && !m_confirmButton) {
        m_confirmButton = new QPushButton(this);
        m_confirmButton->setStyleSheet(
            filledButtonStyle("QPushButton", StyleSheet::globalStyleSheet()->deleteButtonColor(),
                              "border-radius:5px;font-weight:bold;padding:4px;"));
        connect(m_confirmButton, &QPushButton::clicked, this, &TableViewCell::deleteConfirmed);
    }
    if (m_confirmButton && !buttonTitle.isEmpty())
        m_confirmButton->setText(buttonTitle);
    if (m_confirmButton && m_confirmButton->text().isEmpty())
        m_confirmButton->setText(QStringLiteral("Delete"));
    m_showingDeleteConfirmation = showing;
    setNeedsLayout();
}

// Needs a full layout, not just a repaint, because grouped rows are inset at both sides.
void TableViewCell::setGroupPosition(GroupPosition position)
{
    m_groupPosition = position;
    setNeedsLayout();
}

void TableViewCell::setSeparatorVisible(bool visible)
{
    m_separatorVisible = visible;
    update();
}

// From here on the cell keeps this colour, because setTableBackgroundColor returns early once
// m_ownBackground is set.
void TableViewCell::setBackgroundColor(const QColor &color)
{
    m_ownBackground = true;
    m_backgroundColor = color;
    update();
}

void TableViewCell::setTableBackgroundColor(const QColor &color)
{
    if (m_ownBackground || m_backgroundColor == color)
        return;
    m_backgroundColor = color;
    update();
}

// Grouped rows are inset at the sides only; they keep their full height so that neighbouring rows
// join into one box.
QRect TableViewCell::groupRect() const
{
    if (m_groupPosition == GroupPosition::None)
        return rect();
    return rect().adjusted(groupedMargin, 0, -groupedMargin, 0);
}

// An accessory view takes precedence over the type. The 22 matches the detail button's size in
// layoutChrome, and the default of 20 covers the marks drawn in paintEvent, which start 20 pixels
// from the frame's right edge.
int TableViewCell::accessoryWidth() const
{
    if (m_accessoryView)
        return m_accessoryView->sizeHint().width() + padding;
    switch (m_accessoryType) {
    case AccessoryType::None:
        return 0;
    case AccessoryType::DetailDisclosureButton:
        return 22 + padding;
    default:
        return 20;
    }
}

// The area left for the row's own content. At the right, the confirmation button takes the place
// of the accessory; while editing without a confirmation nothing is reserved there, as accessories
// are hidden.
QRect TableViewCell::contentRect() const
{
    QRect content = groupRect();
    if (showsDeleteControl())
        content.setLeft(content.left() + editControlWidth);
    if (m_showingDeleteConfirmation)
        content.setRight(content.right() - confirmButtonWidth - padding);
    else if (!m_editing)
        content.setRight(content.right() - accessoryWidth());
    return content;
}

// Runs immediately rather than on a later event, so all state that affects geometry must be set
// before the call.
void TableViewCell::setNeedsLayout()
{
    layoutChrome();
    layoutSubviews();
    update();
}

void TableViewCell::layoutChrome()
{
    const QRect frame = groupRect();
    if (m_deleteControl) {
        m_deleteControl->setVisible(showsDeleteControl());
        // Redrawn on every layout because the bar turns with the confirmation state.
        m_deleteControl->setIcon(deleteControlIcon(
            m_showingDeleteConfirmation, StyleSheet::globalStyleSheet()->deleteBadgeColor()));
        m_deleteControl->setGeometry(frame.left() + 1, (height() - 30) / 2, 30, 30);
    }
    if (m_confirmButton) {
        m_confirmButton->setVisible(m_showingDeleteConfirmation);
        m_confirmButton->setGeometry(frame.right() - confirmButtonWidth - padding / 2,
                                     (height() - 30) / 2, confirmButtonWidth, 30);
        // Labels or images created after the button would otherwise be stacked above it.
        m_confirmButton->raise();
    }
    const bool accessoryShown = !m_editing && !m_showingDeleteConfirmation;
    const QRect content = contentRect();
    if (m_accessoryView) {
        const QSize size = m_accessoryView->sizeHint();
        m_accessoryView->setVisible(accessoryShown);
        // contentRect gave up the view's width plus padding, so this offset leaves half the
        // padding on each side of it.
        m_accessoryView->setGeometry(content.right() + padding / 2 + 1,
                                     (height() - size.height()) / 2, size.width(), size.height());
    }
    if (m_detailButton) {
        m_detailButton->setVisible(accessoryShown &&
                                   m_accessoryType == AccessoryType::DetailDisclosureButton);
        m_detailButton->setGeometry(frame.right() - 22 - padding / 2, (height() - 22) / 2, 22, 22);
    }
}

void TableViewCell::layoutSubviews()
{
    // The plain look: picture at the left, the text, and a detail text at the right.
    QRect content = contentRect().adjusted(padding, 0, -padding, 0);
    if (m_imageView && m_imageView->hasImage()) {
        // Leaves 2 pixels above and below, up to 40 square: a 30-high row gives 26, a 60-high row
        // gives 40 with 10 above.
        const int side = qMin(height() - 4, 40);
        m_imageView->setGeometry(content.left(), (height() - side) / 2, side, side);
        content.setLeft(content.left() + side + padding);
    } else if (m_imageView) {
        // Without an image the view collapses to nothing and the text starts at the left edge.
        m_imageView->setGeometry(QRect());
    }
    if (m_detailTextLabel && !m_detailTextLabel->text().isEmpty()) {
        // The detail text gets at most half of the remaining width: with 200 left and a wanted
        // 150, it gets 100.
        const int detailWidth = qMin(m_detailTextLabel->sizeHint().width(), content.width() / 2);
        // QRect::right() is the last pixel inside, hence the +1: with right at 309 and a width of
        // 60, the label covers 250 to 309.
        m_detailTextLabel->setGeometry(content.right() - detailWidth + 1, 0, detailWidth, height());
        m_detailTextLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        content.setRight(content.right() - detailWidth - padding);
    }
    if (m_textLabel)
        m_textLabel->setGeometry(content.left(), 0, content.width(), height());
}

QFont TableViewCell::textFont()
{
    return StyleSheet::globalStyleSheet()->tableFont();
}

QFont TableViewCell::detailFont()
{
    return StyleSheet::globalStyleSheet()->tableSmallFont();
}

QColor TableViewCell::textColor() const
{
    return StyleSheet::globalStyleSheet()->tableTextColor();
}

QColor TableViewCell::detailTextColor() const
{
    return StyleSheet::globalStyleSheet()->tableDetailTextColor();
}

QColor TableViewCell::highlightedTextColor() const
{
    return StyleSheet::globalStyleSheet()->highlightedTextColor();
}

QColor TableViewCell::selectedBackgroundColor() const
{
    const auto sheet = StyleSheet::globalStyleSheet();
    return m_selectionStyle == SelectionStyle::Gray ? sheet->tableGraySelectionColor()
                                                    : sheet->tableSelectionColor();
}

QColor TableViewCell::separatorColor() const
{
    const auto sheet = StyleSheet::globalStyleSheet();
    return m_groupPosition == GroupPosition::None ? sheet->tableSeparatorColor()
                                                  : sheet->groupedTableSeparatorColor();
}

QColor TableViewCell::accessoryColor() const
{
    return StyleSheet::globalStyleSheet()->tableAccessoryColor();
}

QColor TableViewCell::checkmarkColor() const
{
    return StyleSheet::globalStyleSheet()->tableCheckmarkColor();
}

// Registers a label for highlighting by recording its normal colour. The final applyHighlight lets
// a label added to a lit cell take the highlighted colour straight away.
void TableViewCell::setLabelColor(QLabel *label, const QColor &color)
{
    label->setProperty(labelColorProperty, color);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    applyHighlight();
}

void TableViewCell::applyHighlight()
{
    const bool lit = (m_selected || m_highlighted) && m_selectionStyle != SelectionStyle::None;
    // Direct children only, so labels nested inside an accessory view keep their own colours.
    for (QLabel *label : findChildren<QLabel *>(Qt::FindDirectChildrenOnly)) {
        const QVariant normal = label->property(labelColorProperty);
        if (!normal.isValid())
            continue;
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText,
                         lit ? highlightedTextColor() : normal.value<QColor>());
        label->setPalette(palette);
    }
    update();
}

void TableViewCell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    setNeedsLayout();
}

void TableViewCell::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool lit = (m_selected || m_highlighted) && m_selectionStyle != SelectionStyle::None;
    const QColor fill = lit ? selectedBackgroundColor() : m_backgroundColor;
    if (m_groupPosition == GroupPosition::None) {
        painter.fillRect(rect(), fill);
        if (m_separatorVisible)
            painter.fillRect(0, height() - 1, width(), 1, separatorColor());
    } else {
        // A rounded box per section: the top and bottom rows carry the corners.
        const QRectF box = QRectF(groupRect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const bool roundTop =
            m_groupPosition == GroupPosition::Top || m_groupPosition == GroupPosition::Single;
        const bool roundBottom =
            m_groupPosition == GroupPosition::Bottom || m_groupPosition == GroupPosition::Single;
        QPainterPath path;
        // An edge without rounding is pushed 9 pixels outside the cell, where the clip cuts off
        // its curves. In a 44-high middle row the box runs from -8.5 to 52.5, leaving only
        // straight sides visible; a single row is not stretched at all.
        path.addRoundedRect(
            box.adjusted(0, roundTop ? 0 : -cornerRadius, 0, roundBottom ? 0 : cornerRadius),
            cornerRadius, cornerRadius);
        painter.save();
        painter.setClipRect(rect());
        painter.fillPath(path, fill);
        // With separators hidden the outline takes the fill colour, so it blends in instead of
        // leaving a gap.
        painter.setPen(QPen(m_separatorVisible ? separatorColor() : fill, 1));
        painter.drawPath(path);
        painter.restore();
        // The outline's bottom edge lies outside the cell in these rows, so the line to the next
        // row is drawn separately.
        if (!roundBottom && m_separatorVisible)
            painter.fillRect(QRectF(box.left(), height() - 1, box.width(), 1), separatorColor());
    }
    // Painted marks follow the same rule as the accessory widgets, hidden while editing or
    // confirming, and give way to an accessory view.
    if (m_editing || m_showingDeleteConfirmation || m_accessoryView)
        return;
    const QRect frame = groupRect();
    const QColor mark = lit ? highlightedTextColor() : accessoryColor();
    if (m_accessoryType == AccessoryType::DisclosureIndicator) {
        painter.setPen(QPen(mark, 3, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        // In a plain row 320 wide and 44 high, x is 303 and the arrow runs from 299 to its tip at
        // (304, 22).
        const qreal x = frame.right() - 16, y = height() / 2.0;
        painter.drawPolyline(QPolygonF({{x - 4, y - 5}, {x + 1, y}, {x - 4, y + 5}}));
    } else if (m_accessoryType == AccessoryType::Checkmark) {
        painter.setPen(QPen(lit ? highlightedTextColor() : checkmarkColor(), 3, Qt::SolidLine,
                            Qt::RoundCap, Qt::RoundJoin));
        const qreal x = frame.right() - 20, y = height() / 2.0;
        painter.drawPolyline(QPolygonF({{x, y}, {x + 4, y + 5}, {x + 12, y - 7}}));
    }
}
