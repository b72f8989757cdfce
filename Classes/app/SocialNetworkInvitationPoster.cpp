/*
 * Carries one invitation from request to outcome across several asynchronous steps. postInvitation
 * stores the request and finds a connected session; showPostDialog then runs at once or from
 * sessionDidLogin. A failed sign-in, a dialog's result and a newer request all end in finish,
 * where m_waiting lets only the first report reach the caller. The session outlives a post and is
 * reused while it is connected and both addresses still match.
 */
#include "SocialNetworkInvitationPoster.h"

#include "Classes/compose/chatservices/FacebookChatService.h"
#include "Classes/shell/settings/Settings.h"
#include "platform/services/SocialNetworkLoginDialog.h"
#include "platform/services/SocialNetworkPostDialog.h"
#include "platform/services/SocialNetworkSession.h"
#include "platform/ui/app/Application.h"
#include "platform/ui/app/ApplicationWindow.h"

#include <QDebug>

SocialNetworkInvitationPoster::SocialNetworkInvitationPoster() = default;

SocialNetworkInvitationPoster::~SocialNetworkInvitationPoster()
{
    // An open dialog may outlive this object, so those on this session lose their delegate before
    // the members go.
    for (SocialNetworkDialog *dialog : SocialNetworkDialog::openDialogs()) {
        if (dialog->session() == m_session.get())
            dialog->clearDelegate();
    }
    if (m_session)
        m_session->removeDelegate(this);
}

void SocialNetworkInvitationPoster::postInvitation(const SocialInvitation &invitation,
                                                   QObject *context,
                                                   std::function<void(Outcome outcome)> done)
{
    // Has to run before the new request is stored: finish calls whatever m_done holds, and later
    // that would be the new caller.
    if (m_waiting)
        finish(Outcome::Cancelled);
    m_invitation = invitation;
    m_context = context;
    m_done = std::move(done);
    m_waiting = true;

    const Settings &settings = Settings::sharedInstance();
    const QString proxy = FacebookChatService::sessionProxyUrl();
    const QString endpoint = settings.socialNetworkUrl();
    // Both addresses must pass before a session is reused or made. Otherwise the callback gets
    // Failed before postInvitation returns.
    if (!SocialNetworkSession::isAcceptableUrl(proxy) ||
        !SocialNetworkSession::isAcceptableUrl(endpoint)) {
        qWarning() << "Tell-a-friend: the social network's addresses are not https";
        finish(Outcome::Failed);
        return;
    }
    if (m_session && m_session->isConnected() && m_session->proxyUrl() == proxy &&
        m_session->endpointUrl() == endpoint) {
        showPostDialog();
        return;
    }
    // The replaced session is detached first, so it cannot report here while the assignment below
    // destroys it.
    if (m_session)
        m_session->removeDelegate(this);
    m_session =
        std::make_unique<SocialNetworkSession>(settings.facebookApiKey(), proxy, endpoint, this);
    // A kept sign-in is heard through sessionDidLogin on the next turn of the event loop.
    if (m_session->resume())
        return;
    auto *login = new SocialNetworkLoginDialog(m_session.get());
    login->show(&Application::sharedInstance().window());
}

void SocialNetworkInvitationPoster::sessionDidLogin(SocialNetworkSession *session, qint64)
{
    // A sign-in reported by a replaced session, or after the request has ended, opens no dialog.
    if (session == m_session.get() && m_waiting)
        showPostDialog();
}

void SocialNetworkInvitationPoster::sessionDidNotLogin(SocialNetworkSession *session,
                                                       bool cancelled)
{
    if (session == m_session.get())
        finish(cancelled ? Outcome::Cancelled : Outcome::Failed);
}

void SocialNetworkInvitationPoster::showPostDialog()
{
    auto *post = new SocialNetworkPostDialog(m_session.get());
    post->setPrompt(m_invitation.prompt);
    post->setUserMessage(m_invitation.message);
    post->setAttachment(m_invitation.attachment);
    // No pointer to the dialog is kept; its outcome comes back only through this delegate.
    post->setDelegate(this);
    post->show(&Application::sharedInstance().window());
}

void SocialNetworkInvitationPoster::dialogDidSucceed(SocialNetworkDialog *)
{
    finish(Outcome::Posted);
}

void SocialNetworkInvitationPoster::dialogDidCancel(SocialNetworkDialog *)
{
    finish(Outcome::Cancelled);
}

void SocialNetworkInvitationPoster::dialogDidFail(SocialNetworkDialog *, const QString &)
{
    finish(Outcome::Failed);
}

void SocialNetworkInvitationPoster::finish(Outcome outcome)
{
    if (!m_waiting)
        return;
    // The state is cleared before the callback runs, so a callback that starts another post finds
    // no request waiting and its own callback is not wiped afterwards.
    m_waiting = false;
    const std::function<void(Outcome)> done = std::exchange(m_done, {});
    const bool contextAlive = !m_context.isNull();
    m_context.clear();
    if (done && contextAlive)
        done(outcome);
}
