/*
 * Runs the inbox's conversation list: one table fed by the shared data source, with its navigation
 * bar and theming. Model changes pass through changedRow, which either finds the row to touch or
 * falls back to a full refresh when the table is not on show; the update and delete callbacks then
 * animate that row and keep the scroll position. Both bar sides are built anew on load,
 * appearance, rotation and theme change, since they are made for a given height and tint. The new
 * item goes into the bar before the old one is deleted. The notification observers capture this,
 * so they must be removed before the object goes.
 */
#include "HeaderController.h"

#include "Classes/conversations/OnlineBuddies.h"
#include "Classes/shell/screens/BarToolbar.h"

#include "Classes/conversations/Emotifier.h"
#include "Classes/shell/analytics/InAppTrackingController.h"
#include "Classes/shell/settings/Settings.h"
#include "Classes/shell/styles/GlobalStyleSheet.h"
#include "Classes/shell/styles/HiResImage.h"
#include "Classes/shell/styles/Themer.h"
#include "HeaderCell.h"
#include "HeaderDataSource.h"

#include "platform/foundation/Localizer.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/navigation/NavigationBar.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/navigation/NavigationItem.h"
#include "platform/ui/navigation/Navigator.h"
#include "platform/ui/styles/StyleSheet.h"
#include "platform/ui/tables/TableStateView.h"
#include "platform/ui/tables/TableViewCell.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int kEdgeViewSide = 2;

// The shared model as a data source; the model lives for the whole process, so the screen
// holds it without owning it.
std::shared_ptr<TableDataSource> sharedInboxDataSource()
{
    // The aliasing constructor with an empty owner stores the pointer without a control block: the
    // use count stays 0 and no deleter ever runs on the singleton. A weak_ptr taken from it would
    // count as expired at once.
    return std::shared_ptr<TableDataSource>(std::shared_ptr<void>(),
                                            &HeaderDataSource::sharedInstance());
}

QWidget *emptyEdgeView()
{
    // A widget can sit in only one place, so the header and the footer each need a fresh one. It
    // has no parent here; the caller must hand it on.
    auto *edge = new QWidget;
    edge->resize(kEdgeViewSide, kEdgeViewSide);
    return edge;
}

} // namespace

HeaderController::HeaderController(QObject *parent)
    : AppTableViewController(TableView::Style::Plain, parent)
{
    setTitle(Localizer::localizedString(u"Inbox"_s));
    setVariableHeightRows(true);
    navigationItem()->setTitleView(
        makeTitleIconView(GlobalStyleSheet::current()->navigationBarIcon()));
    setDataSource(sharedInboxDataSource());
    const Settings &settings = Settings::sharedInstance();
    // The values in force now are the baseline viewWillAppear compares against, so a first
    // appearance with unchanged settings causes no extra refresh.
    m_prevShowPicturesInHeaderView = settings.showPicturesInHeaderView();
    m_prevShowEmoticons = settings.showEmoticons();
    NotificationCenter &center = NotificationCenter::defaultCenter();
    // The callbacks hold a bare this, and the calls inside are virtual, so a derived screen's
    // override runs too. The destructor has to unregister them.
    center.addObserver(this, Settings::kSkinChangedNotification,
                       [this](const Notification &) { skinDidChange(); });
    center.addObserver(this, Themer::kThemeChangedNotification,
                       [this](const Notification &) { themeDidChange(); });
}

HeaderController::~HeaderController()
{
    NotificationCenter::defaultCenter().removeObserver(this);
}

void HeaderController::loadView()
{
    AppTableViewController::loadView();
    TableView *table = tableView();
    table->setSeparatorsVisible(false);
    table->setBackgroundColor(Qt::transparent);
    navigationItem()->setTitle(title());
    // The observers report only later changes, so the current skin is applied by hand. This must
    // follow the base loadView, because skinDidChange does nothing until the view is loaded.
    skinDidChange();
    createLeftNavigationItem();
    createRightNavigationItem();
    // A derived screen may put its own header in place of this one afterwards, as
    // HeaderControllerExt does with its search bar.
    table->setTableHeaderView(emptyEdgeView());
    table->setTableFooterView(emptyEdgeView());
}

