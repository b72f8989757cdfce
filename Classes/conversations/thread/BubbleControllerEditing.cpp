// The thread screen's gestures on its bubbles: edit mode with its toolbar, zooming one bubble or
// all of them, the bubble menu's actions and the contact actions.

#include "BubbleController.h"

#include "BubbleDataSource.h"
#include "BubbleLayout.h"
#include "Classes/conversations/MessageLinkOpener.h"
#include "Classes/conversations/inbox/HeaderDataSource.h"
#include "PersonViewControllerExt.h"

#include "Classes/engine/Recipient.h"
#include "Classes/engine/ReversePhoneLookup.h"
#include "Classes/shell/text/KolvoAdditions.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Localizer.h"
#include "platform/services/AddressBook.h"
#include "platform/ui/app/AlertView.h"
#include "platform/ui/app/Animation.h"
#include "platform/ui/app/Pasteboard.h"
#include "platform/ui/navigation/BarButtonItem.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/navigation/NavigationItem.h"
#include "platform/ui/navigation/Navigator.h"
#include "platform/ui/navigation/Toolbar.h"
#include "platform/ui/styles/StyledButton.h"
#include "platform/ui/text/TextEditor.h"

#include <QLabel>
#include <QPixmap>

using namespace Qt::StringLiterals;

namespace {

// Returns a button without a parent, so the caller has to give it an owner. Fitting comes last
// because the size depends on the font and title set before it.
StyledButton *toolbarButton(const QString &selector, const QString &title)
{
    auto *button = new StyledButton;
    button->setStylesWithSelector(selector);
    QFont font = button->font();
    font.setBold(true);
    font.setPixelSize(10);
    button->setFont(font);
    button->setTitleForState(title, ControlState::Normal);
    button->sizeToFit();
    return button;
}

} // namespace

// Builds the edit-mode toolbar once the view exists, since its size and place come from that view.
// It starts hidden and is only filled and wired up here; the edit and done handlers ask for a new
// layout when the mode changes.
void BubbleController::buildActionToolbar()
{
    QWidget *container = view();
    m_actionToolbar = new Toolbar(container);
    // The top edge sits on the view's bottom edge, so the bar starts just out of sight: in a view
    // 416 high it begins at y = 416.
    m_actionToolbar->setGeometry(0, container->height(), container->width(), kToolbarHeight);
    m_deleteButton = toolbarButton(u"redToolbarButton:"_s, Localizer::localizedString(u"Delete"_s));
    m_selectAllButton =
        toolbarButton(u"toolbarButton:"_s, Localizer::localizedString(u"Select All"_s));
    m_deselectAllButton =
        toolbarButton(u"toolbarButton:"_s, Localizer::localizedString(u"Select None"_s));
    connect(m_deleteButton, &QAbstractButton::clicked, this, &BubbleController::deleteSelected);
    connect(m_selectAllButton, &QAbstractButton::clicked, this, &BubbleController::selectAll);
    connect(m_deselectAllButton, &QAbstractButton::clicked, this, &BubbleController::deselectAll);
    // The items belong to the screen: the toolbar watches them and must not outlive them.
    m_actionToolbar->setItems({new BarButtonItem(m_deleteButton, this),
                               new BarButtonItem(m_selectAllButton, this),
                               new BarButtonItem(m_deselectAllButton, this)});
    m_actionToolbar->hide();
    // Needs m_deleteButton to be set already; with a count of zero it leaves Delete disabled until
    // something is marked.
    setSelectedCount(0);
}

// Reaches only the cells on screen. Rows that scroll in later take their state from isEditing() in
// willDisplayCell, so setEditing() must be called with the same value or the two groups would
// differ. Separator cells fail the cast and are skipped.
void BubbleController::setBubbleCellsEditing(bool editing, bool animated)
{
    for (TableViewCell *cell : tableView()->visibleCells()) {
        if (auto *bubbleCell = qobject_cast<BubbleCell *>(cell))
            bubbleCell->setEditing(editing, animated);
    }
}

