// The compose screen's recipients, sending, contact picker, Vicina button and alerts.

#include "ComposeController2.h"

#include "RecipientItem.h"

#include "Classes/engine/ChatService.h"
#include "Classes/engine/ChatServiceManager.h"
#include "Classes/engine/KolvoMessage.h"
#include "Classes/engine/Recipient.h"
#include "Classes/engine/ReversePhoneLookup.h"
#include "Classes/engine/Sender.h"
#include "Classes/shell/analytics/InAppTrackingController.h"
#include "Classes/shell/location/QZLocationMgr.h"
#include "Classes/shell/settings/Settings.h"
#include "Classes/shell/sync/SettingsUpdater.h"
#include "Classes/shell/text/KolvoAdditions.h"
#include "platform/foundation/Localizer.h"
#include "platform/foundation/Scheduler.h"
#include "platform/services/AddressBookPerson.h"
#include "platform/ui/app/AlertView.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/navigation/Navigator.h"
#include "platform/ui/text/TextEditor.h"

#include <exception>

using namespace Qt::StringLiterals;

namespace {

// Gives -1 when the recipient is null or has no chat service, which keeps "no service" apart from
// id 0, the texting service whose recipients are addressed by phone number.
int serviceIdOf(const std::shared_ptr<Recipient> &recipient)
{
    const std::shared_ptr<ChatService> service = recipient ? recipient->getChatService() : nullptr;
    return service ? service->serviceId() : -1;
}

} // namespace

// The comparison is "at least", so a field already holding more cells than the setting allows also
// counts as full. With a cap of 10, nine cells give false and ten or eleven give true. Without a
// picker field the answer is false.
bool ComposeController2::isMaxRecipients() const
{
    return m_recipientPickerTextField && m_recipientPickerTextField->cells().size() >=
                                             Settings::sharedInstance().maxDestinations();
}

// Two recipients are the same only when both service id and destination match, so one destination
// on two services counts as two recipients. The destinations are compared exactly as phoneNumber()
// returns them, with no normalising here.
bool ComposeController2::isRecipientAlreadySelected(const TableItemPtr &object) const
{
    const std::shared_ptr<Recipient> wanted = RecipientItem::recipientOfObject(object);
    // An object that carries no recipient is never reported as a duplicate.
    if (!wanted || !m_recipientPickerTextField)
        return false;
    const int serviceId = serviceIdOf(wanted);
    const QString destination = wanted->phoneNumber();
    for (const TableItemPtr &cell : m_recipientPickerTextField->cells()) {
        const std::shared_ptr<Recipient> held = RecipientItem::recipientOfObject(cell);
        if (held && serviceIdOf(held) == serviceId && held->phoneNumber() == destination)
            return true;
    }
    return false;
}

// Judges the finished cells first, then any text still being typed. Typed text alone is not
// enough: with no cell the answer is false whatever has been typed.
bool ComposeController2::allRecipientsAreValid()
{
    if (!m_recipientPickerTextField)
        return false;
    const QList<TableItemPtr> cells = m_recipientPickerTextField->cells();
    if (cells.isEmpty())
        return false;
    for (const TableItemPtr &cell : cells) {
        const std::shared_ptr<Recipient> recipient = RecipientItem::recipientOfObject(cell);
        // Phone number rules apply to the texting service only. This test also guards the line
        // below: a null recipient yields -1 and is skipped here, so the dereference is reached
        // only with a real recipient.
        if (serviceIdOf(recipient) != 0)
            continue;
        if (!KolvoAdditions::isPhoneNumberWithMinLength(recipient->phoneNumber(), 3))
            return false;
    }
    // With one good cell and room under the cap, a leftover "12" makes the answer false because
    // the minimum is 3, while blank leftovers are ignored.
    const QString typed = m_recipientPickerTextField->typedText().trimmed();
    if (typed.isEmpty())
        return true;
    // A number typed past the cap would not go: the message must not leave without it unseen.
    return !isMaxRecipients() && KolvoAdditions::isPhoneNumberWithMinLength(typed, 3);
}

bool ComposeController2::shouldAddCellWithObject(const TableItemPtr &object)
{
    return !isMaxRecipients() && !isRecipientAlreadySelected(object);
}

