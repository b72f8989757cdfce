/*
 * Builds the compose screen, fills it from a URL query or a saved state, and keeps its views
 * placed around the keyboard. The constructor only records what was asked for; loadView makes the
 * views, and the appearance callbacks then put in the text and tokens, since these need the editor
 * and the field to exist. Geometry goes through layoutViewsAnimated, which feeds the present sizes
 * to the pure function layoutFor. persistView and applyInitialState are a pair: they share the
 * state keys, so a change to what one writes must be matched in the other.
 */
#include "ComposeController2.h"

#include "PhoneNumbersDataSource.h"
#include "RecipientItem.h"

#include "Classes/engine/ChatService.h"
#include "Classes/engine/ChatServiceManager.h"
#include "Classes/engine/Recipient.h"
#include "Classes/shell/screens/BarToolbar.h"
#include "Classes/shell/settings/Settings.h"
#include "Classes/shell/styles/GlobalStyleSheet.h"
#include "Classes/shell/styles/HiResImage.h"
#include "Classes/shell/sync/SettingsUpdater.h"
#include "platform/foundation/Localizer.h"
#include "platform/foundation/Scheduler.h"
#include "platform/ui/app/AlertView.h"
#include "platform/ui/app/Animation.h"
#include "platform/ui/navigation/BarButtonItem.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/navigation/NavigationItem.h"
#include "platform/ui/navigation/Navigator.h"
#include "platform/ui/text/TextEditor.h"

#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <mutex>

using namespace Qt::StringLiterals;

const QString ComposeController2::kVicinaSettingsURL = u"tt://settings/vicina"_s;
const QString ComposeController2::kVicinaSettingsClassName = u"VicinaSettingsController"_s;
const QString ComposeController2::kQuipletPhoneNumber = u"+40404"_s;
// This key serves at two levels of the saved state: at the top it holds the message text, and
// inside each token's map it holds that token's label.
const QString ComposeController2::kTextKey = u"text"_s;
const QString ComposeController2::kSendBarHeightKey = u"sendBar_height"_s;
const QString ComposeController2::kCellDescrsKey = u"cellDescrs"_s;
const QString ComposeController2::kPhoneNumberKey = u"phone_number"_s;
const QString ComposeController2::kChatServiceIdKey = u"chat_service_id"_s;
const QString ComposeController2::kManualEntryKey = u"manual_entry"_s;
const QString ComposeController2::kImageUrlKey = u"image_url"_s;
const QString ComposeController2::kSubtitleKey = u"subtitle"_s;

namespace {

constexpr int kToLabelWidth = 36;
constexpr int kContactAddWidth = 40;
constexpr int kNavigationBarHeight = 44;
// Room for the desktop's wider Cancel button.
constexpr int kCancelItemWidth = 84;

QImage vicinaButtonImage()
{
    const QImage image = HiResImage::imageNamed(u"vicina-btn.png"_s);
    // Bundles without the button's own picture show the Vicina tab's.
    return image.isNull() ? HiResImage::imageNamed(u"vicina-tabbar-icon.png"_s) : image;
}

// Animated or not, the view ends at the same frame; a null view is skipped, so callers may pass a
// view that is already gone.
void placeView(QWidget *view, const QRect &frame, bool animated)
{
    if (!view)
        return;
    if (animated)
        Animation::moveFrame(view, frame, ComposeController2::kLayoutDuration);
    else
        view->setGeometry(frame);
}

} // namespace

ComposeController2::ComposeController2(const QString &name, const QVariantMap &query,
                                       QObject *parent)
    : KolvoController(parent)
{
    setTitle(Localizer::localizedString(u"New Message"_s));
    setPersists(true);
    setAutoresizesForKeyboard(true);
    setHidesBottomBarWhenPushed(true);
    // The mode only sets a title or a flag here. The flags are acted on when the screen appears,
    // because the field and the picker need the views.
    if (name == u"forward"_s) {
        setTitle(Localizer::localizedString(u"Forward Message"_s));
    } else if (name == u"vicina"_s) {
        m_isVicinaComposeRequest = true;
    } else if (name == u"onlinebuddies"_s) {
        m_isOnlineBuddiesRequest = true;
    } else if (name == u"quiplet"_s) {
        m_isQuipletRequest = true;
    }
    // The navigator has decoded the query's values already; they are taken as they are.
    if (query.contains(u"message_text"_s)) {
        // The flag is kept apart from the text so that an empty "message_text" still counts as
        // given and takes precedence over a saved state.
        m_initialText = query.value(u"message_text"_s).toString();
        m_hasInitialText = true;
    }
    m_initialThreadId = query.value(u"initial_thread_id"_s).toString();

    // The shared map is locked for the change, and the entry is made under this object, which is
    // the key the destructor uses to remove it.
    URLMap &map = Navigator::sharedInstance().urlMap();
    std::lock_guard lock(map.lock());
    map.fromSharedViewController(this, kVicinaSettingsURL, kVicinaSettingsClassName);
}

