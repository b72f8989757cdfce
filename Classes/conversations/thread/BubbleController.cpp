/*
 * Runs the screen of one message thread: its bubbles, the bar at the bottom, a header with contact
 * buttons, the edit toolbar and a banner. loadView builds the views and starts the load; when it
 * finishes, applyParties turns the thread's parties into the flags that choose the bottom bar and
 * the header. Changes of keyboard, banner, bar height or orientation lead to layoutViewsAnimated,
 * which shares out the height. A contact change starts another load, while a roster change only
 * recomputes availability from the parties already held.
 */
#include "BubbleController.h"

#include "Classes/shell/ads/QzAdManager.h"

#include "BubbleDataSource.h"
#include "Classes/conversations/inbox/HeaderDataSource.h"
#include "NotAvailableBars.h"
#include "ThreadMessageStore.h"

#include "Classes/engine/ChatService.h"
#include "Classes/engine/ChatServiceManager.h"
#include "Classes/engine/KolvoMessage.h"
#include "Classes/engine/Recipient.h"
#include "Classes/engine/Sender.h"
#include "Classes/shell/settings/Settings.h"
#include "Classes/shell/styles/GlobalStyleSheet.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Localizer.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Scheduler.h"
#include "platform/ui/app/Animation.h"
#include "platform/ui/navigation/NavigationItem.h"
#include "platform/ui/navigation/Toolbar.h"
#include "platform/ui/styles/StyledButton.h"
#include "platform/ui/tables/TableViewCell.h"
#include "platform/ui/text/TextEditor.h"

#include <QShortcut>

#include <algorithm>

using namespace Qt::StringLiterals;

const QString BubbleController::kSendBarTextKey = u"send_bar_text"_s;
const QString BubbleController::kKeyboardVisibleKey = u"keyboard_visible"_s;

namespace {

void placeView(QWidget *view, const QRect &frame, bool animated)
{
    // A null view is passed over, so the layout can name bars that are not built yet or are
    // already destroyed.
    if (!view)
        return;
    // A frame set at once also ends a move still heading for a frame of an older layout (the
    // screen's size before the navigation placed it, say), which would otherwise win.
    if (animated)
        Animation::moveFrame(view, frame, BubbleController::kLayoutDuration);
    else
        Animation::setFrame(view, frame);
}

void setShown(QWidget *view, bool shown)
{
    if (view)
        view->setVisible(shown);
}

} // namespace

BubbleController::BubbleController(int threadId, QObject *parent)
    : AppTableViewController(TableView::Style::Plain, parent), m_threadId(threadId)
{
    setAutoresizesForKeyboard(true);
    setVariableHeightRows(true);
    // Stands until updateTitle gets the thread's own name from the model.
    setTitle(Localizer::localizedString(u"Bubbles"_s));
}

BubbleController *BubbleController::initWithThreadIdString(const QString &threadId)
{
    // Text that is not a number gives 0, an id for which resetUnreadCount does nothing. The
    // controller is made without a parent, so its lifetime is the caller's to arrange.
    return new BubbleController(threadId.toInt());
}

BubbleController::~BubbleController()
{
    // The observers' lambdas capture this, so they must be gone before the object is.
    NotificationCenter::defaultCenter().removeObserver(this);
    Scheduler::shared().cancelPreviousPerformRequests(this);
}

// Set the id before the view loads: loadView makes the data source with it, and a later change
// here does not replace that source or read the rows again.
void BubbleController::setThreadId(int threadId)
{
    m_threadId = threadId;
}

QVariantMap BubbleController::snapshotFields() const
{
    return {{u"threadId"_s, m_threadId}};
}

// Answers null when the party names no service or the manager finds none for its id. Callers must
// check, and they count such a party as unavailable.
std::shared_ptr<ChatService> BubbleController::serviceOf(const ThreadParty &party)
{
    const std::optional<int> id = party.chatServiceId();
    return id ? ChatServiceManager::sharedInstance().chatServiceByServiceId(*id) : nullptr;
}

