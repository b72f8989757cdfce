/*
 * Shows one of several child screens above a bottom bar that has a button for each. Button clicks,
 * selection by tag and replacement of the list all go through setSelectedIndex, which swaps the
 * views and, while on screen, brackets the swap with appearance calls. A tab can be selected
 * before the view exists; loadView then builds the bar and attaches the selected screen.
 */
#include "TabBarController.h"

#include "LayoutView.h"

#include "TabBarItem.h"

#include <QHBoxLayout>
#include <QToolButton>

TabBarController::TabBarController(QObject *parent) : ViewController(parent)
{}

// Skips entries whose controller is gone, so positions in the answer can differ from tab indexes.
QList<ViewController *> TabBarController::viewControllers() const
{
    QList<ViewController *> controllers;
    for (const auto &controller : m_controllers) {
        if (controller)
            controllers.append(controller);
    }
    return controllers;
}

void TabBarController::setViewControllers(const QList<ViewController *> &controllers)
{
    // The outgoing screen gets its disappearance calls first, while it is still in the list and
    // not yet released.
    ViewController *previous = selectedViewController();
    const bool onScreen = isViewVisible();
    if (previous && onScreen) {
        previous->beginAppearance(false, false);
        previous->endAppearance(false, false);
    }
    // Controllers that are also in the new list are not released, since they stay in use.
    for (const auto &controller : std::as_const(m_controllers)) {
        if (controller && !controllers.contains(controller))
            controller->release();
    }
    m_controllers.clear();
    for (auto *controller : controllers) {
        controller->setParent(this);
        controller->setParentViewController(this);
        m_controllers.append(controller);
        // A controller kept from the previous list is already connected; the unique connection
        // stops one change from rebuilding the bar twice.
        connect(controller->tabBarItem(), &TabBarItem::changed, this,
                &TabBarController::rebuildTabBar, Qt::UniqueConnection);
    }
    // With -1 the call below passes the same-index check and finds no outgoing screen, so the
    // previous one is not told twice that it disappears. An empty list leaves the index at -1 and
    // emits no signal.
    m_selectedIndex = -1;
    rebuildTabBar();
    setSelectedIndex(0);
}

ViewController *TabBarController::selectedViewController() const
{
    return m_selectedIndex >= 0 && m_selectedIndex < m_controllers.size()
               ? m_controllers.at(m_selectedIndex).data()
               : nullptr;
}

void TabBarController::setSelectedIndex(int index)
{
    if (index < 0 || index >= m_controllers.size() || index == m_selectedIndex)
        return;
    ViewController *from = selectedViewController();
    ViewController *to = m_controllers.at(index);
    // Read once, so that every begin call below is matched by its end call even if visibility
    // changes during the swap.
    const bool onScreen = isViewVisible();
    if (onScreen) {
        if (from)
            from->beginAppearance(false, false);
        to->beginAppearance(true, false);
    }
    // Must be set before layoutViews, which sizes whichever screen this index selects. Without a
    // loaded view, little more than the index changes here.
    m_selectedIndex = index;
    if (isViewLoaded()) {
        if (from)
            from->view()->hide();
        to->view()->setParent(m_content);
        to->view()->show();
        layoutViews();
        // The buttons are not in an exclusive group, so the old one has to be unchecked by hand.
        for (int i = 0; i < m_buttons.size(); ++i) {
            if (auto *button = qobject_cast<QToolButton *>(m_buttons.at(i).data()))
                button->setChecked(i == index);
        }
    }
    if (onScreen) {
        if (from)
            from->endAppearance(false, false);
        to->endAppearance(true, false);
    }
    ViewController::hierarchyDidChange();
    Q_EMIT selectedIndexChanged(index);
}

// The first controller with the tag wins. Answers true even when that tab was already selected; an
// unknown tag leaves the selection alone.
bool TabBarController::selectTabWithTag(int tag)
{
    for (int i = 0; i < m_controllers.size(); ++i) {
        if (m_controllers.at(i) && m_controllers.at(i)->tabBarItem()->tag() == tag) {
            setSelectedIndex(i);
            return true;
        }
    }
    return false;
}

QWidget *TabBarController::tabButton(int index) const
{
    // An index out of range yields a default entry, hence nullptr.
    return m_buttons.value(index).data();
}

void TabBarController::loadView()
{
    // The callback holds a guarded pointer, so a layout pass after the controller is gone does
    // nothing.
    auto *container = new LayoutView([controller = QPointer(this)] {
        if (controller)
            controller->layoutViews();
    });
    container->setAutoFillBackground(true);
    m_content = new QWidget(container);
    m_tabBar = new QWidget(container);
    m_tabBar->setAutoFillBackground(true);
    QPalette palette = m_tabBar->palette();
    palette.setColor(QPalette::Window, QColor(30, 30, 30));
    m_tabBar->setPalette(palette);
    // rebuildTabBar adds its buttons to this layout, so it has to exist before that call.
    new QHBoxLayout(m_tabBar);
    m_tabBar->layout()->setContentsMargins(2, 2, 2, 2);
    setView(container);
    rebuildTabBar();
    if (ViewController *selected = selectedViewController()) {
        selected->view()->setParent(m_content);
        selected->view()->show();
    }
    layoutViews();
}

void TabBarController::rebuildTabBar()
{
    // Controllers may be set before the view is loaded; loadView calls this again once the bar
    // exists.
    if (!m_tabBar)
        return;
    for (const auto &button : std::as_const(m_buttons)) {
        if (button) {
            // Deletion is deferred because a click on one of these buttons may have led here;
            // hiding takes the old ones off the bar at once.
            button->hide();
            button->deleteLater();
        }
    }
    m_buttons.clear();
    for (int i = 0; i < m_controllers.size(); ++i) {
        // A controller that is gone still gets a blank button, which keeps button positions equal
        // to tab indexes.
        TabBarItem *item = m_controllers.at(i) ? m_controllers.at(i)->tabBarItem() : nullptr;
        auto *button = new QToolButton(m_tabBar);
        button->setCheckable(true);
        button->setChecked(i == m_selectedIndex);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        button->setStyleSheet(QStringLiteral(
            "QToolButton{color:#999;font-size:10px;border:none;background:transparent;}"
            "QToolButton:checked{color:white;background:rgba(255,255,255,30);"
            "border-radius:3px;}"));
        if (item) {
            button->setText(item->title());
            if (!item->image().isNull())
                button->setIcon(QIcon(QPixmap::fromImage(item->image())));
        }
        connect(button, &QToolButton::clicked, this, [this, i] {
            setSelectedIndex(i);
            // Clicking the selected tab unchecks its button, and setSelectedIndex returns early
            // for the same index, so the check is restored here. The button is looked up again
            // because the bar may have been rebuilt meanwhile.
            if (auto *current = qobject_cast<QToolButton *>(m_buttons.value(i).data()))
                current->setChecked(true);
        });
        m_tabBar->layout()->addWidget(button);
        m_buttons.append(button);
    }
}

void TabBarController::layoutViews()
{
    if (!m_content || !isViewLoaded())
        return;
    QWidget *container = view();
    const int barTop = container->height() - barHeight;
    m_tabBar->setGeometry(0, barTop, container->width(), barHeight);
    m_content->setGeometry(0, 0, container->width(), barTop);
    // The selected view is a child of m_content, so its rectangle starts at (0, 0) there, not at
    // the container's origin.
    if (ViewController *selected = selectedViewController())
        selected->view()->setGeometry(QRect(QPoint(0, 0), m_content->size()));
}
