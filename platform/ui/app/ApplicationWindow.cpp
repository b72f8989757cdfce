/*
 * Lays out the application's window and passes its show, resize and key events on to the screens.
 * Geometry flows one way: the device's screen size fixes the window's size, the resize event leads
 * to layoutContent(), and that places the strip, the content area and the views and overlays. The
 * root screen's appearance calls come in begin and end pairs, made when it is set in a visible
 * window or when the window is shown. The status bar runs on its own timer and reads the network
 * flag from Application while painting.
 */
#include "ApplicationWindow.h"

#include "Application.h"
#include "DialogView.h"
#include "platform/ui/navigation/Navigator.h"
#include "platform/ui/navigation/ViewController.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Device.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QPainter>
#include <QResizeEvent>
#include <QShortcut>
#include <QTimer>

#include <cmath>

namespace {

// The strip at the top: carrier, clock and the network-activity mark. The clock turns with the
// minute of Clock::current(): the bar checks it just after each minute begins and every second.
class StatusBar : public QWidget
{
public:
    explicit StatusBar(QWidget *parent) : QWidget(parent)
    {
        m_tick.setSingleShot(true);
        // A coarse timer may be off by up to 5 percent, which can exceed the 20 ms margin that
        // tick() adds and fire before the minute has turned.
        m_tick.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_tick, &QTimer::timeout, this, [this] { tick(); });
        // Sets the text and starts the timer, so clockText() is filled from the outset.
        tick();
    }

    QString clockText() const { return m_clockText; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(20, 20, 20));
        painter.setPen(Qt::white);
        QFont font = painter.font();
        font.setPixelSize(12);
        font.setBold(true);
        painter.setFont(font);
        const QRect text = rect().adjusted(6, 0, -6, 0);
        painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, Application::kWindowTitle);
        painter.drawText(text, Qt::AlignCenter, m_clockText);
        if (Application::sharedInstance().isNetworkActivityIndicatorVisible()) {
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setBrush(Qt::white);
            // In a strip 20 high the dot spans y 6 to 14.
            painter.drawEllipse(QRect(52, height() / 2 - 4, 8, 8));
        }
        // A battery outline on the right.
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRect(width() - 30, height() / 2 - 4, 22, 9));
        // The fill has a fixed width; no charge level is read.
        painter.fillRect(QRect(width() - 28, height() / 2 - 2, 18, 6), Qt::white);
    }

private:
    void tick()
    {
        const auto msecs = qint64(std::floor(Clock::current().secondsSinceEpoch() * 1000.0));
        const QDateTime now = QDateTime::fromMSecsSinceEpoch(msecs);
        // The format has no AM/PM marker, so hours run from 0 to 23 without a leading zero:
        // "9:05", "14:05".
        const QString text = now.time().toString(QStringLiteral("h:mm"));
        // The timer fires about once a second, but the bar repaints just when the minute shown
        // changes.
        if (text != m_clockText) {
            m_clockText = text;
            update();
        }
        // Wakes a little after the next minute begins, and at least once a second, so that a
        // clock set forward or a machine woken from sleep shows the right minute soon; never
        // sooner than a tenth of a second, so that a clock that stands still costs nothing.
        const qint64 intoMinute = now.time().second() * 1000 + now.time().msec();
        // Ten seconds into a minute, 60000 - 10000 + 20 = 50020 is cut to 1000. At 59.5 seconds
        // the wait is 520, which lands 20 ms into the new minute; at 59.99 the result of 30 is
        // raised to 100.
        m_tick.start(int(qBound(qint64(100), 60000 - intoMinute + 20, qint64(1000))));
    }

    QTimer m_tick;
    QString m_clockText;
};

} // namespace