void BubbleController::applyParties()
{
    m_parties = m_model ? m_model->parties() : QList<ThreadParty>();
    // Each flag starts true and a failing party clears it, so a thread whose parties are not
    // known, or that has none, counts as available.
    bool kolvoSms = true;
    bool servicesAvailable = true;
    bool recipientsAvailable = true;
    for (const ThreadParty &party : std::as_const(m_parties)) {
        const std::shared_ptr<ChatService> service = serviceOf(party);
        // The header buttons need each party to be on service 0. In a thread with one party on
        // service 0 and another on service 3, the flag ends false and the header is removed.
        if (!service || service->serviceId() != 0)
            kolvoSms = false;
        // A party without a service cannot be ready.
        if (!service || !service->isReady())
            servicesAvailable = false;
        if (recipientsAvailable && servicesAvailable)
            recipientsAvailable = service && service->isAvailable(party.phoneNumber);
    }
    // Stored before buildHeaderButtonBar runs, because that method reads this flag and m_parties
    // to decide whether there is a header and which buttons it has.
    m_allRecipientsAreKolvoSms = kolvoSms;
    setAllChatServicesAreAvailable(servicesAvailable);
    setAllRecipientsAreAvailable(recipientsAvailable);
    buildHeaderButtonBar();
    updateTitle();
    // Send waits for the parties.
    if (m_sendBar)
        m_sendBar->updateSendButton();
}

void BubbleController::resetUnreadCount()
{
    // An id of 0 or below is skipped, so no background work is started for a controller without a
    // real thread.
    if (m_threadId > 0)
        HeaderDataSource::sharedInstance().resetUnreadMessageCountInBackground(m_threadId);
}

void BubbleController::loadView()
{
    AppTableViewController::loadView();
    // Until the load reports the parties, the thread is taken to be reachable, so the screen opens
    // with the send bar. Nothing can be sent yet, since m_parties is empty and sendBarSend returns
    // on that.
    m_allRecipientsAreKolvoSms = true;
    m_allRecipientsAreAvailable = true;
    m_allChatServicesAreAvailable = true;
    m_parties.clear();

    // The unread count is reset ahead of the load, on the same kind of worker: the inbox's row
    // shows 0 by the time the thread's rows arrive.
    resetUnreadCount();
    m_model = std::make_shared<BubbleDataSource>(m_threadId);
    // A thread opened from the inbox's search starts at the newest message that matches it.
    m_model->setSearchText(HeaderDataSource::sharedInstance().searchText());
    setDataSource(m_model);
    // m_model is already set, as modelDidFinishLoad compares against it. If the load ended before
    // this method does, the parties would be applied but the layout left to the code below,
    // because m_viewIsLoaded is still false.
    m_model->load(false);

    observe();

    TableView *table = tableView();
    table->setSeparatorsVisible(false);
    table->setBackgroundColor(Qt::transparent);
    // Bubbles are marked by tapping their rows in edit mode, so the table has to accept selection
    // there.
    table->setAllowsSelectionDuringEditing(true);
    skinDidChange();

    QWidget *container = view();
    const int width = container->width();
    const int height = container->height();
    m_sendBar = new SendBar(container);
    // The bars start just below the container's bottom edge. layoutViewsAnimated at the end of
    // this method brings them into place.
    m_sendBar->setGeometry(0, height, width, kBarHeight);
    m_sendBar->setAutoFillBackground(true);
    QPalette palette = m_sendBar->palette();
    palette.setColor(QPalette::Window, QColor::fromRgbF(1, 1, 1, 0.25));
    m_sendBar->setPalette(palette);
    m_sendBar->setDelegate(this);
    m_keyboardVisible = false;

    m_recipientsNotAvailableBar = new RecipientsNotAvailableBar(container);
    m_recipientsNotAvailableBar->setGeometry(0, height, width, kBarHeight);
    m_chatServicesNotAvailableBar = new ChatServicesNotAvailableBar(container);
    m_chatServicesNotAvailableBar->setGeometry(0, height, width, kBarHeight);
    showBottomBar();

    buildActionToolbar();
    buildHeaderButtonBar();
    navigationItem()->setRightBarButtonItem(editBarButton());
    createAdSlot();
    layoutViewsAnimated(false, true);

    // The desktop has no shake: this shortcut zooms every bubble instead.
    auto *shake = new QShortcut(QKeySequence(u"Ctrl+Shift+Z"_s), container);
    connect(shake, &QShortcut::activated, this, [this] { motionEnded(Motion::Shake); });

    // observe() has already removed an earlier skin observer, so running loadView again does not
    // register a second one.
    NotificationCenter::defaultCenter().addObserver(
        this, Settings::kSkinChangedNotification,
        [this](const Notification &) { skinDidChange(); });
    // Set last on purpose: the availability setters, layoutTable and the model callbacks hold back
    // their layout until this is true, so they do not work on half-built views.
    m_viewIsLoaded = true;
}

