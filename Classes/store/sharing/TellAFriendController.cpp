/*
 * Builds a scrolling column of channel buttons and turns each press into a usage event, a
 * filled-in message and a hand-over to the channel's sender. loadView creates the widgets once per
 * view, and layoutViews alone places them; it is called again on resize, rotation and appearance.
 * Results come back through callbacks that at most show a notice. The microblog's start and finish
 * notifications drive one flag, m_holdsTouches, which keeps the application's begin and end calls
 * for ignored touches in balance.
 */
#include "TellAFriendController.h"

#include "ShareButton.h"
#include "SocialPoster.h"

#include "Classes/engine/Retriever.h"
#include "Classes/shell/analytics/InAppTrackingController.h"
#include "Classes/shell/settings/Configuration.h"
#include "Classes/shell/settings/Settings.h"
#include "Classes/shell/styles/GlobalStyleSheet.h"
#include "Classes/shell/styles/HiResImage.h"
#include "Classes/shell/sync/SettingsUpdater.h"
#include "platform/foundation/Localizer.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Scheduler.h"
#include "platform/services/MicroblogSharer.h"
#include "platform/ui/app/AlertView.h"
#include "platform/ui/app/Application.h"
#include "platform/ui/app/DesktopServices.h"
#include "platform/ui/controls/ScrollView.h"
#include "platform/ui/navigation/Navigator.h"

#include <QDebug>
#include <QEvent>
#include <QLabel>

using namespace Qt::StringLiterals;
using TellAFriendMessages::Channel;

namespace {

constexpr int kMargin = 10;
constexpr int kTextHeight = 80;
constexpr int kButtonGap = 12;

// The owner of the delayed receive after away mode goes off; it runs even when the screen has
// gone meanwhile.
const char kAwayReceiveOwner = 0;

} // namespace

TellAFriendController::TellAFriendController()
{
    setTitle(Localizer::localizedString(u"Tell-A-Friend"_s));
    NotificationCenter &center = NotificationCenter::defaultCenter();
    // Both observers are registered under this object, so the destructor can drop them with one
    // call. They are in place before the view is loaded, because they touch the flag and the
    // application but no widget.
    center.addObserver(this, MicroblogSharer::kActivityStartedNotification,
                       [this](const Notification &) { disableUI(); });
    center.addObserver(this, MicroblogSharer::kActivityFinishedNotification,
                       [this](const Notification &) { enableUI(); });
}

TellAFriendController::~TellAFriendController()
{
    // The observers go before the final enableUI: a start notification arriving after it would
    // take a new hold on touches that nothing would release.
    NotificationCenter::defaultCenter().removeObserver(this);
    // The view outlives this part of the screen; its last events must not reach it.
    if (m_scrollView)
        m_scrollView->removeEventFilter(this);
    // A post still in flight must not leave the whole application deaf to touches.
    enableUI();
}

void TellAFriendController::loadView()
{
    m_scrollView = new ScrollView;
    m_scrollView->setBackgroundColor(GlobalStyleSheet().darkBackgroundColor());
    // The filter is installed before the label exists, so a resize sent during setView may reach
    // layoutViews early; its null check on the label lets that pass.
    m_scrollView->installEventFilter(this);
    setView(m_scrollView);

    QWidget *content = m_scrollView->contentView();
    m_textView = new QLabel(content);
    m_textView->setObjectName(u"tellAFriendText"_s);
    // Plain text keeps a client name containing markup characters from being rendered as rich
    // text.
    m_textView->setTextFormat(Qt::PlainText);
    // The label lets presses and drags through to the scroll view beneath it, so the text area
    // does not block scrolling.
    m_textView->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_textView->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_textView->setWordWrap(true);
    QFont font = m_textView->font();
    font.setPixelSize(16);
    m_textView->setFont(font);
    m_textView->setStyleSheet(u"color: white; background: transparent;"_s);
    const QString client = Settings::sharedInstance().clientName();
    // The format has two placeholders, one per line of the text, and the client name fills both.
    m_textView->setText(Localizer::localizedFormat(
        u"Tell your friends about %@!\nShare your %@ number!"_s, {client, client}));
    // Buttons must exist before the layout pass, which gives them their geometry and shows them.
    addShareButtons();
    layoutViews();
}