ApplicationWindow::ApplicationWindow(QWidget *parent)
    : QWidget(parent), m_statusBar(new StatusBar(this)), m_contentArea(new QWidget(this))
{
    // A badge set before the window was made appears in its title from the start.
    setWindowTitle(Application::windowTitleForBadge(
        Application::sharedInstance().applicationIconBadgeNumber()));
    setAttribute(Qt::WA_StyledBackground, false);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::black);
    setPalette(palette);
    // Without this the palette's black would not be guaranteed to be painted behind the children.
    setAutoFillBackground(true);
    updateGeometryForOrientation();

    auto *escapeKey = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escapeKey, &QShortcut::activated, this, &ApplicationWindow::escape);
    auto *quitKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this);
    // Lets the key work from the application's other windows too; Escape keeps the default
    // context, this window.
    quitKey->setContext(Qt::ApplicationShortcut);
    // Queued: the application ends after the key's own handling has returned.
    connect(quitKey, &QShortcut::activated, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

QString ApplicationWindow::statusBarClockText() const
{
    // The cast holds because the constructor puts a StatusBar here and nothing replaces it.
    return static_cast<StatusBar *>(m_statusBar)->clockText();
}

void ApplicationWindow::escape()
{
    const QList<DialogView *> dialogs = DialogView::visibleDialogs();
    if (!dialogs.isEmpty()) {
        DialogView *front = dialogs.last();
        // A front dialog without a cancel button still uses up the key, so the screen behind it
        // does not go back.
        if (front->cancelButtonIndex() >= 0)
            front->pressButton(front->cancelButtonIndex());
        return;
    }
    Navigator::sharedInstance().goBack();
}

void ApplicationWindow::bringToFront()
{
    // Clears the minimized flag alone and keeps the window's other states.
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    if (!isVisible())
        show();
    raise();
    activateWindow();
}

void ApplicationWindow::setRootViewController(ViewController *controller)
{
    if (m_root == controller)
        return;
    // The pointer is a QPointer, so it is also null when the old screen was destroyed elsewhere.
    if (m_root) {
        if (isVisible())
            m_root->beginAppearance(false, false);
        if (isVisible())
            m_root->endAppearance(false, false);
        // Comes after the disappearance pair, which still needs the screen.
        m_root->release();
    }
    m_root = controller;
    if (!controller)
        return;
    controller->setParent(this);
    QWidget *view = controller->view();
    view->setParent(m_contentArea);
    view->setGeometry(m_contentArea->rect());
    // Modal views already in the content area stay in front of the new root.
    view->lower();
    // setParent() hides a widget, so the view has to be shown again.
    view->show();
    // In a hidden window the pair is left to showEvent().
    if (isVisible()) {
        controller->beginAppearance(true, false);
        controller->endAppearance(true, false);
    }
    ViewController::hierarchyDidChange();
}

void ApplicationWindow::makeKeyAndVisible()
{
    show();
    activateWindow();
    // Makes the window active for Qt at once; activateWindow() is a request to the window system.
    QApplication::setActiveWindow(this);
}

QRect ApplicationWindow::contentRect() const
{
    return QRect(QPoint(0, 0), m_contentArea->size());
}

void ApplicationWindow::addModalView(QWidget *view)
{
    // Reparenting hides the view, so it must be shown after this call.
    view->setParent(m_contentArea);
    view->raise();
}

void ApplicationWindow::addOverlay(QWidget *overlay)
{
    overlay->setParent(this);
    overlay->setGeometry(rect());
    overlay->raise();
}

void ApplicationWindow::updateGeometryForOrientation()
{
    // The fixed size keeps the user from resizing the window; a changed one brings a resize event,
    // and with it layoutContent().
    setFixedSize(Device::current().screenSize());
}

void ApplicationWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutContent();
}

void ApplicationWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Show events can recur, for example after minimizing; a root that is already visible must not
    // appear twice.
    if (m_root && !m_root->isViewVisible()) {
        m_root->beginAppearance(true, false);
        m_root->endAppearance(true, false);
    }
}

void ApplicationWindow::layoutContent()
{
    m_statusBar->setGeometry(0, 0, width(), statusBarHeight);
    // A 320 by 480 window gives a content area of 320 by 460 at y 20.
    m_contentArea->setGeometry(0, statusBarHeight, width(), height() - statusBarHeight);
    // Has to follow the line that resizes the content area, whose new rect() the root and modal
    // views take.
    for (QObject *child : m_contentArea->children()) {
        if (auto *view = qobject_cast<QWidget *>(child))
            view->setGeometry(m_contentArea->rect());
    }
    for (QObject *child : children()) {
        auto *overlay = qobject_cast<QWidget *>(child);
        // The child widgets that remain are treated as overlays. The shortcuts are children too,
        // but fail the cast.
        if (overlay && overlay != m_statusBar && overlay != m_contentArea)
            overlay->setGeometry(rect());
    }
}