// Any zoom is undone before editing starts, because a tap in edit mode marks a bubble and could no
// longer shrink it. toggleAllZoom() ends the single zoom itself, so one branch is enough.
void BubbleController::onEditButton()
{
    navigationItem()->setRightBarButtonItem(doneBarButton());
    if (m_zoomedBubbleItem)
        unZoom();
    else if (m_allZoomed)
        toggleAllZoom();
    setEditing(true, true);
    setBubbleCellsEditing(true, true);
    hideKeyboard();
    layoutViewsAnimated(true, false);
}

void BubbleController::onDoneButton()
{
    // The bar button is swapped for its counterpart, so that the next tap on it leads back into
    // edit mode.
    navigationItem()->setRightBarButtonItem(editBarButton());
    setEditing(false, true);
    setBubbleCellsEditing(false, true);
    layoutViewsAnimated(true, false);
    // Marks must not survive edit mode: nothing shows them there, and the bubble menu's Delete
    // removes every marked bubble, not just its own. Passes already started go on, as they hold
    // ids and not marks.
    deselectAll();
}

// Marks live in the items, not the cells, so rows off screen are marked too and the reload makes
// the visible ones show it. Separators are not counted: five messages with two separators give 5.
void BubbleController::selectAll()
{
    int count = 0;
    for (const TableItemPtr &item : m_model->allItems()) {
        if (auto bubble = std::dynamic_pointer_cast<BubbleItem>(item)) {
            bubble->setSelected(true);
            ++count;
        }
    }
    setSelectedCount(count);
    tableView()->reloadData();
}

void BubbleController::deselectAll()
{
    for (const TableItemPtr &item : m_model->allItems()) {
        if (auto bubble = std::dynamic_pointer_cast<BubbleItem>(item))
            bubble->setSelected(false);
    }
    setSelectedCount(0);
    tableView()->reloadData();
}

// Keeps the count and the Delete button in step, so changes to the number of marks should go
// through here. The button is tested because the toolbar may not have been built yet.
void BubbleController::setSelectedCount(int count)
{
    m_selectedCount = count;
    if (m_deleteButton)
        m_deleteButton->setEnabled(count > 0);
}

// Deletes every marked bubble and reports back later, when the worker's passes have ended. With
// nothing to delete the completion runs at once, inside the call. The captured model pointer keeps
// the model alive until then, while the screen is only watched and may go.
void BubbleController::deleteSelected()
{
    QPointer<BubbleController> self(this);
    const std::shared_ptr<BubbleDataSource> model = m_model;
    // The rows go once their deletion has committed; a failed pass leaves its bubbles, so only
    // a thread really emptied is deleted.
    model->deleteSelectedItems([self, model](bool committed) {
        // The answer concerns the model that was asked. If the screen has gone or now shows
        // another model, its count and thread must not be touched.
        if (!self || self->m_model != model)
            return;
        // Marks of a failed pass stay in edit mode, where they show and count; elsewhere (the
        // menu's Delete) nothing shows them, so they go rather than join a later delete.
        if (!committed && !self->isEditing())
            self->deselectAll();
        else
            self->setSelectedCount(model->markedCount());
        // Counts bubbles and not rows, and counts them now: a message that arrived during the
        // deletion keeps the thread.
        if (model->bubbleCount() > 0)
            return;
        HeaderDataSource::sharedInstance().deleteThread(self->m_threadId);
        // The screen leaves only if another one lies beneath it in the stack.
        if (NavigationController *navigation = self->navigationController()) {
            if (navigation->viewControllers().size() > 1)
                navigation->popViewControllerAnimated(true);
        }
    });
    // Bubbles being deleted no longer count; Delete stays off until marks are added again.
    setSelectedCount(model->markedCount());
}