ComposeController2 *ComposeController2::initWithName(const QString &name, const QVariantMap &query)
{
    return new ComposeController2(name, query);
}

ComposeController2::~ComposeController2()
{
    // Delayed calls aimed at this screen, such as the second setting of restored text, are
    // withdrawn before its members go away.
    Scheduler::shared().cancelPreviousPerformRequests(this);
    // Only this screen's hold: the application's own mapping of the URL stays.
    URLMap &map = Navigator::sharedInstance().urlMap();
    std::lock_guard lock(map.lock());
    map.removeURL(this, kVicinaSettingsURL);
}

void ComposeController2::loadView()
{
    KolvoController::loadView();
    QWidget *root = view();
    // The screen uses the whole area, not the base's inset panel.
    delete roundedContainer();
    const int width = root->width();
    const int height = root->height();

    // The empty frame is a placeholder: the first layoutViewsAnimated call gives the scroll view
    // its real place between the label and the add button.
    m_scrollView = new ComposeControllerScrollView(root);
    m_scrollView->setGeometry(0, 0, 0, 0);

    auto *field = new AppPickerTextField;
    m_recipientPickerTextField = field;
    // In the scroll view before the data source, so that the results list opens inside it.
    m_scrollView->setWidget(field);
    // The field gets what the label and the button leave: 320 - 36 - 40 = 244 for a width of 320.
    // Below 76 the difference is negative, so it is held at 0.
    field->setGeometry(0, 0, std::max(0, width - kToLabelWidth - kContactAddWidth), kToFieldHeight);
    // The screen keeps its own share of the data source, so the source lives at least as long as
    // the screen holds it.
    m_dataSource = std::make_shared<PhoneNumbersDataSource>();
    field->setDataSource(m_dataSource);
    const QVariant background = Settings::sharedInstance().skin().value(u"background"_s);
    // The skin's background name picks the contrast: the white one gets dark gray text on a
    // quarter-opaque black field, and the others get the style sheet's colour on a quarter-opaque
    // white one.
    const bool whiteSkin = background.toString() == u"whiteBackground.png"_s;
    const QColor textColor =
        whiteSkin ? QColor(Qt::darkGray) : GlobalStyleSheet().composeToTextColor();
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base,
                     whiteSkin ? QColor::fromRgbF(0, 0, 0, 0.25) : QColor::fromRgbF(1, 1, 1, 0.25));
    palette.setColor(QPalette::Text, textColor);
    field->setPalette(palette);
    field->setFrame(false);
    field->setReturnKeyType(TextInputTraits::ReturnKeyType::Default);
    field->setAutocorrectionType(TextInputTraits::AutocorrectionType::No);
    field->setAutocapitalizationType(TextInputTraits::AutocapitalizationType::None);
    field->setDelegate(this);

    auto *toLabel = new QLabel(Localizer::localizedString(u"To:"_s), root);
    toLabel->setObjectName(u"toLabel"_s);
    QPalette labelPalette = toLabel->palette();
    labelPalette.setColor(QPalette::WindowText, textColor);
    toLabel->setPalette(labelPalette);
    toLabel->setAlignment(Qt::AlignCenter);
    toLabel->setGeometry(0, 0, kToLabelWidth, kToFieldHeight);

    m_contactAddButton = new QPushButton(u"+"_s, root);
    m_contactAddButton->setObjectName(u"contactAddButton"_s);
    m_contactAddButton->setFlat(true);
    m_contactAddButton->setGeometry(width - kContactAddWidth, 0, kContactAddWidth, kToFieldHeight);
    connect(m_contactAddButton, &QPushButton::clicked, this,
            &ComposeController2::showRecipientPicker);

    createLeftNavigationItem();
    createRightNavigationItem();

    m_sendBar = new SendBar(root);
    m_sendBar->setDelegate(this);
    // The bar starts just below the bottom edge and is brought into view by the first layout. Its
    // height matters already, since layoutViewsAnimated reads it back as the height the bar wants.
    m_sendBar->setGeometry(0, height, width, kSendBarHeight);
    m_sendBar->setAutoFillBackground(true);
    QPalette barPalette = m_sendBar->palette();
    barPalette.setColor(QPalette::Window, QColor::fromRgbF(1, 1, 1, 0.25));
    m_sendBar->setPalette(barPalette);
}

