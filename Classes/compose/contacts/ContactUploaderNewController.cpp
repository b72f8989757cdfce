/*
 * Lays out the screen and runs an upload as a chain of callbacks: the tap fades the bar in, the
 * end of the fade starts the build, the finished document becomes a POST request, and that
 * request's callbacks end the run. Endings go through endUpload(), which clears m_uploading and
 * turns the button on again. The build and the sending share m_progress, so the bar fills once for
 * each. Callbacks that can outlive the screen hold a guarded pointer and test it first.
 */
#include "ContactUploaderNewController.h"

#include "ContactsDocument.h"

#include "Classes/shell/network/ApiRequest.h"
#include "Classes/shell/settings/Settings.h"
#include "Classes/shell/styles/GlobalStyleSheet.h"
#include "Classes/shell/styles/HiResImage.h"
#include "platform/foundation/Localizer.h"
#include "platform/net/NetworkError.h"
#include "platform/services/AddressBook.h"
#include "platform/ui/app/AlertView.h"
#include "platform/ui/app/Animation.h"
#include "platform/ui/controls/ProgressView.h"
#include "platform/ui/controls/ScrollView.h"
#include "platform/ui/navigation/Navigator.h"
#include "platform/ui/styles/StretchableImage.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

constexpr int kMargin = 10;
constexpr int kTextHeight = 225;
constexpr double kFadeSeconds = 0.25;

// The green button: the bundle picture stretched between its caps, a bold title with a dark
// shadow one point above.
class UploadGreenButton : public QPushButton
{
public:
    explicit UploadGreenButton(QWidget *parent)
        : QPushButton(parent), m_background(HiResImage::imageNamed(u"green-btn.png"_s), 11, 0)
    {
        QFont bold = font();
        bold.setPixelSize(18);
        bold.setBold(true);
        setFont(bold);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // A pressed or disabled button has its picture dimmed to 60%. The opacity goes back to 1
        // before the text, so the title stays solid.
        if (!isEnabled() || isDown())
            painter.setOpacity(0.6);
        m_background.draw(painter, QRectF(rect()));
        painter.setOpacity(1);
        painter.setFont(font());
        painter.setPen(Qt::black);
        // The shadow is drawn first so that the title covers all of it but the upper edge.
        painter.drawText(rect().translated(0, -1), Qt::AlignCenter, text());
        painter.setPen(isEnabled() ? Qt::white : QColor(220, 220, 220));
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    StretchableImage m_background;
};

QLabel *whiteLabel(QWidget *parent, int pixelSize)
{
    auto *label = new QLabel(parent);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
    label->setAlignment(Qt::AlignCenter);
    // Lets the dark background of the scroll view show behind the white text.
    label->setAttribute(Qt::WA_TranslucentBackground);
    return label;
}

} // namespace

ContactUploaderNewController::ContactUploaderNewController(QObject *parent) : ViewController(parent)
{
    setTitle(Localizer::localizedString(u"Upload Contacts"_s));
}

// Members are destroyed in reverse order of declaration, so m_requests would go before m_builder.
// Cancelling the build first keeps a finished document from reaching a request owner that is
// already gone.
ContactUploaderNewController::~ContactUploaderNewController()
{
    // The build stops and its thread is gone before the widgets are; the owner then cancels the
    // request silently.
    m_builder.cancel();
}

void ContactUploaderNewController::loadView()
{
    auto *scroll = new ScrollView;
    scroll->setBackgroundColor(GlobalStyleSheet::current()->darkBackgroundColor());
    m_scrollView = scroll;
    QWidget *content = scroll->contentView();

    m_textView = whiteLabel(content, 16);
    m_textView->setObjectName(u"uploadContactsText"_s);
    m_textView->setWordWrap(true);
    m_textView->setTextInteractionFlags(Qt::NoTextInteraction);
    m_textView->setText(Localizer::localizedString(u"upload_contacts_subtitle"_s));
    addShareButtons(content);
    // Installed after the subviews exist, because each resize of the scroll view lays them out
    // again.
    scroll->installEventFilter(this);
    setView(scroll);
    // The first layout is done by hand, without waiting for a resize event.
    layoutSubviews();
}