// Works out again why shouldAddCellWithObject said no. Only a refusal caused by the cap returns
// true; a duplicate is tested first, so repeating a recipient in a full field returns false and
// raises no alert.
bool ComposeController2::pickerTextFieldDidRefuseObject(AppPickerTextField *,
                                                        const TableItemPtr &object)
{
    if (isRecipientAlreadySelected(object) || !isMaxRecipients())
        return false;
    if (m_sendBar)
        m_sendBar->updateSendButton();
    // While a cap alert is recorded, further refusals are answered without stacking another one on
    // top, for instance when several recipients are refused in a row.
    if (m_recipientCapAlert)
        return true;
    const int cap = Settings::sharedInstance().maxDestinations();
    auto *alert =
        new AlertView(Localizer::localizedString(u"Too Many Recipients"_s),
                      Localizer::localizedString(u"A message can go to at most %@ recipients."_s)
                          .replace(u"%@"_s, QString::number(cap)),
                      this, Localizer::localizedString(u"OK"_s));
    alert->setTag(RecipientCapAlertTag);
    m_recipientCapAlert = alert;
    alert->show();
    return true;
}

void ComposeController2::textFieldDidAddCellAtIndex(TokenField *, int)
{
    if (m_sendBar)
        m_sendBar->updateSendButton();
}

void ComposeController2::textFieldDidRemoveCellAtIndex(TokenField *, int)
{
    if (m_sendBar)
        m_sendBar->updateSendButton();
}

void ComposeController2::scheduleSendButtonUpdate()
{
    // The bar is captured through a QPointer because it may be destroyed during the delay; the
    // callback then finds null and does nothing.
    QPointer<SendBar> bar = m_sendBar;
    Scheduler::shared().performAfterDelay(kUpdateSendButtonDelay, this, u"updateSendButton"_s,
                                          [bar] {
                                              if (bar)
                                                  bar->updateSendButton();
                                          });
}

bool ComposeController2::textFieldShouldChangeCharactersInRange(TextField *, const TextRange &,
                                                                const QString &)
{
    // The edit is not applied yet: the button follows once it is.
    scheduleSendButtonUpdate();
    return true;
}

// Return closes off the typed text as cells when it comes from the recipient field. The result is
// false for every field.
bool ComposeController2::textFieldShouldReturn(TextField *field)
{
    if (field == m_recipientPickerTextField)
        m_recipientPickerTextField->convertTextIntoCells(true);
    return false;
}

void ComposeController2::textFieldDidEndEditing(TextField *field)
{
    if (!field || !m_recipientPickerTextField)
        return;
    // The field reporting the end of editing may be the picker itself or an input nested inside
    // it. isAncestorOf does not count a widget as its own ancestor, hence the separate equality
    // test.
    if (field != m_recipientPickerTextField && !m_recipientPickerTextField->isAncestorOf(field))
        return;
    // Conversion comes before the button update because validity depends on both the cells and the
    // leftover text, and conversion changes both.
    m_recipientPickerTextField->convertTextIntoCells(true);
    if (m_sendBar)
        m_sendBar->updateSendButton();
}

void ComposeController2::textFieldDidResize(TokenField *)
{
    layoutViews();
}

void ComposeController2::pickerTextFieldExtWillShowSearchResultsWindow(AppPickerTextField *,
                                                                       bool show)
{
    m_searchResultsShown = show;
    // At once: the results list takes its size from the scroll view right after this.
    createRightNavigationItem();
    layoutViewsAnimated(false);
    // Closing the results brings the last line of the recipient field back into view. It has to
    // follow the layout, since the target offset is computed from the sizes the layout leaves
    // behind.
    if (!show && m_scrollView)
        m_scrollView->scrollToBottom();
}

void ComposeController2::pickerTextFieldExtTouchesMoved()
{
    if (m_sendBar)
        m_sendBar->textEditor()->becomeFirstResponder();
}

bool ComposeController2::sendBarRecipientsAreValid(SendBar *)
{
    return allRecipientsAreValid();
}

