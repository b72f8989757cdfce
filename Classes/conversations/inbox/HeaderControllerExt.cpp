/*
 * Extends the conversation list into the root inbox, adding search, a banner slot, interstitials
 * and the away reminder. loadView creates the results list, the search bar and the slot; the
 * appearance and rotation callbacks then drive the slot and the interstitial, and layoutTable fits
 * the table around the banner. The search bar is one widget that moves between this table's header
 * and the results' host, so showing and hiding results must stay paired with
 * restoreSearchBarAsHeader. Model changes also refresh the results table and the Edit button.
 * Delayed work and callbacks refer back to the screen, so the destructor undoes them first.
 */
#include "HeaderControllerExt.h"

#include "AppSearchDisplayController.h"

#include "Classes/conversations/thread/BubbleMarkup.h"
#include "Classes/engine/Retriever.h"
#include "Classes/shell/ads/QzAdManager.h"
#include "Classes/shell/settings/Settings.h"
#include "Classes/shell/styles/GlobalStyleSheet.h"
#include "Classes/shell/styles/Themer.h"
#include "Classes/shell/sync/SettingsUpdater.h"
#include "HeaderDataSource.h"

#include "platform/foundation/Localizer.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Scheduler.h"
#include "platform/ui/app/Application.h"
#include "platform/ui/navigation/NavigationItem.h"
#include "platform/ui/styles/StyleSheet.h"
#include "platform/ui/tables/SearchBar.h"
#include "platform/ui/tables/TableStateView.h"

using namespace Qt::StringLiterals;

HeaderControllerExt::HeaderControllerExt(QObject *parent) : HeaderController(parent)
{
    // Replaces the title set by the base constructor; the base loadView later copies it to the
    // navigation item.
    setTitle(Settings::sharedInstance().clientName());
    navigationItem()->setBackBarButtonItem(new BarButtonItem(Localizer::localizedString(u"Msgs"_s),
                                                             BarButtonItem::Style::Plain, this));
    NotificationCenter &center = NotificationCenter::defaultCenter();
    center.addObserver(this, QzAdManager::kStartNotification, [this](const Notification &) {
        // startAds: the slot of an inbox made before the manager.
        if (m_adSlot && !m_adSlot->isBuilt()) {
            // The isBuilt() test keeps a repeated start notification from building the slot twice.
            // Before loadView there is no slot, and loadView itself checks whether the manager
            // exists.
            m_adSlot->create();
            layoutAdForCurrentOrientation(false);
        }
    });
    center.addObserver(this, QzAdManager::kRenewNotification, [this](const Notification &) {
        if (m_adSlot)
            m_adSlot->renew();
    });
}

void HeaderControllerExt::layoutAdForCurrentOrientation(bool animated)
{
    (void)animated;
    // Goes through the full table layout, because a banner that comes or goes changes the height
    // left for the rows.
    if (isViewLoaded())
        layoutTable();
}

void HeaderControllerExt::layoutTable()
{
    HeaderController::layoutTable();
    if (!m_adSlot || !isViewLoaded())
        return;
    const QRect bounds = view()->rect();
    // Read after the base layout, so the reduction is taken from the frame the base class leaves.
    const int reduction = m_adSlot->contentReduction();
    if (reduction > 0) {
        TableView *table = tableView();
        QRect frame = table->geometry();
        // The table gives up only what the banner needs. In a view 480 high with a reduction of
        // 50, a table of 480 shrinks to 430, while one of 400 keeps its height. The outer qMax
        // stops a view lower than the banner from giving a negative height.
        frame.setHeight(qMax(0, qMin(frame.height(), bounds.height() - reduction)));
        table->setGeometry(frame);
        // The empty-list view follows the table, leaving its header (the search bar) usable.
        if (TableStateView *empty = emptyView()) {
            const QWidget *header = table->tableHeaderView();
            empty->setGeometry(frame.adjusted(0, header ? header->height() : 0, 0, 0));
        }
    }
    // The slot gets the whole bounds rather than the shortened table frame, and is laid out even
    // when the reduction is 0.
    m_adSlot->layout(bounds, false);
    if (m_interstitial)
        m_interstitial->setGeometry(bounds);
}