void ContactUploaderNewController::addShareButtons(QWidget *content)
{
    m_progressView = new ProgressView(ProgressView::Style::Default, content);
    m_progressView->setObjectName(u"uploadContactsProgress"_s);
    // Alpha 0 hides the bar and the label but leaves them in the layout, so showing them later
    // moves nothing.
    Animation::setAlpha(m_progressView, 0);
    m_activityLabel = whiteLabel(content, 10);
    m_activityLabel->setObjectName(u"uploadContactsStep"_s);
    m_activityLabel->setText(Localizer::localizedString(u"preparing upload"_s));
    Animation::setAlpha(m_activityLabel, 0);
    m_button = new UploadGreenButton(content);
    m_button->setObjectName(u"addContactsButton"_s);
    m_button->setText(Localizer::localizedString(u"ADD CONTACTS"_s));
    connect(m_button, &QPushButton::clicked, this, &ContactUploaderNewController::startUpload);
}

bool ContactUploaderNewController::eventFilter(QObject *watched, QEvent *event)
{
    // Qt updates a widget's size before it sends the resize event, so the layout already reads the
    // new width. The event is still passed on to the scroll view.
    if (watched == m_scrollView && event->type() == QEvent::Resize)
        layoutSubviews();
    return ViewController::eventFilter(watched, event);
}

void ContactUploaderNewController::layoutSubviews()
{
    // The cast gives null once the scroll view's destructor has got down to its QWidget part, so a
    // late event ends here instead of using a half-destroyed view.
    auto *scroll = qobject_cast<ScrollView *>(m_scrollView.data());
    if (!scroll || !m_textView || !m_progressView || !m_activityLabel || !m_button)
        return;
    // The three keep their side margins whatever the width.
    const int width = std::max(0, scroll->width() - 2 * kMargin);
    m_textView->setGeometry(kMargin, kMargin, width, kTextHeight);
    // With a text height of 225, y is 237: the bar is at 247, the label at 262 and the button at
    // 287. A view 320 wide gives each of them a width of 300.
    const int y = kTextHeight + 12;
    m_progressView->setGeometry(kMargin, y + 10, width, 10);
    m_activityLabel->setGeometry(kMargin, y + 25, width, 15);
    m_button->setGeometry(kMargin, y + 50, width, 45);
    // QRect::bottom() is the last row inside the rectangle, hence the 1: a button from 287 with
    // height 45 ends at row 331, and the content is 332 high. The content is as wide as the view,
    // so there is nothing to scroll sideways.
    scroll->setContentSize(QSize(scroll->width(), m_button->geometry().bottom() + 1));
}

void ContactUploaderNewController::startUpload()
{
    // The method is public, so the disabled button alone would not stop a second run.
    if (m_uploading)
        return;
    m_uploading = true;
    // Left set by an earlier run, this would suppress the confirmation of a good one.
    m_replyHadError = false;
    m_button->setEnabled(false);
    setProgress(0);
    updateProgressView();
    m_activityLabel->setText(Localizer::localizedString(u"preparing upload"_s));
    fadeProgressViewIn();
}

void ContactUploaderNewController::fadeProgressViewIn()
{
    const QPointer<ContactUploaderNewController> self(this);
    Animation::fade(m_activityLabel, 1, kFadeSeconds);
    // The build waits for the end of this fade, so the bar is fully visible before it moves. By
    // then the screen may be gone or the run over, and both are tested.
    Animation::fade(m_progressView, 1, kFadeSeconds, [self] {
        if (self && self->m_uploading)
            self->uploadContacts();
    });
}

void ContactUploaderNewController::fadeProgressViewOut()
{
    Animation::fade(m_progressView, 0, kFadeSeconds);
    Animation::fade(m_activityLabel, 0, kFadeSeconds);
}

void ContactUploaderNewController::uploadContacts()
{
    // The blacklist is read here, on the main thread, and handed to the build as a value.
    const std::optional<QStringList> blacklist = ContactsDocument::blacklistFromSetting(
        Settings::sharedInstance().getInitializedSettingForKey(u"BlacklistedContacts"_s));
    const QPointer<ContactUploaderNewController> self(this);
    // Both callbacks touch widgets or send the request, so they have to arrive on the main thread.
    // The address book goes in as a snapshot taken here.
    const bool started = m_builder.start(
        AddressBook::sharedInstance().snapshot(), blacklist,
        [self](float progress) {
            if (!self)
                return;
            self->setProgress(progress);
            self->updateProgressView();
        },
        [self](const QByteArray &document) {
            if (self)
                self->sendDocument(document);
        });
    // Neither callback ends the run, so it has to be ended here; otherwise m_uploading would stay
    // set and the button off.
    if (!started) {
        // Without access to the address book there is nothing to send.
        endUpload(Localizer::localizedString(u"upload_contacts_no_address_book"_s));
    }
}