void ComposeController2::skinDidChange()
{
    // The skin may change when there is no background view, in which case there is nothing to
    // update.
    if (URLImageView *background = backgroundView())
        background->setImage(GlobalStyleSheet().headerControllerBackgroundImage());
}

void ComposeController2::createLeftNavigationItem()
{
    // Deleted on a later turn: the old item may be the one whose button is being pressed.
    if (m_cancelContainer)
        m_cancelContainer->deleteLater();
    auto *toolbar = new BarToolbar(kCancelItemWidth, kNavigationBarHeight,
                                   GlobalStyleSheet::current()->navigationBarTintColor());
    // The container deletes the toolbar before the items the toolbar shows.
    m_cancelContainer = new BarButtonItem(toolbar, this);
    // The inner item is parented to the container, so replacing the container also frees the item
    // and its connection to cancel().
    BarButtonItem *cancelItem =
        BarButtonItem::systemItem(BarButtonItem::SystemItem::Cancel, m_cancelContainer);
    connect(cancelItem, &BarButtonItem::triggered, this, &ComposeController2::cancel);
    toolbar->setItems({cancelItem});
    m_cancelContainer->setObjectName(u"cancelContainer"_s);
    navigationItem()->setLeftBarButtonItem(m_cancelContainer);
}

void ComposeController2::createRightNavigationItem()
{
    // Deleted on a later turn: the old item may be the one whose button is being pressed.
    if (m_vicinaContainer)
        m_vicinaContainer->deleteLater();
    auto *toolbar = new BarToolbar(52, kNavigationBarHeight,
                                   GlobalStyleSheet::current()->navigationBarTintColor());
    m_vicinaContainer = new BarButtonItem(toolbar, this);
    m_vicinaContainer->setObjectName(u"vicinaContainer"_s);
    auto *vicinaItem =
        new BarButtonItem(vicinaButtonImage(), BarButtonItem::Style::Bordered, m_vicinaContainer);
    vicinaItem->setObjectName(u"vicinaButton"_s);
    connect(vicinaItem, &BarButtonItem::triggered, this, &ComposeController2::vicina);
    // The flexible space takes up the spare width and so pushes the button to the right end of the
    // toolbar.
    toolbar->setItems(
        {BarButtonItem::systemItem(BarButtonItem::SystemItem::FlexibleSpace, m_vicinaContainer),
         vicinaItem});
    navigationItem()->setRightBarButtonItem(m_vicinaContainer);
}

void ComposeController2::viewWillAppear(bool animated)
{
    KolvoController::viewWillAppear(animated);
    if (NavigationController *navigation = navigationController())
        navigation->setNavigationBarHidden(false, false);
    showAwayNotice();
    // The cast yields null for a missing parent as well as for one that is not a
    // KolvoControllerDelegate; in both cases the delegate set earlier stays.
    if (auto *parentDelegate = dynamic_cast<KolvoControllerDelegate *>(parentViewController()))
        setDelegate(parentDelegate);
    // One source at most is applied, in this order: text from the query, then a saved state, then
    // the preset recipient. The first two are used up when applied, so a later appearance does not
    // overwrite what the user has typed.
    if (m_hasInitialText)
        applyInitialText();
    else if (!m_initialState.isEmpty())
        applyInitialState();
    else if (m_isQuipletRequest && !m_quipletRecipientAdded)
        addQuipletRecipient();
    // Layout comes after the filling, because the tokens just added change the field's size hint.
    // It is not animated, as the screen is still on its way in.
    layoutViewsAnimated(false);
}

void ComposeController2::showAwayNotice()
{
    Settings &settings = Settings::sharedInstance();
    if (!settings.away())
        return;
    auto *alert =
        new AlertView(Localizer::localizedString(u"Notice: Tarnel is ON"_s),
                      Localizer::localizedString(u"Would you like to turn Tarnel off?"_s), this,
                      Localizer::localizedString(u"No"_s), {Localizer::localizedString(u"Yes"_s)});
    // This screen is the delegate of several alerts, and the tag lets the button callback tell
    // them apart.
    alert->setTag(AwayAlertTag);
    alert->show();
    // The inbox then skips its own notice once.
    settings.setAwayWarningIssued(true);
}