void HeaderController::viewWillAppear(bool animated)
{
    // Rows may have come or gone while another screen was on top, and the right side depends on
    // whether there are any.
    createLeftNavigationItem();
    createRightNavigationItem();
    const Settings &settings = Settings::sharedInstance();
    if (settings.showPicturesInHeaderView() != m_prevShowPicturesInHeaderView ||
        settings.showEmoticons() != m_prevShowEmoticons) {
        // Both values are stored before the refresh, so one change costs one refresh. With
        // emoticons switched off while the inbox was covered, false differs from the remembered
        // true, the list refreshes, and the next appearance finds them equal.
        m_prevShowPicturesInHeaderView = settings.showPicturesInHeaderView();
        m_prevShowEmoticons = settings.showEmoticons();
        refresh();
    }
    AppTableViewController::viewWillAppear(animated);
}

bool HeaderController::persistView(QVariantMap &state)
{
    // The restored inbox starts at the top.
    if (isViewLoaded())
        tableView()->setContentOffset(QPoint(0, 0));
    // The base call comes after the scroll reset, so a position it reads from the table is already
    // 0.
    return AppTableViewController::persistView(state);
}

void HeaderController::willAnimateRotationToInterfaceOrientation(Orientation orientation,
                                                                 double duration)
{
    // The containers are made for the bar height passed to them, so a bar whose height changes
    // with the orientation needs new ones.
    createLeftNavigationItem();
    createRightNavigationItem();
    if (TableStateView *empty = emptyView())
        empty->setGeometry(view()->rect());
    AppTableViewController::willAnimateRotationToInterfaceOrientation(orientation, duration);
}

QColor HeaderController::navigationBarTint() const
{
    // The bar's own tint wins while the screen is in a navigation stack; outside one, the theme's
    // tint lets the bar items be built all the same.
    if (NavigationController *navigation = navigationController())
        return navigation->navigationBar()->tintColor();
    return GlobalStyleSheet::current()->navigationBarTintColor();
}

int HeaderController::navigationBarHeight() const
{
    if (NavigationController *navigation = navigationController())
        return navigation->navigationBar()->height();
    return NavigationBar::barHeight;
}

void HeaderController::createLeftNavigationItem()
{
    // Remembered before the member is overwritten, and released only after the navigation item has
    // the new container, so the bar never points at a deleted item. deleteLater lets a signal
    // handler that led here finish first.
    BarButtonItem *previous = m_leftContainer;
    m_leftContainer = BarToolbar::barItem(
        kBarSideWidth, navigationBarHeight(), navigationBarTint(), this,
        [this](BarButtonItem *container) {
            // Both buttons are children of the container, so deleting the container deletes them
            // and clears any QPointer still aimed at them.
            m_featuresButton = new BarButtonItem(HiResImage::imageNamed(u"feature-button.png"_s),
                                                 BarButtonItem::Style::Bordered, container);
            connect(m_featuresButton, &BarButtonItem::triggered, this, &HeaderController::features);
            m_onlineBuddiesButton =
                new BarButtonItem(HiResImage::imageNamed(u"online-buddies-button.png"_s),
                                  BarButtonItem::Style::Bordered, container);
            connect(m_onlineBuddiesButton, &BarButtonItem::triggered, this,
                    &HeaderController::onlineBuddies);
            // No flexible space around the buttons: each costs the toolbar a margin, and a bar
            // side gets at most a third of the bar.
            return QList<BarButtonItem *>{m_featuresButton, m_onlineBuddiesButton};
        });
    // In edit mode the container is still built and kept in m_leftContainer, though not shown;
    // onDoneButton puts it back from there.
    navigationItem()->setLeftBarButtonItem(isEditing() ? nullptr : m_leftContainer.data());
    if (previous)
        previous->deleteLater();
}