void ContactUploaderNewController::sendDocument(const QByteArray &document)
{
    auto request = ApiRequest::apiRequestWithMethodName(kMethodName, this);
    request->setHttpMethod(u"POST"_s);
    // The same name serves as the form field and as the file name.
    request->addFile(kFileName, kFileName, u"text/xml"_s, document);
    // The request is moved into m_requests, which owns it from here on, so it must not be used
    // after this line.
    m_requests.send(std::move(request));
}

void ContactUploaderNewController::updateProgressView()
{
    if (m_progressView)
        m_progressView->setProgress(m_progress);
}

bool ContactUploaderNewController::handledApiRequestError(ApiRequest *, const ApiRequestError &)
{
    // The request layer reports it as usual; the screen only has to know not to confirm.
    m_replyHadError = true;
    return false;
}

void ContactUploaderNewController::requestDidUploadData(URLRequest *, qint64 bytesSent,
                                                        qint64 bytesTotal)
{
    // An unknown or empty total has no fraction, and the bar stays where it is.
    if (bytesTotal <= 0)
        return;
    // The division is done in double because float cannot hold large byte counts exactly: 512 of
    // 2048 bytes gives 0.25.
    setProgress(float(double(bytesSent) / double(bytesTotal)));
    updateProgressView();
    if (bytesSent >= bytesTotal)
        m_activityLabel->setText(Localizer::localizedString(u"waiting for response"_s));
}

void ContactUploaderNewController::requestDidFinishLoad(URLRequest *)
{
    // Runs before the error check so that a refused upload also frees the button. The empty text
    // means no failure alert.
    endUpload({});
    // A reply that carries an error was not an upload: its alert is the request layer's.
    if (m_replyHadError)
        return;
    m_confirmation = new AlertView(Localizer::localizedString(u"ADD CONTACTS"_s),
                                   Localizer::localizedString(u"upload_contacts_done_subtitle"_s),
                                   this, Localizer::localizedString(u"OK"_s));
    m_confirmation->show();
}

void ContactUploaderNewController::didFailLoadWithError(URLRequest *, const NetworkError &error)
{
    // The system's description, when there is one, follows the general text after a blank line.
    QString message = Localizer::localizedString(u"upload_contacts_failed"_s);
    if (!error.localizedDescription.isEmpty())
        message += u"\n\n"_s + error.localizedDescription;
    endUpload(message);
}

void ContactUploaderNewController::requestDidCancelLoad(URLRequest *)
{
    // A cancelled request has no error of its own to describe, so the general text is shown alone.
    endUpload(Localizer::localizedString(u"upload_contacts_failed"_s));
}

void ContactUploaderNewController::endUpload(const QString &failureMessage)
{
    // Cleared before the fade, so the handler of a fade-in still under way finds the run over and
    // starts no build.
    m_uploading = false;
    fadeProgressViewOut();
    if (m_button)
        m_button->setEnabled(true);
    if (!failureMessage.isEmpty()) {
        // Without a delegate, dismissing a failure never reaches
        // alertViewDidDismissWithButtonIndex(), so it does not open the launcher.
        auto *alert = new AlertView(Localizer::localizedString(u"ADD CONTACTS"_s), failureMessage,
                                    nullptr, Localizer::localizedString(u"OK"_s));
        alert->show();
    }
}

// The button index is ignored: however the confirmation is dismissed, the upload counts as
// confirmed.
void ContactUploaderNewController::alertViewDidDismissWithButtonIndex(AlertView *, int)
{
    // Only the confirmation has the screen as its delegate.
    Q_EMIT uploadConfirmed();
    // Static members only from here: what the signal started may have closed the screen.
    Navigator::sharedInstance().openURL(kFeaturesURL);
}