void ComposeController2::applyInitialText()
{
    QString text = m_initialText;
    const int limit = Settings::sharedInstance().maxMessageLength();
    // With a limit of 5 and a surrogate pair in units 4 and 5, the cut starts at 5, finds the high
    // half at index 4 and drops to 4, leaving the pair out whole. A negative limit becomes 0 and
    // empties the text.
    if (text.size() > limit) {
        // Cut on whole characters: a pair of surrogates is never split.
        qsizetype cut = qMax(limit, 0);
        if (cut > 0 && text.at(cut - 1).isHighSurrogate())
            --cut;
        text.truncate(cut);
    }
    m_sendBar->textEditor()->setText(text);
    m_sendBar->updateCharsRemaining();
    m_initialText.clear();
    m_hasInitialText = false;
    // The text handed over wins: a saved state given to the same screen is dropped with it.
    m_initialState.clear();
}

void ComposeController2::applyInitialState()
{
    const QVariantMap state = m_initialState;
    // The member is emptied before the work starts and a copy is used, so viewDidAppear does not
    // add the same tokens a second time.
    m_initialState.clear();
    const QString text = state.value(kTextKey).toString();
    m_sendBar->textEditor()->setText(text);
    // The delayed call holds the bar weakly, as the bar may be destroyed before the half second is
    // over.
    QPointer<SendBar> bar = m_sendBar;
    // Once more after the editor has settled its height.
    Scheduler::shared().performAfterDelay(kRestoreTextDelay, this, [bar, text] {
        if (bar) {
            bar->textEditor()->setText(text);
            bar->updateCharsRemaining();
            bar->updateSendButton();
        }
    });
    const ChatServiceManager &services = ChatServiceManager::sharedInstance();
    for (const QVariant &entry : state.value(kCellDescrsKey).toList()) {
        const QVariantMap descr = entry.toMap();
        // persistView writes the id as a string, which toInt reads back. A missing or unreadable
        // id becomes 0, the same id that is written for a recipient without a service.
        const std::shared_ptr<ChatService> service =
            services.chatServiceByServiceId(descr.value(kChatServiceIdKey).toInt());
        // Tokens of a chat service removed since are dropped.
        if (!service)
            continue;
        const QString name = descr.value(kTextKey).toString();
        // The recipient is built anew from number and service; its name and manual mark are set
        // separately because the factory takes neither of them.
        auto recipient =
            Recipient::recipientWithPhoneNumber(descr.value(kPhoneNumberKey).toString(), service);
        recipient->setCompositeName(name);
        recipient->setManualEntry(descr.value(kManualEntryKey).toBool());
        auto item =
            RecipientItem::itemWithRecipient(name, descr.value(kSubtitleKey).toString(), recipient);
        item->setImageURL(descr.value(kImageUrlKey).toString());
        m_recipientPickerTextField->addCellWithObject(item);
    }
    m_recipientPickerTextField->reloadInputViews();
    m_sendBar->updateCharsRemaining();
}

void ComposeController2::addQuipletRecipient()
{
    const std::shared_ptr<ChatService> texting =
        ChatServiceManager::sharedInstance().chatServiceByServiceId(0);
    // Returning here leaves m_quipletRecipientAdded false, so the next appearance tries again in
    // case the service with id 0 exists by then.
    if (!texting)
        return;
    auto recipient = Recipient::recipientWithPhoneNumber(kQuipletPhoneNumber, texting);
    recipient->setCompositeName(kQuipletPhoneNumber);
    recipient->setManualEntry(true);
    m_recipientPickerTextField->addCellWithObject(
        RecipientItem::itemWithRecipient(u"Twitter"_s, u"Twitter"_s, recipient));
    // Once: a recipient the user took away stays away when the screen shows again.
    m_quipletRecipientAdded = true;
}