void BubbleController::observe()
{
    NotificationCenter &center = NotificationCenter::defaultCenter();
    // Only these names: the base observes the keyboard under the same owner.
    for (const QString &name :
         {Recipient::kInfoChangedNotification, Sender::kMessageAddedNotification,
          ChatService::kRosterChangedNotification, Settings::kSkinChangedNotification})
        center.removeObserver(this, name);
    center.addObserver(this, Recipient::kInfoChangedNotification,
                       [this](const Notification &) { reverseLookupDictionaryInfoChanged(); });
    center.addObserver(this, Sender::kMessageAddedNotification, [this](const Notification &note) {
        const auto message =
            note.userInfo.value(u"message"_s).value<std::shared_ptr<KolvoMessage>>();
        // Messages for other threads arrive here as well and are passed over, as is a notification
        // that carries no message.
        if (!message || message->threadId() != m_threadId)
            return;
        // After the thread model has taken the new bubble.
        QMetaObject::invokeMethod(
            this, [this] { scrollToLastRow(true); }, Qt::QueuedConnection);
    });
    center.addObserver(this, ChatService::kRosterChangedNotification,
                       [this](const Notification &) { chatServiceRosterChanged(); });
}

void BubbleController::updateTitle()
{
    // A store that cannot be read (or a load still running) leaves the title as it was.
    const QString name = m_model ? m_model->title() : QString();
    // Tests for null, not for empty: a null name means it is not known, while an empty one would
    // still be set as the title.
    if (!name.isNull())
        setTitle(name);
}

void BubbleController::reverseLookupDictionaryInfoChanged()
{
    // Names and links are read again with the thread; the title and header follow the load.
    if (m_model)
        m_model->load(false);
}

void BubbleController::chatServiceRosterChanged()
{
    // Goes through the parties of the last load without reading the store. One party with no
    // service, or one its service reports as unavailable, makes the result false; an empty list
    // gives true.
    bool available = true;
    for (const ThreadParty &party : std::as_const(m_parties)) {
        const std::shared_ptr<ChatService> service = serviceOf(party);
        available = available && service && service->isAvailable(party.phoneNumber);
    }
    setAllRecipientsAreAvailable(available);
}

void BubbleController::skinDidChange()
{
    setBackgroundImage(GlobalStyleSheet().headerControllerBackgroundImage());
}

QWidget *BubbleController::bottomBar() const
{
    if (m_allRecipientsAreAvailable)
        return m_sendBar;
    if (m_allChatServicesAreAvailable)
        return m_recipientsNotAvailableBar;
    return m_chatServicesNotAvailableBar;
}

void BubbleController::showBottomBar()
{
    // In edit mode all three bars are hidden, because the action toolbar takes their strip.
    QWidget *shown = isEditing() ? nullptr : bottomBar();
    for (QWidget *bar : std::initializer_list<QWidget *>{m_sendBar, m_recipientsNotAvailableBar,
                                                         m_chatServicesNotAvailableBar}) {
        setShown(bar, bar == shown);
        if (bar == shown && bar)
            bar->raise();
    }
}

void BubbleController::setAllRecipientsAreAvailable(bool available)
{
    // Roster notifications can repeat the same answer. Returning here spares the screen a needless
    // animated layout.
    if (available == m_allRecipientsAreAvailable)
        return;
    m_allRecipientsAreAvailable = available;
    // Before the view is loaded only the flag is kept; loadView chooses the bar and lays it out
    // itself.
    if (!m_viewIsLoaded)
        return;
    showBottomBar();
    layoutViewsAnimated(true, false);
}