// The height argument is a change, not a new size: a bar 40 high asked for 18 becomes 58, and
// asked for -18 becomes 22. A change of 0 returns before any layout work.
bool ComposeController2::sendBarShouldResizeBy(SendBar *sendBar, int height)
{
    const int wanted = sendBar->height() + height;
    if (wanted == sendBar->height())
        return true;
    sendBar->resize(sendBar->width(), wanted);
    layoutViews();
    // Measured only after layoutViews(), as the bar's new height can alter the room left for the
    // scroll view. Content 120 high in a view of 80 then scrolls to y = 40, showing its last line.
    const int contentHeight = m_scrollView->contentSize().height();
    const int viewHeight = m_scrollView->viewport()->height();
    if (contentHeight > viewHeight)
        m_scrollView->setContentOffset(QPoint(0, contentHeight - viewHeight), true);
    return true;
}

// Sends the message, points the inbox's navigation stack at the resulting thread, then closes the
// compose screen over it.
void ComposeController2::sendBarSend(SendBar *sendBar)
{
    AppPickerTextField *field = m_recipientPickerTextField;
    // Must run before the cells are read, otherwise a recipient still standing as plain text would
    // be left out of the message.
    field->convertTextIntoCells(true);

    // The engine stores the parties that have no row yet, in the same send.
    Recipient::List recipients;
    for (const TableItemPtr &cell : field->cells()) {
        if (const std::shared_ptr<Recipient> recipient = RecipientItem::recipientOfObject(cell))
            recipients.append(recipient);
    }

    const int threadId =
        Sender::sendNewMessage(sendBar->textEditor()->text().trimmed(), recipients)->threadId();
    Navigator &navigator = Navigator::sharedInstance();
    ViewController *inbox = navigator.viewControllerForURL(u"tt://header"_s);
    // Navigation changes only when the message landed in a thread other than the one compose
    // started from. A start value that does not parse as a number reads as 0, so any real thread
    // then counts as different; a thread id of 0 changes nothing.
    if (inbox && m_initialThreadId.toInt() != threadId && threadId != 0) {
        NavigationController *stack = inbox->navigationController();
        ViewController *thread =
            stack ? navigator.viewControllerForURL(u"tt://thread/%1"_s.arg(threadId)) : nullptr;
        if (thread) {
            // A thread screen already on the inbox's stack is popped back to, since pushing it
            // would put the same controller on the stack twice. Both moves skip animation, leaving
            // the dismissal as the one visible transition.
            if (thread->navigationController() == stack)
                stack->popToViewController(thread, false);
            else
                stack->pushViewController(thread, false);
        }
        m_threadId = threadId;
    }
    dismissModalViewControllerAnimated(true);
}

// Opens the picker in a mode chosen by two request flags. The branch taken clears its flag, so the
// request applies to one opening and the next one falls back to the default.
void ComposeController2::showRecipientPicker()
{
    auto *picker = new MultiServiceContactPicker;
    picker->setMultiServiceContactPickerDelegate(this);
    if (m_isVicinaComposeRequest) {
        MultiServiceContactPicker::setLastServiceId(0);
        picker->setDisplayVicinaPicker(true);
        m_isVicinaComposeRequest = false;
    } else if (m_isOnlineBuddiesRequest) {
        // Service 0 is the fallback; the loop replaces it with the first other service that is
        // enabled and ready. Given services 0, a disabled 3 and a ready 5, the picker starts on 5.
        MultiServiceContactPicker::setLastServiceId(0);
        for (const std::shared_ptr<ChatService> &service :
             ChatServiceManager::sharedInstance().chatServices()) {
            if (service->serviceId() != 0 && !service->isDisabled() && service->isReady()) {
                MultiServiceContactPicker::setLastServiceId(service->serviceId());
                break;
            }
        }
        m_isOnlineBuddiesRequest = false;
    } else {
        picker->setDisplayVicinaPicker(false);
    }
    m_picker = picker;
    presentModalViewController(picker, true);
}

void ComposeController2::dismissPicker()
{
    if (m_picker)
        m_picker->dismissModalViewControllerAnimated(true);
}

// With dismiss false the picker stays open so that more recipients can be chosen. The add goes
// through the same field as typed entries, and the send button is refreshed either way.
void ComposeController2::multiServiceContactPickerDidSelectObject(MultiServiceContactPicker *,
                                                                  const TableItemPtr &object,
                                                                  bool dismiss)
{
    m_recipientPickerTextField->addCellWithObject(object);
    m_sendBar->updateSendButton();
    if (!dismiss)
        return;
    m_scrollView->scrollToBottom();
    dismissPicker();
}