void ComposeController2::viewDidAppear(bool animated)
{
    KolvoController::viewDidAppear(animated);
    // A state the navigator handed over while the screen was coming on view.
    if (!m_initialState.isEmpty() && !m_hasInitialText)
        applyInitialState();
    // These two modes go straight to the picker and skip the rest, so neither text field asks for
    // the focus underneath it.
    if (m_isVicinaComposeRequest || m_isOnlineBuddiesRequest) {
        showRecipientPicker();
        return;
    }
    // The cursor goes where input is still needed: to the message when the mode supplies the
    // recipient, otherwise to the "To:" field.
    if (m_isQuipletRequest)
        m_sendBar->textEditor()->becomeFirstResponder();
    else
        m_recipientPickerTextField->becomeFirstResponder();
    m_sendBar->updateSendButton();
    m_scrollView->scrollToBottom();
    layoutViews();
}

void ComposeController2::cancel()
{
    // Without a delegate nobody is asked and the screen closes.
    KolvoControllerDelegate *target = delegate();
    if (target && !target->shouldDismissKolvoController(this))
        return;
    dismissModalViewControllerAnimated(true);
}

int ComposeController2::keyboardHeight() const
{
    return m_keyboardSize.height();
}

void ComposeController2::keyboardDidAppear(bool animated, const QRect &withBounds)
{
    KolvoController::keyboardDidAppear(animated, withBounds);
    // Only the part of the keyboard that covers this screen counts.
    QWidget *root = view();
    // The screen's bottom edge is converted to window coordinates before it is compared with the
    // keyboard's top. A bottom at 480 and a keyboard top at 264 give 216 covered; a keyboard top
    // at 500 gives -20, which is clamped to 0.
    const int bottom = root->mapTo(root->window(), QPoint(0, root->height())).y();
    m_keyboardSize =
        QSize(withBounds.width(), std::clamp(bottom - withBounds.top(), 0, root->height()));
    layoutViewsAnimated(false);
}

void ComposeController2::keyboardDidDisappear(bool animated, const QRect &withBounds)
{
    KolvoController::keyboardDidDisappear(animated, withBounds);
    m_keyboardSize = QSize();
    layoutViewsAnimated(false);
}

// Works from its arguments alone and touches no view, so it can be called without a screen. For
// height 416, keyboard 216 and bar 49, 200 is available: the bar goes to y 151 and the scroll view
// gets the 151 above it.
ComposeController2::Layout ComposeController2::layoutFor(int width, int height, int keyboardHeight,
                                                         int sendBarHeight, bool searchResultsShown)
{
    const int available = height - keyboardHeight;
    int barHeight = sendBarHeight;
    int overlap = 0;
    bool clipped = false;
    // A bar too tall for the space is cut down. With 200 available and a bar of 180, the limit is
    // 155, so the height becomes 200 - 45 + 8 = 163 and the top 200 - 163 + 4 = 41. The bar then
    // overlaps the token area by 4 and reaches 4 past the available space.
    if (barHeight > available - kToFieldHeight) {
        barHeight = available - kToFieldHeight + 8;
        overlap = 4;
        clipped = true;
    }
    Layout layout;
    layout.sendBar = QRect(0, available - barHeight + overlap, width, barHeight);
    // While results show, the bar moves down by its own height, so that its top moves from 151 to
    // 200 in the first example and it leaves the visible area to the list.
    if (searchResultsShown)
        layout.sendBar.translate(0, barHeight);
    // The 8 added for a cut bar cancels the 8 in its height, so the scroll view comes out at
    // exactly kToFieldHeight: 200 - 163 + 8 = 45.
    const int scrollHeight =
        searchResultsShown ? available : available - barHeight + (clipped ? 8 : 0);
    layout.scrollView = QRect(0, 0, width, std::max(0, scrollHeight));
    return layout;
}

void ComposeController2::layoutViews()
{
    // The right button is rebuilt on each call, which plain layoutViewsAnimated avoids; the
    // keyboard callbacks use the latter.
    createRightNavigationItem();
    layoutViewsAnimated(true);
}