void HeaderControllerExt::viewWillDisappear(bool animated)
{
    HeaderController::viewWillDisappear(animated);
    if (m_adSlot)
        m_adSlot->hostWillDisappear();
    // The interstitial does not outlive the visit; viewDidAppear asks for one again next time.
    interstitialDismiss();
}

void HeaderControllerExt::willRotateToInterfaceOrientation(Orientation orientation, double duration)
{
    HeaderController::willRotateToInterfaceOrientation(orientation, duration);
    if (m_adSlot)
        m_adSlot->hostWillRotate(orientation);
}

void HeaderControllerExt::willAnimateRotationToInterfaceOrientation(Orientation orientation,
                                                                    double duration)
{
    HeaderController::willAnimateRotationToInterfaceOrientation(orientation, duration);
    // Must follow the base call, which stretches the empty-list view over the whole screen; this
    // layout pulls it back below the search bar and above a loaded banner.
    layoutAdForCurrentOrientation(false);
    // The interstitial is chosen for an orientation, so a rotation replaces it.
    showInterstitial(orientation);
}

void HeaderControllerExt::showInterstitial(Orientation orientation)
{
    // A shown one is replaced; its name stays first in the list.
    delete m_interstitial.data();
    if (!isViewLoaded())
        return;
    // The name list is read and written through callbacks, so the settings remain its only store
    // and changes made by the view are kept there.
    m_interstitial = InterstitialView::showInterstitial(
        view(), orientation, [] { return Settings::sharedInstance().headerInterstitials(); },
        [](const QVariantList &names) {
            Settings::sharedInstance().setHeaderInterstitials(names);
        });
    // No view may come back, so the pointer is tested before connecting.
    if (m_interstitial)
        connect(m_interstitial, &InterstitialView::dismissed, this,
                [this] { m_interstitial = nullptr; });
}

void HeaderControllerExt::interstitialDismiss()
{
    if (m_interstitial)
        m_interstitial->dismiss();
    // Cleared at once rather than when the dismissed signal comes, so layoutTable stops sizing a
    // view that is on its way out.
    m_interstitial = nullptr;
}

HeaderControllerExt::~HeaderControllerExt()
{
    // The base destructor unregisters too, but by then this class's members are gone, and the ad
    // callbacks read m_adSlot.
    NotificationCenter::defaultCenter().removeObserver(this);
    // Drops the delayed message fetch that alertViewClickedButtonAtIndex may have scheduled.
    Scheduler::shared().cancelPreviousPerformRequests(this);
    // The slot's callback captures this and lays out the table, so the slot goes while the screen
    // is still whole.
    delete m_adSlot.data();
}

SearchDisplayController *HeaderControllerExt::makeSearchDisplayController(SearchBar *searchBar)
{
    return new AppSearchDisplayController(searchBar, this, this);
}

void HeaderControllerExt::loadView()
{
    HeaderController::loadView();
    // A plain HeaderController, not this class, so the results list has no search bar, banner or
    // reminder of its own.
    m_searchResults = new HeaderController(this);
    setSearchViewController(m_searchResults);
    if (SearchDisplayController *search = searchDisplayController()) {
        SearchBar *bar = search->searchBar();
        // The bar moves between this table and the results; no table may destroy it.
        TableView::retainView(bar);
        // Takes the place of the small empty header that the base loadView installed.
        tableView()->setTableHeaderView(bar);
    }
    // A view loaded again starts with a new table, so the next appearance has to scroll the bar
    // out of sight once more.
    m_searchBarHiddenOnce = false;
    updateUI();

    BannerSlot::Style style;
    style.positionName = u"header"_s;
    style.interval = 30.0;
    style.gradientFiller = true;
    style.overlay = true;
    style.usageEvent = kUsageEvent;
    // loadView can run again after an unload; the old slot goes first so that only one exists. On
    // the first run the pointer is null and the delete does nothing.
    delete m_adSlot.data();
    m_adSlot = new BannerSlot(this, style, [this](bool animated) {
        // The network activity the banner's request showed is over.
        Application::sharedInstance().setNetworkActivityIndicatorVisible(false);
        layoutAdForCurrentOrientation(animated);
    });
    // If the manager is already there, its start notification may have passed, so the slot is
    // built now; otherwise the observer from the constructor builds it.
    if (QzAdManager::exists())
        m_adSlot->create();
}