void ComposeController2::multiServiceContactPickerDismiss(MultiServiceContactPicker *)
{
    m_scrollView->scrollToBottom();
    dismissPicker();
}

// Cancelling leaves the scroll position alone, unlike the two callbacks above.
void ComposeController2::multiServiceContactPickerDidCancel(MultiServiceContactPicker *)
{
    dismissPicker();
}

// Location sharing in the settings is a hard condition: without it the user gets an offer and the
// method ends, with the answer handled in alertViewClickedButtonAtIndex. A refused system location
// permission only produces a notice, and the picker still opens.
void ComposeController2::vicina()
{
    Settings &settings = Settings::sharedInstance();
    if (!settings.shareMyLocation()) {
        auto *alert = new AlertView(
            Localizer::localizedString(u"Enable Vicina Service"_s),
            Localizer::localizedString(u"Share your location with your friends?"_s), this,
            Localizer::localizedString(u"No"_s), {Localizer::localizedString(u"Yes"_s)});
        alert->setTag(VicinaOfferAlertTag);
        alert->show();
        return;
    }
    InAppTrackingController::sharedInstance().trackInAppStats(u"Vicina Message"_s);
    if (!QZLocationMgr::sharedInstance().userAllowedLocation()) {
        const QString message = Localizer::localizedString(u"vicina_requires_location_services"_s)
                                    .replace(u"%@"_s, settings.clientName());
        // The null delegate means this notice reports no answer back here, so it needs no tag.
        auto *alert = new AlertView(Localizer::localizedString(u"Enable Location Services"_s),
                                    KolvoAdditions::stringByReplacingiDevice(message), nullptr,
                                    Localizer::localizedString(u"OK"_s));
        alert->show();
    }
    // Has to be set before the call, because showRecipientPicker reads and clears it.
    m_isVicinaComposeRequest = true;
    showRecipientPicker();
}

// Alerts are told apart by tag. Index 0 or below is the declining answer: for the away alert it
// abandons composing, for the Vicina offer it does nothing. The recipient cap alert has no branch,
// so closing it has no further effect.
void ComposeController2::alertViewClickedButtonAtIndex(AlertView *alertView, int buttonIndex)
{
    if (alertView->tag() == AwayAlertTag) {
        if (buttonIndex <= 0) {
            cancel();
            return;
        }
        // Changes the local setting first, then queues the updater for it.
        Settings::sharedInstance().setAway(false);
        SettingsUpdater::settingsUpdaterWithDb(nullptr)->addToQueue();
    } else if (alertView->tag() == VicinaOfferAlertTag && buttonIndex > 0) {
        Navigator::sharedInstance().openURL(kVicinaSettingsURL);
    }
}

// Opens the unknown person screen for a text item with a usable destination; anything else is
// ignored. This controller is passed along as the delegate, so the outcome arrives in
// unknownPersonViewControllerDidResolveToPerson.
void ComposeController2::addContact(const TableItemPtr &object)
{
    const std::shared_ptr<Recipient> recipient = RecipientItem::recipientOfObject(object);
    if (!recipient || !dynamic_cast<TableTextItem *>(object.get()))
        return;
    const QString destination = recipient->phoneNumber();
    NavigationController *stack = navigationController();
    if (destination.isEmpty() || !stack)
        return;
    auto *screen = UnknownPersonViewController::forPhoneNumber(
        KolvoAdditions::stringAsPhoneNumber(destination), this);
    m_unknownPerson = screen;
    stack->pushViewController(screen, true);
}

void ComposeController2::unknownPersonViewControllerDidResolveToPerson(
    UnknownPersonViewController *controller, const std::optional<AddressBookPerson> &person)
{
    // No person means nothing was resolved: the cell keeps its current details and the screen
    // stays where it is.
    if (!person)
        return;
    if (NavigationController *stack = navigationController()) {
        // Pops only when the reporting screen is on top, so a different screen pushed over it is
        // not removed by mistake.
        if (stack->topViewController() == controller)
            stack->popViewControllerAnimated(false);
    }
    m_recipientPickerTextField->updateInfoForPressedCell(person);
    m_sendBar->updateSendButton();
}
