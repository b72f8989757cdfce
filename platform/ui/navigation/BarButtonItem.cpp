/*
 * Builds the widgets that bars show for their items and turns a press on them into triggered(). An
 * item only describes a button: makeWidget() renders its current title, picture, style, width and
 * enabled state into a fresh QToolButton, or hands over the custom view. The setters do not touch
 * buttons made earlier; they emit changed(), and whoever shows the item has to call makeWidget()
 * again. Clicks come back through trigger(), the same path a direct call takes.
 */
#include "BarButtonItem.h"

#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace {

// Glyphs of the system items that show a picture instead of a word.
QImage systemGlyph(BarButtonItem::SystemItem item)
{
    // Items without a glyph leave this image transparent but not null, so the constructor has to
    // discard it for them.
    QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory, and the strokes cover only part of it.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    switch (item) {
    case BarButtonItem::SystemItem::Compose: // a square with a pencil
        painter.drawRect(QRectF(2, 5, 12, 12));
        painter.drawLine(QPointF(8, 12), QPointF(18, 2));
        break;
    case BarButtonItem::SystemItem::Reply: { // a curved arrow to the left
        // The curve ends at (4, 8), where both strokes of the arrow head start.
        QPainterPath path;
        path.moveTo(18, 16);
        path.cubicTo(16, 8, 10, 7, 4, 8);
        painter.drawPath(path);
        painter.drawLine(QPointF(4, 8), QPointF(9, 3));
        painter.drawLine(QPointF(4, 8), QPointF(9, 13));
        break;
    }
    case BarButtonItem::SystemItem::Trash: // a bin with a lid
        painter.drawLine(QPointF(3, 5), QPointF(17, 5));
        painter.drawLine(QPointF(8, 2), QPointF(12, 2));
        painter.drawRect(QRectF(5, 5, 10, 13));
        break;
    case BarButtonItem::SystemItem::Action: // a box with an arrow leaving it
        painter.drawRect(QRectF(3, 8, 11, 10));
        painter.drawLine(QPointF(8, 13), QPointF(17, 4));
        painter.drawLine(QPointF(12, 3), QPointF(17, 4));
        painter.drawLine(QPointF(17, 4), QPointF(16, 9));
        break;
    default:
        break;
    }
    return image;
}

// An empty title marks the items that are drawn as a picture or are spaces; the constructor
// decides by it.
QString systemTitle(BarButtonItem::SystemItem item)
{
    switch (item) {
    case BarButtonItem::SystemItem::Done:
        return QStringLiteral("Done");
    case BarButtonItem::SystemItem::Cancel:
        return QStringLiteral("Cancel");
    case BarButtonItem::SystemItem::Edit:
        return QStringLiteral("Edit");
    default:
        return {};
    }
}

} // namespace

BarButtonItem *BarButtonItem::systemItem(SystemItem item, QObject *parent)
{
    return new BarButtonItem(item, parent);
}

BarButtonItem::BarButtonItem(SystemItem item, QObject *parent)
    : QObject(parent), m_system(item), m_style(Style::Bordered), m_title(systemTitle(item)),
      m_image(systemGlyph(item))
{
    if (item == SystemItem::Done)
        m_style = Style::Done;
    // makeWidget() prefers any picture that is not null to the title, so the blank glyph of Done,
    // Cancel or Edit would hide its word.
    if (!m_title.isEmpty() || isSpace())
        m_image = QImage();
}

BarButtonItem::BarButtonItem(const QString &title, Style style, QObject *parent)
    : QObject(parent), m_style(style), m_title(title)
{}

BarButtonItem::BarButtonItem(const QImage &image, Style style, QObject *parent)
    : QObject(parent), m_style(style), m_image(image)
{}

BarButtonItem::BarButtonItem(QWidget *customView, QObject *parent)
    : QObject(parent), m_customView(customView)
{}

BarButtonItem::~BarButtonItem()
{
    // A bar may be showing the custom view; QPointer notices when the bar destroyed it first.
    delete m_customView.data();
}

void BarButtonItem::setTitle(const QString &title)
{
    m_title = title;
    Q_EMIT changed();
}

void BarButtonItem::setImage(const QImage &image)
{
    m_image = image;
    Q_EMIT changed();
}

bool BarButtonItem::isSpace() const
{
    return m_system == SystemItem::FlexibleSpace || m_system == SystemItem::FixedSpace;
}

void BarButtonItem::setWidth(int width)
{
    m_width = width;
    Q_EMIT changed();
}

void BarButtonItem::setEnabled(bool enabled)
{
    m_enabled = enabled;
    Q_EMIT changed();
}

// Button clicks and direct calls both pass this check, so triggered() is never emitted for a
// disabled item or a space.
void BarButtonItem::trigger()
{
    if (m_enabled && !isSpace())
        Q_EMIT triggered();
}

// A button is new on each call and belongs to `parent`. The custom view is the same widget each
// time and stays the item's, so a bar compares the result with customView() to know what it must
// give back.
QWidget *BarButtonItem::makeWidget(QWidget *parent)
{
    if (isSpace())
        return nullptr;
    if (m_customView) {
        m_customView->setParent(parent);
        // Changing the parent hides a widget, so it has to be shown again.
        m_customView->show();
        return m_customView;
    }
    auto *button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("BarButton"));
    // A 40 by 40 picture with a device pixel ratio of 2 gets an icon size of 20 by 20.
    if (!m_image.isNull()) {
        button->setIcon(QIcon(QPixmap::fromImage(m_image)));
        // Points, not pixels: a double-density picture keeps its size on the bar.
        button->setIconSize(m_image.deviceIndependentSize().toSize());
    }
    button->setText(m_title);
    button->setToolButtonStyle(m_image.isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
    button->setEnabled(m_enabled);
    if (m_width > 0)
        button->setMinimumWidth(m_width);
    // Done counts as bordered too and differs from Bordered only in its blue background.
    const bool bordered = m_style != Style::Plain;
    const QString background = m_style == Style::Done ? QStringLiteral("rgba(40,90,200,220)")
                                                      : QStringLiteral("rgba(255,255,255,40)");
    button->setStyleSheet(
        bordered ? QStringLiteral("QToolButton{color:white;font-weight:bold;font-size:12px;"
                                  "background:%1;border:1px solid rgba(0,0,0,120);"
                                  "border-radius:5px;padding:4px 8px;}")
                       .arg(background)
                 : QStringLiteral("QToolButton{color:white;font-weight:bold;font-size:12px;"
                                  "background:transparent;border:none;padding:4px 6px;}"));
    // With the item as receiver, the connection ends when the item is destroyed, even if the
    // button outlives it.
    connect(button, &QToolButton::clicked, this, &BarButtonItem::trigger);
    return button;
}