void BubbleController::setAllChatServicesAreAvailable(bool available)
{
    if (available == m_allChatServicesAreAvailable)
        return;
    m_allChatServicesAreAvailable = available;
    if (!m_viewIsLoaded)
        return;
    showBottomBar();
    layoutViewsAnimated(true, false);
}

void BubbleController::buildHeaderButtonBar()
{
    if (!isViewLoaded())
        return;
    TableView *table = tableView();
    if (!m_allRecipientsAreKolvoSms) {
        table->setTableHeaderView(nullptr);
        return;
    }
    // The header is made anew on each call, so its buttons and their titles match the parties as
    // they are now.
    auto *header = new QWidget;
    header->resize(view()->width(), kHeaderHeight);
    header->setAutoFillBackground(true);
    QPalette palette = header->palette();
    palette.setColor(QPalette::Window, QColor::fromRgbF(1, 1, 1, 0.25));
    header->setPalette(palette);

    const bool single = m_parties.size() == 1;
    // Cleared first because the new header may have no Call button, and layoutHeaderButtons would
    // otherwise place one left from an earlier header.
    m_callHeaderButton = nullptr;
    // The single-party test must come before first(), which may not be called on an empty list.
    if (Device::current().model() == u"iPhone"_s && single && !m_parties.first().cannotCall()) {
        auto *callButton = new StyledButton(header);
        callButton->setStylesWithSelector(u"embossedButton:"_s);
        callButton->setTitleForState(Localizer::localizedString(u"Call"_s), ControlState::Normal);
        callButton->setEnabled(single);
        connect(callButton, &QAbstractButton::clicked, this, &BubbleController::call);
        m_callHeaderButton = callButton;
    }
    auto *contactButton = new StyledButton(header);
    contactButton->setStylesWithSelector(u"embossedButton:"_s);
    // Record id 0 is taken as no linked contact, and the button then offers to add one. A thread
    // with several parties, or none, gets Contact Info.
    const bool unlinked = single && m_parties.first().abRecordId() == 0;
    contactButton->setTitleForState(unlinked ? Localizer::localizedString(u"Add to Contacts"_s)
                                             : Localizer::localizedString(u"Contact Info"_s),
                                    ControlState::Normal);
    connect(contactButton, &QAbstractButton::clicked, this,
            &BubbleController::contactInfoOrAddToContacts);
    m_contactInfoHeaderButton = contactButton;

    // Attached before the layout, since layoutHeaderButtons fetches the header from the table.
    table->setTableHeaderView(header);
    layoutHeaderButtons();
}

void BubbleController::layoutHeaderButtons()
{
    QWidget *header = isViewLoaded() ? tableView()->tableHeaderView() : nullptr;
    // The parent check rejects a button that belongs to another header than the one now in the
    // table.
    if (!header || !m_contactInfoHeaderButton || m_contactInfoHeaderButton->parent() != header)
        return;
    header->resize(view()->width(), header->height());
    QList<QWidget *> buttons;
    if (m_callHeaderButton)
        buttons << m_callHeaderButton;
    buttons << m_contactInfoHeaderButton;
    const int n = int(buttons.size());
    // Leaves 5 pixels before, between and after the buttons. With a 320 pixel header and two
    // buttons each is (320 - 15) / 2 = 152 wide, at x 5 and 162; a single button is 310 wide.
    const int width = (header->width() - (5 * n + 5)) / n;
    int x = 5;
    for (QWidget *button : buttons) {
        button->setGeometry(x, 5, width, header->height() - 10);
        x += width + 5;
    }
}

void BubbleController::layoutTable()
{
    // The base places the table first, then this screen's own division of the height replaces that
    // frame. It does so without animation, as the call may come from a resize.
    AppTableViewController::layoutTable();
    if (m_viewIsLoaded)
        layoutViewsAnimated(false, false);
}