void HeaderController::createRightNavigationItem()
{
    // Both old items are read first, because the code below overwrites the members and the cleanup
    // at the end needs to know which of the two layouts was in place.
    BarButtonItem *previousContainer = m_editAndComposeContainer;
    BarButtonItem *previousCompose = m_composeButton;
    // Null here also carries meaning: HeaderControllerExt::followRowsWithEditButton takes a null
    // container to mean that the bar has no Edit button.
    m_editAndComposeContainer = nullptr;
    if (!HeaderDataSource::sharedInstance().allItems().isEmpty()) {
        m_editAndComposeContainer =
            BarToolbar::barItem(kBarSideWidth, navigationBarHeight(), navigationBarTint(), this,
                                [this](BarButtonItem *container) {
                                    // Compose belongs to the container in this layout, unlike the
                                    // Edit button, which comes from the base class.
                                    m_composeButton = BarButtonItem::systemItem(
                                        BarButtonItem::SystemItem::Compose, container);
                                    connect(m_composeButton, &BarButtonItem::triggered, this,
                                            &HeaderController::onComposeButton);
                                    return QList<BarButtonItem *>{editBarButton(), m_composeButton};
                                });
        navigationItem()->setRightBarButtonItem(isEditing() ? doneBarButton()
                                                            : m_editAndComposeContainer.data());
    } else {
        // Without rows, Compose stands alone and its parent is the screen itself. The cleanup
        // below tells the two layouts apart by that parent.
        m_composeButton = BarButtonItem::systemItem(BarButtonItem::SystemItem::Compose, this);
        connect(m_composeButton, &BarButtonItem::triggered, this,
                &HeaderController::onComposeButton);
        navigationItem()->setRightBarButtonItem(m_composeButton);
    }
    // An old container takes its Compose button with it, so only one branch may run. When the
    // first thread arrives, there is no old container and the old Compose has this as parent, so
    // it is deleted on its own. On the very first call both are null and nothing happens.
    if (previousContainer)
        previousContainer->deleteLater();
    else if (previousCompose && previousCompose->parent() == this)
        previousCompose->deleteLater();
}

void HeaderController::trackUsage(const QString &value)
{
    // Every tap is logged under the same event and attribute; only the value tells the buttons
    // apart.
    InAppTrackingController::sharedInstance().trackInAppStatsWithAttribute(kUsageEvent,
                                                                           u"Clicked"_s, value);
}

void HeaderController::openUrl(const QString &URL)
{
    Navigator::sharedInstance().openURL(URL);
}

void HeaderController::features()
{
    trackUsage(u"Zarnik Feature"_s);
    openUrl(kFeaturesURL);
}

void HeaderController::onlineBuddies()
{
    trackUsage(u"Online Buddies"_s);
    OnlineBuddies::open();
}

void HeaderController::onComposeButton()
{
    trackUsage(u"Compose"_s);
    openUrl(kComposeURL);
}

void HeaderController::onEditButton()
{
    trackUsage(u"Edit"_s);
    // Editing is first switched off without animation, so the animated switch to on starts from
    // the same state whatever the table was doing before.
    setEditing(false, false);
    setEditing(true, true);
    navigationItem()->setRightBarButtonItem(doneBarButton());
    navigationItem()->setLeftBarButtonItem(nullptr);
}

void HeaderController::onDoneButton()
{
    // Editing must end before the right side is built, because createRightNavigationItem shows
    // Done for as long as isEditing() is true.
    setEditing(false, true);
    createRightNavigationItem();
    navigationItem()->setLeftBarButtonItem(m_leftContainer);
}