void TellAFriendController::addShareButtons()
{
    // One row of the table that drives button creation. A null foreground selects the title
    // instead of a picture; the object name identifies the button in the widget tree.
    struct ChannelButton
    {
        const char *background;
        const char *foreground;
        QString title;
        void (TellAFriendController::*action)();
        const char *name;
    };
    // The list order is the order on screen, from top to bottom. The rows with a picture leave the
    // title empty because it would not be painted.
    QList<ChannelButton> channels = {
        {"facebook-btn.png",
         "facebook-btn-logo.png",
         {},
         &TellAFriendController::shareViaFacebook,
         "facebookButton"},
        {"twitter-btn.png",
         "twitter-btn-logo.png",
         {},
         &TellAFriendController::shareViaTwitter,
         "twitterButton"},
        {"orange-btn.png",
         "themes/whiteout/whiteout-navbar.png",
         {},
         &TellAFriendController::shareViaText,
         "textButton"},
    };
    // The desktop's mail program writes the e-mail; without one there is nothing to offer.
    if (DesktopServices::hasHandlerForScheme(u"mailto"_s))
        channels.append({"green-btn.png", nullptr, Localizer::localizedString(u"Email"_s),
                         &TellAFriendController::shareViaEmail, "emailButton"});

    for (const ChannelButton &channel : channels) {
        const QImage background = HiResImage::imageNamed(QString::fromLatin1(channel.background));
        // The content view is the parent and owns the button; m_buttons only watches it.
        auto *button =
            new ShareButton(StretchableImage(background, 11, 0), m_scrollView->contentView());
        button->setObjectName(QString::fromLatin1(channel.name));
        if (channel.foreground)
            button->setForegroundImage(
                HiResImage::imageNamed(QString::fromLatin1(channel.foreground)));
        else
            button->setText(channel.title);
        // The member pointer from the table is the slot, so a new channel needs a row here and a
        // handler with no arguments.
        connect(button, &QAbstractButton::clicked, this, channel.action);
        m_buttons.append(button);
    }
}

// The content view may destroy its buttons with itself, which turns their QPointers null. Dead
// entries are left out, so callers can use each returned pointer without checking it.
QList<ShareButton *> TellAFriendController::shareButtons() const
{
    QList<ShareButton *> buttons;
    for (const QPointer<ShareButton> &button : m_buttons) {
        if (button)
            buttons.append(button);
    }
    return buttons;
}

// Stacks the text and the buttons at the current width. With a width of 320 the text takes x 10, y
// 10, 300 by 80; a first button 50 high then sits at y 92 and ends at 142, and the second starts
// at 154. The height of the content is the end of the last button, without a margin below it.
void TellAFriendController::layoutViews()
{
    if (!m_scrollView || !m_textView)
        return;
    const int width = m_scrollView->width();
    m_textView->setGeometry(kMargin, kMargin, width - 2 * kMargin, kTextHeight);
    // The first button sits the gap below the text's height, each next one the gap below the one
    // before.
    int y = kTextHeight + kButtonGap;
    // QRect::bottom() is top + height - 1, here 10 + 80 - 1 = 89, so one is added to get the true
    // lower edge, 90. This is the content's height when there are no buttons.
    int bottom = m_textView->geometry().bottom() + 1;
    for (ShareButton *button : shareButtons()) {
        const int height = button->sizeHint().height();
        button->setGeometry(kMargin, y, width - 2 * kMargin, height);
        // A child widget added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        button->show();
        bottom = y + height;
        y = bottom + kButtonGap;
    }
    m_scrollView->setContentSize(QSize(width, bottom));
}

bool TellAFriendController::eventFilter(QObject *watched, QEvent *event)
{
    // Only the layout reacts here; the event still goes to the base class, whose answer decides
    // whether it is consumed.
    if (event->type() == QEvent::Resize && watched == m_scrollView)
        layoutViews();
    return ViewController::eventFilter(watched, event);
}

void TellAFriendController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    // The layout runs before the away check, since that check returns early whenever away mode is
    // off.
    layoutViews();
    Settings &settings = Settings::sharedInstance();
    if (!settings.away())
        return;
    // This screen is the alert's delegate, so the answer arrives in alertViewClickedButtonAtIndex,
    // which recognizes the alert by its tag.
    auto *alert =
        new AlertView(Localizer::localizedString(u"Notice: Tarnel is ON"_s),
                      Localizer::localizedString(u"Would you like to turn Tarnel off?"_s), this,
                      Localizer::localizedString(u"No"_s), {Localizer::localizedString(u"Yes"_s)});
    alert->setTag(kAwayAlertTag);
    alert->show();
    settings.setAwayWarningIssued(true);
}

void TellAFriendController::willAnimateRotationToInterfaceOrientation(Orientation orientation,
                                                                      double duration)
{
    ViewController::willAnimateRotationToInterfaceOrientation(orientation, duration);
    layoutViews();
}

void TellAFriendController::alertViewClickedButtonAtIndex(AlertView *alertView, int buttonIndex)
{
    // Only a positive index counts as consent, so "No" at index 0 and negative indexes leave away
    // mode on.
    if (alertView->tag() != kAwayAlertTag || buttonIndex <= 0)
        return;
    // The setting changes before the updater is queued, so the upload already finds away mode off.
    Settings::sharedInstance().setAway(false);
    SettingsUpdater::settingsUpdaterWithDb(nullptr)->addToQueue();
    // The callback captures nothing and calls a static method, so it stays valid after this screen
    // has been destroyed.
    Scheduler::shared().performAfterDelay(1.0, &kAwayReceiveOwner, [] { getMessages(); });
}