void HeaderControllerExt::viewWillAppear(bool animated)
{
    HeaderController::viewWillAppear(animated);
    if (m_adSlot)
        m_adSlot->hostWillAppear();
    layoutAdForCurrentOrientation(false);
    // The list starts with the search bar scrolled out of sight.
    if (!m_searchBarHiddenOnce && searchDisplayController()) {
        // Done once per loaded view, so returning from a thread keeps the user's scroll position.
        // A bar 44 high gives an offset of 44, which puts the first row at the top.
        m_searchBarHiddenOnce = true;
        tableView()->setContentOffset(QPoint(0, searchDisplayController()->searchBar()->height()));
    }
}

void HeaderControllerExt::viewDidAppear(bool animated)
{
    HeaderController::viewDidAppear(animated);
    showInterstitial(Device::current().orientation());
    showAwayReminder();
}

void HeaderControllerExt::showAwayReminder()
{
    Settings &settings = Settings::sharedInstance();
    // The reminder needs both away mode and a stored phone number.
    if (!settings.away() || settings.teravoxPhoneNumber().isEmpty())
        return;
    if (settings.awayWarningIssued()) {
        // The screen that just turned away mode on has said so already.
        settings.setAwayWarningIssued(false);
        // The flag is used up by this one skip: if away mode is still on at the next appearance,
        // the alert does show.
        return;
    }
    // An alert still open from an earlier appearance is not doubled; the QPointer turns null when
    // it is destroyed.
    if (m_awayAlert)
        return;
    m_awayAlert =
        new AlertView(Localizer::localizedString(u"Notice: Tarnel is ON"_s),
                      Localizer::localizedString(u"Would you like to turn Tarnel off?"_s), this,
                      Localizer::localizedString(u"No"_s), {Localizer::localizedString(u"Yes"_s)});
    m_awayAlert->setTag(kAwayAlertTag);
    m_awayAlert->show();
}

void HeaderControllerExt::alertViewClickedButtonAtIndex(AlertView *alertView, int buttonIndex)
{
    // Only this screen's own alert counts. A button index of 0 or below leaves away mode on; Yes,
    // listed after the cancel title, comes in above 0.
    if (alertView != m_awayAlert || alertView->tag() != kAwayAlertTag || buttonIndex <= 0)
        return;
    // The order matters: the setting changes first, then the update is queued, and the fetch
    // follows after kGetMessagesDelay, 1.0 second later.
    Settings::sharedInstance().setAway(false);
    SettingsUpdater::settingsUpdaterWithDb(nullptr)->addToQueue();
    QPointer<HeaderControllerExt> self(this);
    Scheduler::shared().performAfterDelay(kGetMessagesDelay, this, [self] {
        if (self)
            self->getMessages();
    });
}

void HeaderControllerExt::getMessages()
{
    Retriever::retriever()->addToQueue();
}

void HeaderControllerExt::reloadSearchResults()
{
    // The bubbles of the thread opened from a result mark what was searched.
    BubbleMarkup::setSearchText(HeaderDataSource::sharedInstance().searchText());
    SearchDisplayController *search = searchDisplayController();
    // Tests that the results table is loaded before asking for it, as most model changes arrive
    // with no search open.
    if (search && search->isSearchResultsTableViewLoaded())
        search->searchResultsTableView()->reloadData();
}

void HeaderControllerExt::modelDidFinishLoad(Model *model)
{
    HeaderController::modelDidFinishLoad(model);
    reloadSearchResults();
    followRowsWithEditButton();
}

