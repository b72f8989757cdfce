#pragma once

#include "SocialNetworkDialog.h"

class QLineEdit;

// The social network's sign-in: e-mail and password posted to the endpoint's "login"; its
// one-time token goes to the session, which makes the session through the proxy and tells its
// delegates. Wrong credentials keep the dialog open with the network's message; Cancel tells the
// session's delegates that the sign-in was cancelled. The password never leaves this dialog but
// to the endpoint, and is cleared after each try.
class SocialNetworkLoginDialog : public SocialNetworkDialog
{
    Q_OBJECT

public:
    explicit SocialNetworkLoginDialog(SocialNetworkSession *session);

    QLineEdit *emailField() const { return m_email; }
    QLineEdit *passwordField() const { return m_password; }

protected:
    QString actionPath() const override;
    QVariantMap actionFields(QString *refusal) const override;
    QString acceptReply(const QVariantMap &reply) override;
    void willCancel() override;

private:
    QLineEdit *m_email = nullptr;
    QLineEdit *m_password = nullptr;
    QString m_token;
};