bool HeaderController::isShowingRows() const
{
    // tableView() is not const, hence the cast; nothing is changed through it here.
    auto *self = const_cast<HeaderController *>(this);
    // The second test matters during a search: HeaderControllerExt hides the inbox table while
    // results show, so changes then lead to a refresh instead of row animations on a hidden table.
    return isViewVisible() && self->tableView()->isVisible();
}

void HeaderController::refreshCellBackgrounds()
{
    if (!isViewLoaded())
        return;
    TableView *table = tableView();
    // A table without sections must not be asked for the rows of section 0, so the count falls to
    // 0.
    const int rows = table->numberOfSections() > 0 ? table->numberOfRowsInSection(0) : 0;
    for (TableViewCell *cell : table->visibleCells()) {
        if (auto *row = qobject_cast<HeaderCell *>(cell))
            row->setBackgroundWithRow(table->indexPathForCell(cell).row, rows);
    }
}

IndexPath HeaderController::rowShowingThread(const TableItemPtr &object,
                                             const IndexPath &path) const
{
    // An object that is not a HeaderItem has no thread to look for, and the answer is an invalid
    // path.
    const auto item = std::dynamic_pointer_cast<HeaderItem>(object);
    if (!item)
        return {};
    // Rows are matched by thread id rather than by pointer, so a different item object for the
    // same thread still counts as a match.
    const auto showsThread = [&](const TableViewCell *cell) {
        const auto shown = cell ? std::dynamic_pointer_cast<HeaderItem>(cell->object()) : nullptr;
        return shown && shown->threadId() == item->threadId();
    };
    TableView *table = const_cast<HeaderController *>(this)->tableView();
    // The path is checked for validity before its cell is fetched. If the given row 3 now shows
    // another thread while the wanted one is visible at row 4, this test fails and the loop below
    // returns row 4.
    if (table->isValidIndexPath(path) && showsThread(table->cellForRowAtIndexPath(path)))
        return path;
    for (TableViewCell *cell : table->visibleCells())
        if (showsThread(cell))
            return table->indexPathForCell(cell);
    return {};
}

std::optional<IndexPath> HeaderController::changedRow(Model *model, RowHook hook,
                                                      const TableItemPtr &object,
                                                      const IndexPath &atIndexPath)
{
    // Changes from a model other than this screen's, or arriving with no data source set, are
    // dropped without a refresh.
    if (model != this->model() || !dataSource())
        return std::nullopt;
    if (!isShowingRows()) {
        refresh();
        return std::nullopt;
    }
    // The hook is a pointer to member, which lets updates and removals share the checks above and
    // differ only in the data source method asked.
    return (dataSource().get()->*hook)(tableView(), object, atIndexPath);
}

void HeaderController::modelDidUpdateObject(Model *model, const TableItemPtr &object,
                                            const IndexPath &atIndexPath)
{
    const std::optional<IndexPath> changed =
        changedRow(model, &TableDataSource::tableViewWillUpdateObject, object, atIndexPath);
    if (!changed)
        return;
    const IndexPath path = *changed;
    TableView *table = tableView();
    // A valid section with a negative row stands for the whole section: section 0, row -1 reloads
    // section 0.
    if (path.section >= 0 && path.row < 0) {
        table->reloadSections({path.section}, TableView::RowAnimation::Top);
    } else if (table->isValidIndexPath(path)) {
        // The offset is saved and put back around the reload, so a changed row does not move the
        // list under the user.
        const QPoint offset = table->contentOffset();
        table->reloadRowsAtIndexPaths({path}, TableView::RowAnimation::Fade);
        table->setContentOffset(offset);
    } else {
        // The data source named no row that exists in the table, so everything is drawn again.
        table->reloadData();
    }
    invalidateView();
}