void ComposeController2::layoutViewsAnimated(bool animated)
{
    // The views are missing before loadView has run, and the weak pointers turn null once they are
    // destroyed; a layout asked for then does nothing.
    if (!m_sendBar || !m_scrollView)
        return;
    QWidget *root = view();
    const int width = root->width();
    // The bar's present height is passed as the wanted one. A cut result is stable when fed back:
    // 163 with 200 available gives 163 again.
    const Layout layout = layoutFor(width, root->height(), keyboardHeight(), m_sendBar->height(),
                                    m_searchResultsShown);
    placeView(m_sendBar, layout.sendBar, animated);
    // The "To:" label and the contact-add button flank the field on its first line.
    QRect scrollFrame = layout.scrollView;
    // The order matters, because QRect::setLeft keeps the right edge and so shrinks the width.
    // From 320 it leaves 284, which setWidth then replaces with 244; the other way round the width
    // would end at 208.
    scrollFrame.setLeft(kToLabelWidth);
    scrollFrame.setWidth(std::max(0, width - kToLabelWidth - kContactAddWidth));
    // The field takes the full height its tokens need, while the scroll view around it may be
    // shorter and show only a part.
    m_recipientPickerTextField->resize(scrollFrame.width(),
                                       m_recipientPickerTextField->sizeHint().height());
    placeView(m_scrollView, scrollFrame, animated);
    if (m_contactAddButton)
        m_contactAddButton->setGeometry(width - kContactAddWidth, 0, kContactAddWidth,
                                        kToFieldHeight);
    // A cut bar overlaps the scroll view by a few pixels, so it has to be on top to be drawn
    // whole.
    m_sendBar->raise();
}

bool ComposeController2::persistView(QVariantMap &state)
{
    if (m_sendBar) {
        const QString text = m_sendBar->textEditor()->text();
        // An empty message leaves no key behind; reading a missing key gives an empty string, so
        // restoring comes to the same result.
        if (!text.isEmpty())
            state.insert(kTextKey, text);
        state.insert(kSendBarHeightKey, double(m_sendBar->height()));
    }
    QVariantList descrs;
    if (m_recipientPickerTextField) {
        for (const TableItemPtr &object : m_recipientPickerTextField->cells()) {
            const std::shared_ptr<Recipient> recipient = RecipientItem::recipientOfObject(object);
            auto *textItem = dynamic_cast<TableTextItem *>(object.get());
            // A token is saved only if it has both a recipient and a text label, as restoring
            // needs the number from one and the name from the other.
            if (!recipient || !textItem)
                continue;
            const std::shared_ptr<ChatService> service = recipient->getChatService();
            QVariantMap descr{
                {kPhoneNumberKey, recipient->phoneNumber()},
                {kChatServiceIdKey, QString::number(service ? service->serviceId() : 0)},
                {kTextKey, textItem->text()},
                {kManualEntryKey, recipient->manualEntry()}};
            // Picture and subtitle exist only on subtitle items and are written only when set; the
            // restore reads an absent key as empty.
            if (auto *subtitleItem = dynamic_cast<TableSubtitleItem *>(textItem)) {
                if (!subtitleItem->imageURL().isEmpty())
                    descr.insert(kImageUrlKey, subtitleItem->imageURL());
                if (!subtitleItem->subtitle().isEmpty())
                    descr.insert(kSubtitleKey, subtitleItem->subtitle());
            }
            descrs.append(descr);
        }
    }
    // The list is written even when it is empty, so the saved map is never empty and a restored
    // screen does not take it for "no state".
    state.insert(kCellDescrsKey, descrs);
    return KolvoController::persistView(state);
}

void ComposeController2::restoreView(const QVariantMap &state)
{
    KolvoController::restoreView(state);
    // The state is parked first. If the screen is not visible yet, viewWillAppear picks it up; if
    // it is, the state is applied at once, since no further appearance is due. Waiting initial
    // text blocks this, and the state is then dropped when that text is applied.
    m_initialState = state;
    // The navigator restores a screen it has just shown.
    if (isViewVisible() && !m_hasInitialText) {
        applyInitialState();
        layoutViewsAnimated(false);
    }
}

void ComposeController2::willAnimateRotationToInterfaceOrientation(Orientation orientation,
                                                                   double duration)
{
    createLeftNavigationItem();
    createRightNavigationItem();
    layoutViews();
    KolvoController::willAnimateRotationToInterfaceOrientation(orientation, duration);
}

void ComposeController2::didRotateFromInterfaceOrientation(Orientation fromOrientation)
{
    KolvoController::didRotateFromInterfaceOrientation(fromOrientation);
    // The work is queued for a later turn of the event loop, after the current rotation callbacks
    // have returned. By then the screen or its bar may be gone, hence the weak pointer and the
    // check inside.
    QPointer<ComposeController2> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (!self || !self->m_sendBar)
                return;
            self->m_scrollView->scrollToBottom();
            TextEditor *editor = self->m_sendBar->textEditor();
            editor->setText(editor->text());
        },
        Qt::QueuedConnection);
}
