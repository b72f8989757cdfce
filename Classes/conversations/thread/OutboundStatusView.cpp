/*
 * Shows a status icon for an outgoing message and turns a tap on it into an explanation sheet,
 * with a retry for a failed one. The icon is settled in the constructor, while the sheet's title
 * and the retry read the status and the network again when they are needed. A press and release
 * inside the badge lead to clicked(), which opens the sheet with the badge as its delegate; the
 * sheet's answer comes back through actionSheetClickedButtonAtIndex(). The retry action is one
 * function shared by all badges.
 */
#include "OutboundStatusView.h"

#include "Classes/engine/Sender.h"
#include "Classes/shell/settings/Settings.h"
#include "Classes/shell/styles/HiResImage.h"
#include "platform/foundation/Localizer.h"
#include "platform/ui/app/ActionSheet.h"
#include "platform/ui/navigation/Navigator.h"
#include "platform/ui/navigation/ViewController.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>

namespace {

bool networkReachable()
{
    // The shared pointer is held in a local so the object lives through the call; when the
    // settings have none, the static query answers instead.
    const std::shared_ptr<Reachability> reachability = Settings::sharedInstance().reachability();
    const Reachability::NetworkStatus status =
        reachability ? reachability->currentReachabilityStatus() : Reachability::networkStatus();
    return status != Reachability::NotReachable;
}

// Returned by reference, so setRetry() replaces the function for every badge, existing ones
// included. As a function-local static it is built at first use and does not depend on the order
// of static initialization.
OutboundStatusView::Retry &retryAction()
{
    static OutboundStatusView::Retry retry = &OutboundStatusView::retryMessage;
    return retry;
}

} // namespace

OutboundStatusView::OutboundStatusView(int messageStatus, int clientMessageId, QWidget *parent)
    : QWidget(parent), m_messageStatus(messageStatus), m_clientMessageId(clientMessageId)
{
    setFixedSize(kSize, kSize);
    setAttribute(Qt::WA_TranslucentBackground);
    // Later calls of setMessageStatus() change the sheet and the retry but not this icon; a new
    // icon needs a new badge.
    m_iconName = iconNameForStatus(messageStatus, networkReachable());
    if (!m_iconName.isEmpty()) {
        m_icon = new QLabel(this);
        m_icon->setGeometry(0, 0, kSize, kSize);
        m_icon->setScaledContents(true);
        m_icon->setPixmap(QPixmap::fromImage(HiResImage::imageNamed(m_iconName)));
        // Taps go to the badge, not the picture.
        m_icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
}

QString OutboundStatusView::iconNameForStatus(int status, bool reachable)
{
    switch (status) {
    case KolvoMessage::MessageStatusError:
        return QStringLiteral("error-24x24.png");
    case KolvoMessage::MessageStatusDelivered:
        return {};
    case KolvoMessage::MessageStatusUnsent:
        // An unsent message with a network shows no icon.
        return reachable ? QString() : QStringLiteral("noInternet-24x24.png");
    default:
        return QStringLiteral("unknownStatus-24x24.png");
    }
}

QString OutboundStatusView::titleForStatus(int status, bool reachable)
{
    // Tested before the switch because the unsent case there would otherwise win; for other
    // statuses the network makes no difference.
    if (!reachable && status == KolvoMessage::MessageStatusUnsent)
        return Localizer::localizedString(QStringLiteral("message_status_no_internet"));
    switch (status) {
    case KolvoMessage::MessageStatusPending:
        return Localizer::localizedString(QStringLiteral("message_status_pending"));
    case KolvoMessage::MessageStatusUnsent:
        return Localizer::localizedString(QStringLiteral("message_status_unsent"));
    case KolvoMessage::MessageStatusError:
        return Localizer::localizedString(QStringLiteral("message_status_error"));
    default:
        // The status number is put into the text, so a value without a case can still be told
        // apart.
        return Localizer::localizedFormat(QStringLiteral("message_status_unknown"), {status});
    }
}

void OutboundStatusView::clicked()
{
    QStringList others;
    if (m_messageStatus == KolvoMessage::MessageStatusError)
        others << Localizer::localizedString(QStringLiteral("TRY AGAIN"));
    auto *sheet =
        new ActionSheet(titleForStatus(m_messageStatus, networkReachable()), this,
                        Localizer::localizedString(QStringLiteral("OK")), QString(), others);
    // The sheet goes over the top screen's view when there is one, and otherwise over the badge's
    // own window.
    QWidget *host = nullptr;
    if (ViewController *top = Navigator::sharedInstance().topViewController())
        host = top->view();
    sheet->showInView(host ? host : window());
}

void OutboundStatusView::setRetry(Retry retry)
{
    // An empty function restores the default, so the stored one can be called without a check;
    // calling an empty std::function would throw.
    retryAction() = retry ? std::move(retry) : Retry(&OutboundStatusView::retryMessage);
}

void OutboundStatusView::retryMessage(int clientMessageId)
{
    Sender::resendMessage(clientMessageId);
}

void OutboundStatusView::actionSheetClickedButtonAtIndex(ActionSheet *actionSheet, int buttonIndex)
{
    if (!actionSheet || buttonIndex < 0 || buttonIndex >= actionSheet->numberOfButtons())
        return;
    // The button is known by its title and not its position, so the order of buttons in the sheet
    // does not matter. Both lookups must use the same key as clicked(). The status is tested again
    // because it may have been changed while the sheet was open.
    if (m_messageStatus != KolvoMessage::MessageStatusError ||
        actionSheet->buttonTitleAtIndex(buttonIndex) !=
            Localizer::localizedString(QStringLiteral("TRY AGAIN")))
        return;
    // Copied first: the retry redraws the thread, which may replace this badge.
    const int clientMessageId = m_clientMessageId;
    retryAction()(clientMessageId);
}

void OutboundStatusView::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    // An accepted press is not passed to the parent widget, and it makes this badge the receiver
    // of the matching release.
    event->accept();
}

void OutboundStatusView::mouseReleaseEvent(QMouseEvent *event)
{
    // A release outside the badge cancels the tap, since Qt sends the release to the pressed
    // widget wherever the pointer is.
    const bool inside = rect().contains(event->position().toPoint());
    const bool wasPressed = m_pressed;
    // Cleared before clicked() runs, so no press is left over whatever the sheet does.
    m_pressed = false;
    event->accept();
    if (wasPressed && inside && event->button() == Qt::LeftButton)
        clicked();
}