void BubbleController::createAdSlot()
{
    BannerSlot::Style style;
    style.positionName = u"footer"_s;
    style.interval = 60.0;
    style.gradientFiller = false;
    style.usageEvent = u"Bubble Mobile Ad"_s;
    style.actionFinished = [this] {
        resetUnreadCount();
    };
    // A repeated call replaces the old slot; deleting through the QPointer also works when there
    // is none.
    delete m_adSlot.data();
    m_adSlot = new BannerSlot(this, style, [this](bool animated) {
        // Banner events wait while the keyboard shows; its hiding lays everything out.
        if (m_keyboardVisible)
            return;
        // The list is scrolled to the end only the first time a banner takes up room. Later banner
        // changes leave the reader's place in the thread alone.
        const bool first = !m_adWasDisplayed && m_adSlot && m_adSlot->contentReduction() > 0;
        if (first)
            m_adWasDisplayed = true;
        layoutViewsAnimated(animated, first);
    });
    // Called after m_adSlot is assigned, because the layout callback above reads the slot through
    // that member.
    m_adSlot->create();
    // Removing the name first leaves one renewal observer however often the slot is created.
    NotificationCenter::defaultCenter().removeObserver(this, QzAdManager::kRenewNotification);
    NotificationCenter::defaultCenter().addObserver(this, QzAdManager::kRenewNotification,
                                                    [this](const Notification &) {
                                                        if (m_adSlot)
                                                            m_adSlot->renew();
                                                    });
}

void BubbleController::viewWillDisappear(bool animated)
{
    AppTableViewController::viewWillDisappear(animated);
    if (m_adSlot)
        m_adSlot->hostWillDisappear();
}

void BubbleController::layoutViewsAnimated(bool animated, bool scrollToBottom)
{
    // The send bar stands for the other views here: without it loadView has not got far enough for
    // a layout.
    if (!m_sendBar)
        return;
    QWidget *container = view();
    const int width = container->width();
    // The keyboard covers the bottom of the screen while it shows; otherwise a loaded banner
    // takes the bottom strip, below the send bar.
    const int keyboard = keyboardOverlap();
    const int banner = keyboard == 0 && m_adSlot ? m_adSlot->contentReduction() : 0;
    // In a container 460 high with a 50 pixel banner and no keyboard, free is 410, so a 40 pixel
    // bar sits at y 370 and the table takes the 370 above. With a keyboard covering 216 the banner
    // counts as 0, free is 244 and the bar moves to y 204.
    const int free = std::max(0, container->height() - keyboard - banner);
    // Read from the send bar because it grows with the text being written. The two notice bars
    // take the same height.
    const int barHeight = m_sendBar->height();
    TableView *table = tableView();
    if (isEditing()) {
        placeView(m_actionToolbar, QRect(0, free - kToolbarHeight, width, kToolbarHeight),
                  animated);
        placeView(table, QRect(0, 0, width, std::max(0, free - kToolbarHeight)), animated);
        setShown(m_actionToolbar, true);
        if (m_actionToolbar)
            m_actionToolbar->raise();
    } else {
        const QRect barFrame(0, free - barHeight, width, barHeight);
        // All three bars get the same frame although at most one is shown, so switching between
        // them needs no further move.
        for (QWidget *bar : std::initializer_list<QWidget *>{m_sendBar, m_recipientsNotAvailableBar,
                                                             m_chatServicesNotAvailableBar})
            placeView(bar, barFrame, animated);
        // Parked directly below the free area, so that entering edit mode moves the toolbar up
        // from there.
        placeView(m_actionToolbar, QRect(0, free, width, kToolbarHeight), animated);
        placeView(table, QRect(0, 0, width, std::max(0, free - barHeight)), animated);
        setShown(m_actionToolbar, false);
    }
    // Chosen again on each layout, because a change of edit mode also changes which bar may be
    // seen.
    showBottomBar();
    layoutHeaderButtons();
    if (m_adSlot)
        m_adSlot->layout(container->rect(), animated);
    // A list that fits in the table needs no scrolling, and a thread opened at a search match must
    // stay at that match. m_model is read here, so a caller asking to scroll needs one.
    if (scrollToBottom && table->contentSize().height() > table->height() &&
        !m_model->initialItem())
        scrollToLastRow(animated);
}