// A tap means one of three things, tested in this order: in edit mode it toggles the mark, with
// all bubbles zoomed it ends that zoom, and otherwise it toggles the zoom of the tapped bubble. A
// tap on a separator just hides the keyboard.
void BubbleController::didSelectObject(const TableItemPtr &object, const IndexPath &atIndexPath)
{
    hideKeyboard();
    const auto bubble = std::dynamic_pointer_cast<BubbleItem>(object);
    if (!bubble)
        return;
    TableView *table = tableView();
    if (isEditing()) {
        bubble->setSelected(!bubble->selected());
        // Counted afresh rather than stepped by one, because a marked bubble whose deletion is
        // running must not count.
        setSelectedCount(m_model->markedCount());
        // The table's own selection is cleared since the mark is kept in the item; giving the cell
        // its object again redraws the mark without reloading the row.
        table->deselectRowAtIndexPath(atIndexPath, false);
        if (TableViewCell *cell = table->cellForRowAtIndexPath(atIndexPath))
            cell->setObject(object);
        return;
    }
    if (m_allZoomed) {
        toggleAllZoom();
        return;
    }
    // The row of a bubble zoomed earlier joins the tapped one, so that one reload shrinks the
    // first while the second grows. A load may have replaced the items since, in which case the
    // old bubble has no row to add.
    QList<IndexPath> rows{atIndexPath};
    if (m_zoomedBubbleItem && m_zoomedBubbleItem != bubble) {
        m_zoomedBubbleItem->setZoomed(false);
        const IndexPath other = m_model->indexPathForObject(m_zoomedBubbleItem);
        if (other.isValid())
            rows << other;
    }
    // Cleared first, so that tapping the zoomed bubble itself turns its zoom off and leaves
    // nothing remembered. Tapping another one turns that one on, and it is remembered below.
    m_zoomedBubbleItem.reset();
    bubble->setZoomed(!bubble->zoomed());
    table->reloadRowsAtIndexPaths(rows, TableView::RowAnimation::Fade);
    if (bubble->zoomed()) {
        // Scrolling follows the reload because the row's height has changed by then.
        table->scrollToRowAtIndexPath(atIndexPath, TableView::ScrollPosition::Top, true);
        m_zoomedBubbleItem = bubble;
    }
}

// Does nothing when no single bubble is zoomed. If a load has dropped the bubble from the rows,
// only the pointer is cleared.
void BubbleController::unZoom()
{
    if (!m_zoomedBubbleItem)
        return;
    m_zoomedBubbleItem->setZoomed(false);
    const IndexPath path = m_model->indexPathForObject(m_zoomedBubbleItem);
    if (path.isValid())
        tableView()->reloadRowsAtIndexPaths({path}, TableView::RowAnimation::Fade);
    m_zoomedBubbleItem.reset();
}

// Switches every bubble between zoomed and normal behind a cross-fade. The first picture has to be
// taken before anything changes, and the second after the reload and layout.
void BubbleController::toggleAllZoom()
{
    const QImage before = snapshotImage();
    unZoom();
    m_allZoomed = !m_allZoomed;
    for (const TableItemPtr &item : m_model->allItems()) {
        if (auto bubble = std::dynamic_pointer_cast<BubbleItem>(item))
            bubble->setZoomed(m_allZoomed);
    }
    // Emptied before the reload, so that row heights are worked out afresh for the new zoom state.
    BubbleHeightCache::sharedInstance().clear();
    tableView()->reloadData();
    layoutViewsAnimated(true, true);
    fadeFromImage(before, snapshotImage());
}

QImage BubbleController::snapshotImage()
{
    return view()->grab().toImage();
}

// Lays two pictures over the view and fades one out while the other fades in. Labels left by a
// fade still running are removed first.
void BubbleController::fadeFromImage(const QImage &from, const QImage &to)
{
    delete m_imageView1;
    delete m_imageView2;
    QWidget *container = view();
    auto makeView = [container](const QImage &image, qreal alpha) {
        auto *imageView = new QLabel(container);
        imageView->setGeometry(container->rect());
        imageView->setPixmap(QPixmap::fromImage(image));
        // Lets touches through to the table while the pictures cover it.
        imageView->setAttribute(Qt::WA_TransparentForMouseEvents);
        Animation::setAlpha(imageView, alpha);
        imageView->raise();
        return imageView;
    };
    m_imageView1 = makeView(from, 1);
    m_imageView2 = makeView(to, 0);
    // Watching pointers turn null if the labels go first, with the view or through a newer fade,
    // and deleting null does nothing.
    QPointer<QLabel> first = m_imageView1;
    QPointer<QLabel> second = m_imageView2;
    Animation::fade(first, 0, kZoomFadeDuration);
    Animation::fade(second, 1, kZoomFadeDuration, [first, second] {
        delete first;
        delete second;
    });
}

// A shake is taken only when the view is loaded, the keyboard is down and edit mode is off;
// otherwise the base class decides.
bool BubbleController::motionEnded(Motion motion)
{
    if (motion == Motion::Shake && isViewLoaded() && !isEditing() && !m_keyboardVisible) {
        toggleAllZoom();
        return true;
    }
    return AppTableViewController::motionEnded(motion);
}

