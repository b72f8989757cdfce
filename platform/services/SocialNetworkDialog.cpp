/*
 * Runs one form from display to its outcome and leaves the form's content to subclasses.
 * pressAction asks the subclass for a path and fields, posts them through a URLRequest and
 * returns; the answer arrives later in requestDidFinishLoad or didFailLoadWithError. A refusal
 * text goes to the status line with the action enabled again, while an accepted answer goes on to
 * close, as Cancel does. Once m_closed is set, presses and further closes do nothing. One list,
 * shared by all dialogs, tracks those on show.
 */
#include "SocialNetworkDialog.h"

#include "SocialNetworkDialogDelegate.h"
#include "SocialNetworkSession.h"
#include "platform/net/URLRequest.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace {

enum SocialDialogOutcome { SocialDialogSucceeded, SocialDialogCancelled, SocialDialogFailed };

// Never destroyed: owners of dialogs that outlive main (shared instances) still read it at exit.
QList<SocialNetworkDialog *> &openSocialDialogList()
{
    static auto *list = new QList<SocialNetworkDialog *>;
    return *list;
}

// The dimmed backdrop behind the panel.
class SocialDialogBackdrop : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // Alpha 140 of 255 lays about 55% black over the host, so the window stays visible
        // underneath.
        painter.fillRect(rect(), QColor(0, 0, 0, 140));
    }
};

} // namespace

