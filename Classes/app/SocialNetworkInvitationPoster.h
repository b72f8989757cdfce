#pragma once

#include "Classes/store/sharing/SocialPoster.h"
#include "platform/services/SocialNetworkDialogDelegate.h"
#include "platform/services/SocialNetworkSessionDelegate.h"

#include <QObject>
#include <QPointer>

#include <memory>

class SocialNetworkSession;

// Tell-a-friend's post to the social network, through the network's SDK: a session of the
// application's key made through the service's proxy (as the social chat service makes its own);
// a sign-in kept from before is resumed, else the login dialog asks for one; then the post dialog
// shows the invitation for the person to send or skip. One post at a time: a new one ends the one
// before it as cancelled.
//
// Main thread.
class SocialNetworkInvitationPoster : public QObject,
                                      public SocialPoster,
                                      public SocialNetworkSessionDelegate,
                                      public SocialNetworkDialogDelegate
{
    Q_OBJECT

public:
    SocialNetworkInvitationPoster();
    ~SocialNetworkInvitationPoster() override;

    void postInvitation(const SocialInvitation &invitation, QObject *context,
                        std::function<void(Outcome outcome)> done) override;

private:
    void sessionDidLogin(SocialNetworkSession *session, qint64 uid) override;
    void sessionDidNotLogin(SocialNetworkSession *session, bool cancelled) override;
    void dialogDidSucceed(SocialNetworkDialog *dialog) override;
    void dialogDidCancel(SocialNetworkDialog *dialog) override;
    void dialogDidFail(SocialNetworkDialog *dialog, const QString &error) override;

    void showPostDialog();
    // Tells the waiting caller once, while its context lives.
    void finish(Outcome outcome);

    std::unique_ptr<SocialNetworkSession> m_session;
    SocialInvitation m_invitation;
    QPointer<QObject> m_context;
    std::function<void(Outcome)> m_done;
    bool m_waiting = false;
};