void BubbleController::bubbleCellDoAction(BubbleCell *, const BubbleItemPtr &item, int action)
{
    if (!item)
        return;
    switch (action) {
    case Copy:
        Pasteboard::setString(item->message().text);
        break;
    case Forward:
        // The text is escaped because a character such as & would end the parameter. Both values
        // are filled in by one arg() call: escaped text holds sequences like %20, which a second
        // call could take for a placeholder.
        Navigator::sharedInstance().openURL(
            u"tt://compose/forward?message_text=%1&initial_thread_id=%2"_s.arg(
                KolvoAdditions::stringWithPercentEscapes(item->message().text),
                QString::number(m_threadId)));
        break;
    case Delete:
        // The menu is not offered in edit mode, where Delete would take every mark with it.
        if (isEditing())
            break;
        // Goes through the shared delete by marking this bubble, which relies on no other marks
        // being left outside edit mode.
        item->setSelected(true);
        deleteSelected();
        break;
    case AddToContacts:
        addToContacts();
        break;
    case ContactInfo:
        contactInfo();
        break;
    case Call:
        call();
        break;
    default:
        break;
    }
}

// Dials only on an iPhone and only when the thread has exactly one party with a number.
void BubbleController::call()
{
    if (Device::current().model() != u"iPhone"_s || m_parties.size() != 1)
        return;
    const QString destination = m_parties.first().phoneNumber;
    if (!destination.isEmpty())
        MessageLinkOpener::dial(destination);
}

void BubbleController::contactInfoOrAddToContacts()
{
    if (m_parties.size() > 1) {
        auto *alert = new AlertView(
            Localizer::localizedString(
                u"Contact info for conversations with multiple contacts not yet implemented"_s),
            QString(), nullptr, Localizer::localizedString(u"OK"_s));
        alert->show();
        return;
    }
    if (m_parties.size() != 1)
        return;
    // A record id of 0 stands for a party without an address book entry, which is offered for
    // adding instead.
    if (m_parties.first().abRecordId() != 0)
        contactInfo();
    else
        addToContacts();
}

// Checks the party count itself because the bubble menu calls it directly. The recipient, the
// person and the stack are all tested before the screen is created, so no screen is made that
// cannot be pushed.
void BubbleController::contactInfo()
{
    if (m_parties.size() != 1)
        return;
    const std::shared_ptr<Recipient> recipient = m_parties.first().makeRecipient();
    const auto person =
        AddressBook::sharedInstance().personWithRecordId(m_parties.first().abRecordId());
    NavigationController *stack = navigationController();
    if (!recipient || !person || !stack)
        return;
    // Once the person's screen goes, every screen showing the party reads it again.
    auto *screen = new PersonViewControllerExt;
    screen->setRecipient(recipient);
    screen->setDisplayedPerson(*person);
    screen->setAllowsEditing(true);
    stack->pushViewController(screen, true);
}

// This screen is passed along as the one to be told the outcome, which arrives in
// unknownPersonViewControllerDidResolveToPerson().
void BubbleController::addToContacts()
{
    if (m_parties.size() != 1)
        return;
    const QString destination = m_parties.first().phoneNumber;
    NavigationController *stack = navigationController();
    if (destination.isEmpty() || !stack)
        return;
    auto *screen = UnknownPersonViewController::forPhoneNumber(
        KolvoAdditions::stringAsPhoneNumber(destination), this);
    stack->pushViewController(screen, true);
}

// No person means that nothing was chosen or created, so neither the stack nor the lookup is
// touched.
void BubbleController::unknownPersonViewControllerDidResolveToPerson(
    UnknownPersonViewController *controller, const std::optional<AddressBookPerson> &person)
{
    if (!person)
        return;
    if (NavigationController *stack = navigationController()) {
        // Pops only while that controller is still on top, so a user who has already moved on is
        // not pulled back.
        if (stack->topViewController() == controller)
            stack->popToViewController(this, true);
    }
    // Links the party to the new person; the title and the header follow its notification.
    ReversePhoneLookup::reversePhoneLookup()->addToQueue();
}