SocialNetworkDialog::SocialNetworkDialog(SocialNetworkSession *session, const QString &title,
                                         const QString &actionTitle)
    : m_session(session)
{
    setAttribute(Qt::WA_StyledBackground, false);
    auto *backdrop = new SocialDialogBackdrop(this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(backdrop);
    auto *centring = new QVBoxLayout(backdrop);
    centring->setContentsMargins(12, 40, 12, 40);

    m_panel = new QWidget(backdrop);
    m_panel->setObjectName(QStringLiteral("SocialDialogPanel"));
    m_panel->setAutoFillBackground(true);
    QPalette palette = m_panel->palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::black);
    m_panel->setPalette(palette);
    // With vertical alignment set, the panel takes its natural height in the middle instead of
    // stretching; the margins above keep it 12 pixels from the sides.
    centring->addWidget(m_panel, 0, Qt::AlignVCenter);

    auto *layout = new QVBoxLayout(m_panel);
    layout->setContentsMargins(0, 0, 0, 10);
    m_title = new QLabel(title, m_panel);
    m_title->setObjectName(QStringLiteral("SocialDialogTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setStyleSheet(
        QStringLiteral("background: #3b5998; color: white; font-weight: bold; padding: 8px;"));
    layout->addWidget(m_title);

    // Subclasses fill this layout from their constructors. Widgets added to it are reparented to
    // the panel, so passing the dialog itself as their parent at first is fine.
    m_content = new QVBoxLayout;
    m_content->setContentsMargins(10, 6, 10, 0);
    layout->addLayout(m_content);

    m_status = new QLabel(m_panel);
    m_status->setObjectName(QStringLiteral("SocialDialogStatus"));
    m_status->setTextFormat(Qt::PlainText);
    m_status->setWordWrap(true);
    m_status->setContentsMargins(10, 4, 10, 4);
    m_status->hide();
    layout->addWidget(m_status);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(10, 0, 10, 0);
    m_cancelButton = new QPushButton(tr("Cancel"), m_panel);
    m_cancelButton->setObjectName(QStringLiteral("SocialDialogCancel"));
    m_actionButton = new QPushButton(actionTitle, m_panel);
    m_actionButton->setObjectName(QStringLiteral("SocialDialogAction"));
    m_actionButton->setDefault(true);
    buttons->addWidget(m_cancelButton);
    buttons->addStretch();
    buttons->addWidget(m_actionButton);
    layout->addLayout(buttons);

    connect(m_cancelButton, &QPushButton::clicked, this, &SocialNetworkDialog::pressCancel);
    connect(m_actionButton, &QPushButton::clicked, this, &SocialNetworkDialog::pressAction);
}

SocialNetworkDialog::~SocialNetworkDialog()
{
    // A dialog can be destroyed without passing through close, for example together with its host,
    // and the list must not keep a dangling pointer to it.
    openSocialDialogList().removeAll(this);
}

QList<SocialNetworkDialog *> SocialNetworkDialog::openDialogs()
{
    return openSocialDialogList();
}

void SocialNetworkDialog::show(QWidget *host)
{
    if (host) {
        // Changing the parent hides a widget, so this has to come before QWidget::show below. The
        // event filter then lets the dialog follow later size changes of the host.
        setParent(host);
        setGeometry(host->rect());
        host->installEventFilter(this);
    }
    // Showing a dialog a second time keeps its place in the list, which preserves the oldest-first
    // order.
    if (!openSocialDialogList().contains(this))
        openSocialDialogList().append(this);
    QWidget::show();
    raise();
}

bool SocialNetworkDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    // The host's event is observed and passed on, so the host still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

QString SocialNetworkDialog::title() const
{
    return m_title->text();
}

QString SocialNetworkDialog::statusText() const
{
    // isHidden reports the label's own state, not that of its parents, so the text can be read
    // even while the dialog is not on screen.
    return m_status->isHidden() ? QString() : m_status->text();
}

void SocialNetworkDialog::setStatusText(const QString &text, bool isError)
{
    m_status->setText(text);
    m_status->setStyleSheet(isError ? QStringLiteral("color: #b00020;")
                                    : QStringLiteral("color: #555555;"));
    m_status->setVisible(!text.isEmpty());
}

bool SocialNetworkDialog::isSending() const
{
    return m_request && m_request->isLoading();
}

void SocialNetworkDialog::setSending(bool sending)
{
    m_actionButton->setEnabled(!sending);
    if (sending)
        setStatusText(tr("Connecting..."), false);
}

void SocialNetworkDialog::pressAction()
{
    // Return in a text field can also lead here, without the disabled button in between, so a
    // second post is stopped by this test and not by the button alone.
    if (m_closed || isSending())
        return;
    QString refusal;
    const QString path = actionPath();
    // The refusal text, not an empty map, is what stops the action. A subclass may change its
    // widgets in this call, as the login form does when it clears the password.
    const QVariantMap fields = actionFields(&refusal);
    if (!refusal.isEmpty()) {
        setStatusText(refusal, true);
        return;
    }
    // The session is held by a QPointer and becomes null if it is destroyed while the dialog is
    // open, so it is tested on each press.
    if (!m_session || !SocialNetworkSession::isAcceptableUrl(m_session->endpointUrl()) ||
        path.isEmpty()) {
        setStatusText(tr("The social network cannot be reached"), true);
        return;
    }
    QString url = m_session->endpointUrl();
    if (!url.endsWith(u'/'))
        url += u'/';
    // The cast is needed because URLRequestDelegate is a private base: the conversion is allowed
    // here but not inside make_unique.
    m_request = std::make_unique<URLRequest>(url + path, static_cast<URLRequestDelegate *>(this));
    m_request->setHttpMethod(QStringLiteral("POST"));
    QVariantMap all = fields;
    // Inserted after the subclass's fields, so the session's key replaces a field of the same
    // name.
    all.insert(QStringLiteral("api_key"), m_session->apiKey());
    m_request->parameters() = all;
    setSending(true);
    m_request->send();
}

void SocialNetworkDialog::pressCancel()
{
    if (m_closed)
        return;
    // The dialog lives on until its deferred deletion, so it detaches from the request first; a
    // late answer must not reach a cancelled form.
    if (m_request)
        m_request->setDelegate(nullptr);
    willCancel();
    close(SocialDialogCancelled);
}

void SocialNetworkDialog::requestDidFinishLoad(URLRequest *request)
{
    const QJsonDocument document = QJsonDocument::fromJson(request->responseData());
    const QVariantMap reply = document.object().toVariantMap();
    // The request is still running this callback, so destroying it here would pull it from under
    // its own call. The timer is tied to the dialog and lapses if the dialog goes first.
    QTimer::singleShot(0, this, [this] { m_request.reset(); });
    m_actionButton->setEnabled(true);
    QString refusal;
    if (!document.isObject())
        refusal = tr("The social network's answer could not be read");
    else if (reply.contains(QStringLiteral("error_code")))
        refusal = reply.value(QStringLiteral("error_msg")).toString();
    else
        refusal = acceptReply(reply);
    if (!refusal.isEmpty()) {
        setStatusText(refusal, true);
        return;
    }
    // The subclass hook runs before close because close tells the delegate and schedules the
    // deletion.
    willSucceed();
    close(SocialDialogSucceeded);
}

void SocialNetworkDialog::didFailLoadWithError(URLRequest *, const NetworkError &error)
{
    QTimer::singleShot(0, this, [this] { m_request.reset(); });
    m_actionButton->setEnabled(true);
    setStatusText(
        error.localizedDescription.isEmpty()
            ? tr("The social network cannot be reached")
            : tr("The social network cannot be reached: %1").arg(error.localizedDescription),
        true);
}

void SocialNetworkDialog::close(int outcome, const QString &error)
{
    if (m_closed)
        return;
    // Set before the delegate is called, so a delegate that presses a button or closes again from
    // its callback gets no second report.
    m_closed = true;
    openSocialDialogList().removeAll(this);
    hide();
    // Taking the pointer out first means the delegate is called at most once, and the dialog holds
    // no reference to it afterwards.
    SocialNetworkDialogDelegate *delegate = std::exchange(m_delegate, nullptr);
    if (delegate) {
        if (outcome == SocialDialogSucceeded)
            delegate->dialogDidSucceed(this);
        else if (outcome == SocialDialogCancelled)
            delegate->dialogDidCancel(this);
        else
            delegate->dialogDidFail(this, error);
    }
    // Deletion waits for the event loop because close runs inside a button's click or a request's
    // callback, and the delegate has just been handed this pointer.
    deleteLater();
}