void BubbleController::scrollToLastRow(bool animated)
{
    if (!isViewLoaded())
        return;
    TableView *table = tableView();
    const int rows = table->numberOfRowsInSection(0);
    // An empty thread has no last row, and the index below would be -1.
    if (rows > 0)
        table->scrollToRowAtIndexPath({0, rows - 1}, TableView::ScrollPosition::Bottom, animated);
}

void BubbleController::keepOffsetWithinContent()
{
    TableView *table = tableView();
    const QWidget *header = table->tableHeaderView();
    const QWidget *footer = table->tableFooterView();
    const int visible =
        table->height() - (header ? header->height() : 0) - (footer ? footer->height() : 0);
    // The largest offset that still fills the visible part. With content 500, table 300 and a 40
    // pixel header, 260 is visible and the limit is 240, so an offset of 280 is brought back to
    // 240. Content shorter than the visible part gives 0.
    const int most = std::max(0, table->contentSize().height() - visible);
    const QPoint offset = table->contentOffset();
    const int y = std::clamp(offset.y(), 0, most);
    // The offset is set only when it was out of range, so an ordinary update does not disturb the
    // scroll position.
    if (y != offset.y())
        table->setContentOffset(QPoint(offset.x(), y));
}

void BubbleController::hideKeyboard()
{
    if (m_sendBar)
        m_sendBar->textEditor()->resignFirstResponder();
}

bool BubbleController::sendBarRecipientsAreValid(SendBar *)
{
    // The list is empty until the first load has finished, and there is no one to send to before
    // that.
    return !m_parties.isEmpty();
}

void BubbleController::sendBarSend(SendBar *sendBar)
{
    TextEditor *editor = sendBar->textEditor();
    const QString text = editor->text().trimmed();
    // A message needs a party to go to and something to say; the text stays for another try.
    if (m_parties.isEmpty() || text.isEmpty())
        return;
    // The text was copied above, so the editor can be emptied before the message is handed over.
    editor->setText(QString());
    // After the editor's text is set from code, the counter and the Send button are refreshed
    // explicitly; restoreView does the same.
    sendBar->updateCharsRemaining();
    sendBar->updateSendButton();
    hideKeyboard();

    // The recipients are made from the rows the load read: sending reads no party again.
    QList<std::shared_ptr<Recipient>> recipients;
    for (const ThreadParty &party : std::as_const(m_parties)) {
        // When the loaded row yields no recipient, the party's id is used instead, so the message
        // gets one entry for each party.
        if (auto recipient = party.makeRecipient())
            recipients.append(recipient);
        else
            recipients.append(Recipient::recipientWithId(party.recipientId()));
    }
    Sender::sendNewMessage(text, recipients);
}

bool BubbleController::sendBarShouldResizeBy(SendBar *sendBar, int height)
{
    // The argument is a difference, not a new height: a 40 pixel bar asked for 18 becomes 58, and
    // a negative value shrinks it. The layout that follows reads the new height and moves the
    // table to suit.
    const int wanted = sendBar->height() + height;
    if (wanted != sendBar->height()) {
        sendBar->resize(sendBar->width(), wanted);
        layoutViewsAnimated(true, true);
    }
    return true;
}

TableViewDataSource::EditingStyle BubbleController::editingStyleForRowAtIndexPath(TableView *,
                                                                                  const IndexPath &)
{
    // Keeps the table's own delete control away, since bubbles show their selection mark in edit
    // mode instead.
    return TableViewDataSource::EditingStyle::None;
}