void HeaderController::modelDidDeleteObject(Model *model, const TableItemPtr &object,
                                            const IndexPath &atIndexPath)
{
    const std::optional<IndexPath> changed =
        changedRow(model, &TableDataSource::tableViewWillRemoveObject, object, atIndexPath);
    if (!changed)
        return;
    const IndexPath given = *changed;
    TableView *table = tableView();
    if (given.section >= 0 && given.row < 0) {
        table->deleteSections({given.section}, TableView::RowAnimation::Left);
    } else if (const IndexPath path = rowShowingThread(object, given); path.isValid()) {
        // rowShowingThread has confirmed that this row shows the deleted thread, so it can be
        // animated away; the offset is kept as for an update.
        const QPoint offset = table->contentOffset();
        table->deleteRowsAtIndexPaths({path}, TableView::RowAnimation::Top);
        table->setContentOffset(offset);
    } else {
        // The path no longer shows the thread: draw the rows again rather than take away
        // another thread's row.
        table->reloadData();
    }
    // Rows below the removed one move up and the section is one shorter, so backgrounds chosen by
    // place and row count are out of date.
    refreshCellBackgrounds();
    invalidateView();

    // No empty space below the last row, but the search bar stays hidden.
    const QPoint offset = table->contentOffset();
    // The height of the gap under the last row: at offset 300 with a table 400 high and content of
    // 650, it is 50.
    const int excess = offset.y() + table->height() - table->contentSize().height();
    if (excess > 0) {
        const int headerHeight = table->tableHeaderView() ? table->tableHeaderView()->height() : 0;
        // Scrolls back by the gap, but not into the header if it was out of sight. With a 44 high
        // header, offset 300 and gap 50 give max(250, 44) = 250. A short list at offset 44 with
        // gap 244 gives max(-200, 44) = 44. An offset already inside the header, say 10, stays at
        // 10 or less than the header height and is not pushed down.
        const int top = std::max(offset.y() - excess, std::min(offset.y(), headerHeight));
        table->setContentOffset(QPoint(offset.x(), top));
    }

    updateUI();
    // With the last conversation gone, the bar changes to Compose alone.
    if (HeaderDataSource::sharedInstance().allItems().isEmpty())
        createRightNavigationItem();
}

void HeaderController::modelDidEndUpdates(Model *model)
{
    // Without a loaded view there is no scroll position to keep, so the base call is enough.
    if (!isViewLoaded()) {
        AppTableViewController::modelDidEndUpdates(model);
        return;
    }
    // Read before and restored after the base call, so closing a batch of updates leaves the list
    // where the user had it.
    const QPoint offset = tableView()->contentOffset();
    AppTableViewController::modelDidEndUpdates(model);
    tableView()->setContentOffset(offset);
}

void HeaderController::themeDidChange()
{
    const auto sheet = GlobalStyleSheet::current();
    // The bar gets its new tint first, because the bar sides built below take their tint from the
    // bar through navigationBarTint.
    if (NavigationController *navigation = navigationController())
        navigation->navigationBar()->setTintColor(sheet->navigationBarTintColor());
    refreshButtons();
    navigationItem()->setTitleView(makeTitleIconView(sheet->navigationBarIcon()));
    // The reset has to come before the visible cells are restyled at the end, or they would be
    // drawn with the old theme's emoticons.
    Emotifier::sharedInstance().resetEmoticons();
    // Everything above applies without a view; the rest needs the table, and loadView does its own
    // setup from the current theme.
    if (!isViewLoaded())
        return;
    setBackgroundImage(sheet->headerControllerBackgroundImage());
    // The bar sides hold the Edit and Done buttons just made anew.
    createLeftNavigationItem();
    createRightNavigationItem();
    refreshCellBackgrounds();
    for (TableViewCell *cell : tableView()->visibleCells())
        if (auto *row = qobject_cast<HeaderCell *>(cell))
            row->refreshCellStyleWithEmotify(true);
}

void HeaderController::skinDidChange()
{
    // A change that arrives before the view exists is not lost, because loadView calls this method
    // itself.
    if (!isViewLoaded())
        return;
    setBackgroundImage(GlobalStyleSheet::current()->headerControllerBackgroundImage());
    refreshCellBackgrounds();
}