void HeaderControllerExt::modelDidChange(Model *model)
{
    HeaderController::modelDidChange(model);
    reloadSearchResults();
    followRowsWithEditButton();
}

void HeaderControllerExt::followRowsWithEditButton()
{
    // The first conversation that arrives while the inbox is on screen brings the Edit button at
    // once, not only at the next appearance; an emptied list takes it away.
    if (!isViewLoaded() || isEditing())
        return;
    const bool hasRows = !HeaderDataSource::sharedInstance().allItems().isEmpty();
    // Rebuilds only when the bar and the rows disagree. The first thread gives true against a null
    // container, so Edit appears; a second thread gives true against an existing one, and nothing
    // is rebuilt.
    if (hasRows != (editAndComposeContainer() != nullptr))
        createRightNavigationItem();
}

void HeaderControllerExt::searchDisplayControllerDidShowSearchResultsTableView(
    SearchDisplayController *controller, TableView *tableView)
{
    QWidget *host = tableView->parentWidget();
    if (!host)
        return;
    // Removes a background left from an earlier search, so they do not pile up in the host.
    delete m_spoofBackgroundImageView.data();
    m_spoofBackgroundImageView = new URLImageView(host);
    m_spoofBackgroundImageView->setGeometry(
        Themer::backgroundRectFromBounds(QRectF(host->rect())).toRect());
    m_spoofBackgroundImageView->setImage(
        GlobalStyleSheet::current()->headerControllerBackgroundImage());
    m_spoofBackgroundImageView->show();
    // Sent behind its siblings, so it shows through the results table, which is made transparent
    // next.
    m_spoofBackgroundImageView->lower();

    tableView->setBackgroundColor(Qt::transparent);
    tableView->setSeparatorsVisible(false);

    TableView *inbox = this->tableView();
    SearchBar *bar = controller->searchBar();
    // The frame is taken before the inbox is hidden, so the bar lands at the inbox's top edge with
    // the same width.
    const QRect inboxFrame = inbox->geometry();
    inbox->hide();
    // The bar is detached as header before it gets a new parent; the retainView call in loadView
    // keeps the table from destroying it here.
    inbox->setTableHeaderView(nullptr);
    if (bar) {
        bar->setParent(host);
        bar->setGeometry(inboxFrame.left(), inboxFrame.top(), inboxFrame.width(), bar->height());
        // Qt hides a widget when its parent changes, so it has to be shown again explicitly.
        bar->show();
        bar->raise();
        bar->becomeFirstResponder();
    }
}

void HeaderControllerExt::searchDisplayControllerWillHideSearchResultsTableView(
    SearchDisplayController *, TableView *)
{
    // The bar moves back before the background goes and the results are reloaded.
    restoreSearchBarAsHeader();
    delete m_spoofBackgroundImageView.data();
    reloadSearchResults();
}

void HeaderControllerExt::searchDisplayControllerWillUnloadSearchResultsTableView(
    SearchDisplayController *, TableView *)
{
    // During a search the bar is a child of the results' host and would be destroyed along with
    // it, so it is taken back before the unload.
    restoreSearchBarAsHeader();
}

void HeaderControllerExt::restoreSearchBarAsHeader()
{
    if (!isViewLoaded())
        return;
    TableView *inbox = tableView();
    // Shown again before the bar is looked up, so the list returns even when there is no search
    // bar.
    inbox->show();
    SearchDisplayController *search = searchDisplayController();
    SearchBar *bar = search ? search->searchBar() : nullptr;
    if (!bar)
        return;
    // Moving the bar back takes the focus from its field; a search emptied with Backspace goes
    // on with the field in sight and the focus in it, so the next keys start it again.
    const bool typing = bar->isFirstResponder();
    inbox->setTableHeaderView(bar);
    // typing can be true only if the bar exists, and the bar comes from search, so search is not
    // null here.
    if (typing && search->isActive()) {
        // Scrolls to the very top, where the bar is in view: with a top inset of 20 the offset
        // becomes -20.
        inbox->setContentOffset(QPoint(0, -inbox->contentInset().top()));
        bar->becomeFirstResponder();
    }
}