void BubbleController::modelDidFinishLoad(Model *model)
{
    // A load makes new rows: while every bubble is zoomed they come zoomed too, and the marks
    // the load dropped no longer count. It also brings the parties as they are now.
    if (model == m_model.get()) {
        // These three steps come before the base class is told, so whatever it rebuilds finds the
        // zoomed items and the current parties.
        keepAllZoomed();
        setSelectedCount(m_model->markedCount());
        applyParties();
    }
    AppTableViewController::modelDidFinishLoad(model);
    if (!m_viewIsLoaded || model != m_model.get())
        return;
    // With the keyboard hidden the whole screen is laid out and scrolled. While it shows, this
    // part only scrolls, under the same two conditions as layoutViewsAnimated.
    if (!m_keyboardVisible) {
        layoutViewsAnimated(true, true);
        return;
    }
    TableView *table = tableView();
    if (table->contentSize().height() > table->height() && !m_model->initialItem())
        scrollToLastRow(true);
}

void BubbleController::refresh()
{
    // A bubble added to the rows comes through here.
    keepAllZoomed();
    AppTableViewController::refresh();
}

void BubbleController::keepAllZoomed()
{
    if (!m_allZoomed || !m_model)
        return;
    // Zoom is kept on the items, not on the cells, so it must be set on each new one. Date
    // separators fail the cast and are left alone.
    for (const TableItemPtr &item : m_model->allItems()) {
        if (auto bubble = std::dynamic_pointer_cast<BubbleItem>(item))
            bubble->setZoomed(true);
    }
}

void BubbleController::modelDidUpdateObject(Model *model, const TableItemPtr &object,
                                            const IndexPath &atIndexPath)
{
    AppTableViewController::modelDidUpdateObject(model, object, atIndexPath);
    // A changed row can be shorter than before, for example when its zoom is taken back, and the
    // offset may then lie beyond the content.
    if (m_viewIsLoaded && model == m_model.get())
        keepOffsetWithinContent();
}

void BubbleController::modelDidDeleteObject(Model *model, const TableItemPtr &object,
                                            const IndexPath &atIndexPath)
{
    AppTableViewController::modelDidDeleteObject(model, object, atIndexPath);
    if (!m_viewIsLoaded || model != m_model.get())
        return;
    keepOffsetWithinContent();
    // Content that ends above the bottom edge is brought down to it, keeping the header out.
    TableView *table = tableView();
    const int contentHeight = table->contentSize().height();
    const QPoint offset = table->contentOffset();
    if (offset.y() + table->height() > contentHeight) {
        const QWidget *header = table->tableHeaderView();
        // With content 500, table 300, header 44 and offset 230, the view would end at 530, so the
        // offset drops to 200. With content 320 the plain difference is 20, and the header's 44 is
        // used instead to keep it scrolled out. The inner min means the offset never grows here.
        const int y = std::max(contentHeight - table->height(), header ? header->height() : 0);
        table->setContentOffset(QPoint(offset.x(), std::max(0, std::min(offset.y(), y))));
    }
    updateUI();
}

void BubbleController::modelDidEndUpdates(Model *model)
{
    AppTableViewController::modelDidEndUpdates(model);
    // Checked once more at the end of a group of changes, when the content has its final height.
    if (m_viewIsLoaded && model == m_model.get())
        keepOffsetWithinContent();
}

void BubbleController::keyboardWillAppear(bool animated, const QRect &withBounds)
{
    AppTableViewController::keyboardWillAppear(animated, withBounds);
    // Set before the layout, because the banner callback and modelDidFinishLoad act differently
    // while this flag is true.
    m_keyboardVisible = true;
    layoutViewsAnimated(true, true);
    // Opening the keyboard gives up the search match, so later layouts may scroll to the newest
    // message. It comes after the layout above, which therefore still leaves the match where it
    // is.
    if (m_model)
        m_model->setInitialItem(nullptr);
}

void BubbleController::keyboardDidAppear(bool animated, const QRect &withBounds)
{
    AppTableViewController::keyboardDidAppear(animated, withBounds);
    m_keyboardSize = withBounds.size();
    // Laid out a second time because the overlap read while the keyboard was on its way may differ
    // from the one it has now.
    layoutViewsAnimated(true, true);
}

void BubbleController::keyboardWillDisappear(bool animated, const QRect &withBounds)
{
    AppTableViewController::keyboardWillDisappear(animated, withBounds);
    m_keyboardVisible = false;
    // Scrolling is asked for only with a model at hand, as layoutViewsAnimated reads it, and
    // without a search match to hold on to.
    layoutViewsAnimated(true, m_model && !m_model->initialItem());
}

