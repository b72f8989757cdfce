/*
 * Turns a navigation item into the widgets of a bar and places them on a tinted gradient.
 * setItem() and the item's later changed() signals lead to rebuild(), which drops the old widgets,
 * makes new ones and calls layoutWidgets(); a resize repeats only the layout. Buttons and the
 * title label are children that the bar destroys, while custom and title views are borrowed from
 * their items and recorded in m_borrowed, so that clearWidgets() can detach them first.
 */
#include "NavigationBar.h"

#include "BarButtonItem.h"
#include "NavigationItem.h"
#include "platform/ui/styles/StyleSheet.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QToolButton>

// The tint starts as the installed style sheet's, so the application's sheet restyles every bar.
NavigationBar::NavigationBar(QWidget *parent)
    : QWidget(parent), m_tint(StyleSheet::globalStyleSheet()->navigationBarTintColor())
{
    setFixedHeight(barHeight);
}

void NavigationBar::setTintColor(const QColor &color)
{
    m_tint = color;
    update();
}

void NavigationBar::setItem(NavigationItem *item, const QString &backTitle)
{
    // The same item may be set again and again; without this, each call would add a connection and
    // one change would rebuild the bar several times.
    if (m_item)
        disconnect(m_item, nullptr, this, nullptr);
    m_item = item;
    m_backTitle = backTitle;
    if (item)
        connect(item, &NavigationItem::changed, this, &NavigationBar::rebuild);
    rebuild();
}

QString NavigationBar::titleText() const
{
    return m_titleLabel ? m_titleLabel->text() : QString();
}

void NavigationBar::clearWidgets()
{
    // Borrowed views leave the bar before the loop over children(), which would otherwise delete
    // widgets that their items own.
    for (const auto &view : std::as_const(m_borrowed)) {
        if (view) {
            view->hide();
            view->setParent(nullptr);
        }
    }
    m_borrowed.clear();
    for (QObject *child : children()) {
        if (auto *widget = qobject_cast<QWidget *>(child)) {
            widget->hide();
            // A rebuild can start inside the click of one of these buttons, so the button must
            // outlive its own signal handler.
            widget->deleteLater();
        }
    }
    m_titleLabel = nullptr;
    m_titleView = nullptr;
    m_left = nullptr;
    m_right = nullptr;
    m_backButton = nullptr;
}

void NavigationBar::rebuild()
{
    clearWidgets();
    if (!m_item)
        return;
    // Makes the widget of an item and records it as borrowed when it is the item's own custom
    // view; a missing item or a space gives nullptr.
    auto borrow = [this](BarButtonItem *item) {
        QWidget *widget = item ? item->makeWidget(this) : nullptr;
        if (widget && widget == item->customView())
            m_borrowed.append(widget);
        return widget;
    };
    // A left item suppresses the back button even when it is a space and yields no widget.
    if (m_item->leftBarButtonItem()) {
        m_left = borrow(m_item->leftBarButtonItem());
    } else if (!m_backTitle.isNull() && !m_item->hidesBackButton()) {
        m_backButton = new QToolButton(this);
        m_backButton->setObjectName(QStringLiteral("BackButton"));
        m_backButton->setText(m_backTitle);
        m_backButton->setStyleSheet(
            QStringLiteral("QToolButton{color:white;font-weight:bold;font-size:12px;"
                           "background:rgba(255,255,255,40);border:1px solid rgba(0,0,0,120);"
                           "border-radius:5px;padding:4px 8px 4px 12px;}"));
        connect(m_backButton, &QToolButton::clicked, this, &NavigationBar::backPressed);
        m_left = m_backButton;
    }
    m_right = borrow(m_item->rightBarButtonItem());
    // A title view replaces the label, so titleText() is then a null string.
    if (QWidget *titleView = m_item->titleView()) {
        titleView->setParent(this);
        m_borrowed.append(titleView);
        m_titleView = titleView;
    } else {
        m_titleLabel = new QLabel(m_item->title(), this);
        m_titleLabel->setAlignment(Qt::AlignCenter);
        m_titleLabel->setStyleSheet(
            QStringLiteral("color:white;font-weight:bold;font-size:18px;background:transparent;"));
    }
    // Children added to a parent that is already visible stay hidden until they are shown.
    for (QWidget *widget : {m_left.data(), m_right.data(), m_titleView.data(),
                            static_cast<QWidget *>(m_titleLabel.data())}) {
        if (widget)
            widget->show();
    }
    layoutWidgets();
}

void NavigationBar::layoutWidgets()
{
    const int margin = 5;
    int leftEdge = margin;
    int rightEdge = width() - margin;
    // A side gets what its items need to show whole (a bar of buttons may ask for less than
    // that), up to two fifths of the bar so that the title keeps the middle.
    auto sideSize = [this](QWidget *side) {
        QSize size = side->sizeHint();
        size.setWidth(qMax(size.width(), side->minimumSizeHint().width()));
        return size.boundedTo(QSize(width() * 2 / 5, height() - 8));
    };
    // On a bar 320 wide and 44 high, a left button of 60 by 30 goes to (5, 7). QRect::right() is 5
    // + 60 - 1 = 64, so leftEdge becomes 69.
    if (m_left) {
        const QSize size = sideSize(m_left);
        m_left->setGeometry(margin, (height() - size.height()) / 2, size.width(), size.height());
        // A side of a fixed height (a bar of buttons) is centred as it is.
        m_left->move(margin, (height() - m_left->height()) / 2);
        leftEdge = m_left->geometry().right() + margin;
    }
    if (m_right) {
        const QSize size = sideSize(m_right);
        m_right->setGeometry(width() - margin - size.width(), (height() - size.height()) / 2,
                             size.width(), size.height());
        // setGeometry() respects the widget's minimum and maximum size, so the place is computed
        // again from its real size. On a bar 320 wide, a button with a minimum width of 150 is
        // capped at 128 and put at 187, but stays 150 wide and has to move to 165.
        m_right->move(width() - margin - m_right->width(), (height() - m_right->height()) / 2);
        rightEdge = m_right->geometry().left() - margin;
    }
    // The title is centred on the bar when there is room, else between the items.
    const int half = qMax(0, qMin(width() / 2 - leftEdge, rightEdge - width() / 2));
    QRect titleRect(width() / 2 - half, 0, 2 * half, height());
    if (m_titleView) {
        const QSize size = m_titleView->sizeHint().boundedTo(titleRect.size());
        m_titleView->setGeometry(
            QRect(QPoint(0, 0), size)
                .translated(titleRect.center() - QRect(QPoint(0, 0), size).center()));
    }
    if (m_titleLabel) {
        // A title too long for the middle takes the whole room between the items.
        m_titleLabel->ensurePolished();
        if (m_titleLabel->fontMetrics().horizontalAdvance(m_titleLabel->text()) > titleRect.width())
            titleRect = QRect(leftEdge, 0, qMax(0, rightEdge - leftEdge), height());
        m_titleLabel->setGeometry(titleRect);
    }
}

void NavigationBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0.0, m_tint.lighter(130));
    gradient.setColorAt(0.5, m_tint);
    gradient.setColorAt(1.0, m_tint.darker(115));
    painter.fillRect(rect(), gradient);
    painter.setPen(m_tint.darker(160));
    // The darker line takes the last row of pixels, 43 on a bar 44 high.
    painter.drawLine(0, height() - 1, width(), height() - 1);
}

void NavigationBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutWidgets();
}

// Defined here because converting the QPointer needs the complete NavigationItem type, which the
// header only declares.
NavigationItem *NavigationBar::item() const
{
    return m_item;
}