void TellAFriendController::getMessages()
{
    Retriever::retriever()->addToQueue();
}

void TellAFriendController::track(Channel channel)
{
    InAppTrackingController::sharedInstance().trackInAppStatsWithAttribute(
        u"Tell a Friend"_s, u"Clicked"_s, TellAFriendMessages::eventValue(channel));
}

// Takes localization keys, not finished text. The alert has no delegate, so its "OK" is not
// reported back to this screen.
void TellAFriendController::showNotice(const QString &titleKey, const QString &messageKey)
{
    auto *alert =
        new AlertView(Localizer::localizedString(titleKey), Localizer::localizedString(messageKey),
                      nullptr, Localizer::localizedString(u"OK"_s));
    alert->setTag(kNoticeAlertTag);
    alert->show();
}

void TellAFriendController::shareViaFacebook()
{
    // Counting comes first, so a press is recorded even when no poster is bound and nothing can be
    // sent.
    track(Channel::Facebook);
    // The local shared_ptr keeps the poster alive for the whole call, even if another one is bound
    // meanwhile.
    const std::shared_ptr<SocialPoster> poster = SocialPoster::shared();
    if (!poster) {
        qWarning() << "Tell-a-friend: no social network poster is bound";
        showNotice(u"oops"_s, u"Facebook posting is not available"_s);
        return;
    }
    SocialInvitation invitation;
    invitation.prompt = Localizer::localizedFormat(u"Tell your friends about %@"_s,
                                                   {Settings::sharedInstance().clientName()});
    invitation.attachment = TellAFriendMessages::socialAttachment();
    invitation.message = TellAFriendMessages::messageForChannel(Channel::Facebook);
    // Passing this as the context is what makes the captured pointer valid: the poster's contract
    // drops the callback once the context is gone. Posted and Cancelled stay silent, and only
    // Failed shows a notice.
    poster->postInvitation(invitation, this, [this](SocialPoster::Outcome outcome) {
        if (outcome == SocialPoster::Outcome::Failed)
            showNotice(u"oops"_s, u"Your post could not be sent"_s);
    });
}

void TellAFriendController::shareViaTwitter()
{
    track(Channel::Twitter);
    MicroblogSharer &sharer = MicroblogSharer::sharedInstance();
    // The endpoint is read from the configuration on each press and set before the text is shared,
    // so a changed address applies to the next post.
    sharer.configure(Configuration::microblogPostUrl());
    sharer.shareText(TellAFriendMessages::messageForChannel(Channel::Twitter), this,
                     [this](const EndpointOutcome &outcome) {
                         if (outcome.result == EndpointOutcome::Result::Succeeded)
                             showNotice(u"Posted"_s, u"Your invitation was posted"_s);
                         else
                             showNotice(u"oops"_s, u"Your post could not be sent"_s);
                     });
}

void TellAFriendController::shareViaText()
{
    track(Channel::Text);
    Navigator::sharedInstance().openURL(
        TellAFriendMessages::composeURL(TellAFriendMessages::messageForChannel(Channel::Text)));
}

void TellAFriendController::shareViaEmail()
{
    track(Channel::Email);
    // Asked again although the button's existence depended on it: the mail program may have gone
    // since the view was loaded, and this method is public.
    if (!DesktopServices::hasHandlerForScheme(u"mailto"_s)) {
        showNotice(u"oops"_s, u"Your device is not configured for Email"_s);
        return;
    }
    const QString subject =
        Localizer::localizedFormat(u"My Number"_s, {Settings::sharedInstance().clientName()});
    const QUrl mail = TellAFriendMessages::mailtoURL(
        subject, TellAFriendMessages::messageForChannel(Channel::Email));
    // Having a handler does not guarantee that it starts, so a failed launch gives the same notice
    // as a missing program.
    DesktopServices::openUrl(mail, this, [this](bool opened) {
        if (!opened)
            showNotice(u"oops"_s, u"Your device is not configured for Email"_s);
    });
}

// The flag makes repeated starts count once. Two start notifications followed by one finish give
// one begin and one end, so touches come back.
void TellAFriendController::disableUI()
{
    if (m_holdsTouches)
        return;
    m_holdsTouches = true;
    Application::sharedInstance().beginIgnoringInteractionEvents();
}

void TellAFriendController::enableUI()
{
    // Without this check, a finish with no matching start, or the destructor's call, would end a
    // hold that this screen never took.
    if (!m_holdsTouches)
        return;
    m_holdsTouches = false;
    Application::sharedInstance().endIgnoringInteractionEvents();
}

bool TellAFriendController::persistView(QVariantMap &)
{
    return false;
}