void BubbleController::keyboardDidDisappear(bool animated, const QRect &withBounds)
{
    AppTableViewController::keyboardDidDisappear(animated, withBounds);
    // Repeated after the keyboard has gone: once the overlap is 0, a loaded banner gets its strip
    // back and the bar sits above it.
    layoutViewsAnimated(true, true);
}

void BubbleController::viewWillAppear(bool animated)
{
    AppTableViewController::viewWillAppear(animated);
    if (m_adSlot)
        m_adSlot->hostWillAppear();
    const BubbleItemPtr initial = m_model ? m_model->initialItem() : nullptr;
    // The frames are set before the jump to the match, since centring a row depends on the table's
    // height.
    layoutViewsAnimated(animated, !initial);
    if (initial) {
        const IndexPath path = m_model->indexPathForObject(initial);
        // If the match is not among the table's rows its path is invalid, and the list stays where
        // it is.
        if (path.isValid())
            tableView()->scrollToRowAtIndexPath(path, TableView::ScrollPosition::Middle, false);
    }
    // Made again on each appearance, at the view's present width and from the parties of the last
    // load.
    buildHeaderButtonBar();
}

void BubbleController::willAnimateRotationToInterfaceOrientation(Orientation orientation,
                                                                 double duration)
{
    AppTableViewController::willAnimateRotationToInterfaceOrientation(orientation, duration);
    if (!m_viewIsLoaded)
        return;
    // Bubble heights depend on the row width, so the rows are refreshed before the views are
    // placed for the new orientation.
    refresh();
    layoutViewsAnimated(true, true);
}

void BubbleController::didRotateFromInterfaceOrientation(Orientation fromOrientation)
{
    AppTableViewController::didRotateFromInterfaceOrientation(fromOrientation);
    // The editor measures its text again for the new width on the next turn of the loop.
    if (m_sendBar) {
        // The queued call may run after the bar is destroyed; the QPointer copy then reads null
        // and the call does nothing. Passing this as context drops the call if the controller
        // itself has gone.
        QPointer<SendBar> bar = m_sendBar;
        QMetaObject::invokeMethod(
            this,
            [bar] {
                if (bar)
                    bar->textEditor()->setText(bar->textEditor()->text());
            },
            Qt::QueuedConnection);
    }
}

bool BubbleController::persistView(QVariantMap &state)
{
    // Saves the unsent draft along with whether the keyboard was up. Without a send bar an empty
    // text is stored.
    state.insert(kSendBarTextKey, m_sendBar ? m_sendBar->textEditor()->text() : QString());
    state.insert(kKeyboardVisibleKey, m_keyboardVisible);
    return AppTableViewController::persistView(state);
}

void BubbleController::restoreView(const QVariantMap &state)
{
    AppTableViewController::restoreView(state);
    // Asking for the view makes it load if it has not yet, so that the send bar exists to receive
    // the draft.
    view();
    if (!m_sendBar)
        return;
    m_sendBar->textEditor()->setText(state.value(kSendBarTextKey).toString());
    m_sendBar->updateCharsRemaining();
    m_sendBar->updateSendButton();
    // The navigator restores a screen before showing it: the editor takes the focus once the
    // screen is on view.
    m_focusEditorOnAppear = state.value(kKeyboardVisibleKey).toBool();
    // On a screen already showing, no further appearance is due to give the editor the focus, so
    // the step is run directly.
    if (m_focusEditorOnAppear && isViewVisible())
        viewDidAppear(false);
}

void BubbleController::viewDidAppear(bool animated)
{
    AppTableViewController::viewDidAppear(animated);
    for (const IndexPath &shown : tableView()->indexPathsForVisibleRows())
        measureRowsAround(shown.row);
    if (m_focusEditorOnAppear && m_sendBar) {
        // Cleared before the focus is taken, so the restored keyboard comes up once and not on
        // each later return to this screen.
        m_focusEditorOnAppear = false;
        m_sendBar->textEditor()->becomeFirstResponder();
    }
}
