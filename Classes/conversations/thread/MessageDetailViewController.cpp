/*
 * Builds the widgets of one message page once and then keeps the bubble fitted to the page's size.
 * The picture and the name lines get fixed frames at load, while the bubble and the text inside it
 * are placed by one layout routine. That routine runs at the end of loading, before each
 * appearance and on every resize of the view, which arrives through an event filter. Texts are
 * left to whoever reaches the labels through the accessors.
 */
#include "MessageDetailViewController.h"

#include "platform/ui/media/URLImageView.h"
#include "platform/ui/styles/ShadowStyle.h"
#include "platform/ui/styles/Shape.h"
#include "platform/ui/styles/ShapeStyle.h"
#include "platform/ui/styles/SolidBorderStyle.h"
#include "platform/ui/styles/SolidFillStyle.h"
#include "platform/ui/styles/StyleSheet.h"
#include "platform/ui/styles/StyledView.h"
#include "platform/ui/styles/SystemFont.h"
#include "platform/ui/text/StyledTextLabel.h"

#include <QEvent>
#include <QLabel>

using namespace Qt::StringLiterals;

namespace {

// The bubble hangs from y 60 and leaves room for the pager's 44-point toolbar.
constexpr int kBubbleTop = 60;
constexpr int kToolbarHeight = 44;

QLabel *nameLine(QWidget *parent, const QRect &frame, const QFont &font)
{
    auto *label = new QLabel(parent);
    label->setGeometry(frame);
    label->setFont(font);
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->setAutoFillBackground(false);
    return label;
}

} // namespace

MessageDetailViewController::MessageDetailViewController(QObject *parent) : ViewController(parent)
{}

void MessageDetailViewController::loadView()
{
    ViewController::loadView();
    QWidget *root = view();
    QPalette palette = root->palette();
    palette.setColor(QPalette::Window,
                     StyleSheet::globalStyleSheet()->groupedTableBackgroundColor());
    root->setPalette(palette);
    root->setAutoFillBackground(true);
    // The view is watched from outside, so its resizes reach this controller through eventFilter()
    // rather than through an override in a widget class.
    root->installEventFilter(this);

    m_bubbleView = new StyledView(root);
    m_bubbleView->setStyleChain(Style::chain({
        ShapeStyle::make(Shape::speechBubble(0, Shape::Side::Top, 56, QSizeF(20, 10))),
        ShadowStyle::make(QColor(0, 0, 0, 128), 5, QPointF(0, -3)),
        SolidFillStyle::make(Qt::white),
        SolidBorderStyle::make(Qt::transparent, 1),
    }));

    m_messageLabel = new StyledTextLabel(m_bubbleView);
    m_messageLabel->setFont(SystemFont::systemFont(16));
    m_messageLabel->setContentInset(QMarginsF(20, 20, 20, 0));
    m_messageLabel->setBackgroundColor(Qt::transparent);

    m_pictureView = new URLImageView(root);
    m_pictureView->setGeometry(15, 15, 48, 48);
    m_pictureView->setUrlPath(u"bundle://checkmark-32.png"_s);

    m_nameLabel = nameLine(root, QRect(78, 15, 172, 20), SystemFont::boldSystemFont(16));
    m_screenNameLabel = nameLine(root, QRect(78, 43, 172, 20), SystemFont::systemFont(14));
    layoutPage();
}

void MessageDetailViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    layoutPage();
}

bool MessageDetailViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (isViewLoaded() && watched == view() && event->type() == QEvent::Resize)
        layoutPage();
    return ViewController::eventFilter(watched, event);
}

void MessageDetailViewController::layoutPage()
{
    // The filter is installed before the bubble is made, and the guarded pointer turns null if the
    // bubble is destroyed, so a layout call may find nothing to place.
    if (!m_bubbleView)
        return;
    // A view 460 high gives 460 - 60 - 44 = 356 for the bubble and 331 for the text; a view under
    // 104 high would go negative and is clamped to 0.
    const int height = view()->height() - kBubbleTop - kToolbarHeight;
    // The width is fixed: from x -3 to 323, the bubble reaches 3 points past both sides of a
    // 320-point page. The label's 3-point inset brings the text back to page x 0 and a width of
    // 320.
    m_bubbleView->setGeometry(-3, kBubbleTop, 326, std::max(0, height));
    const QRect bubble = m_bubbleView->rect();
    m_messageLabel->setGeometry(bubble.x() + 3, bubble.y() + 25, bubble.width() - 6,
                                std::max(0, bubble.height() - 25));
}
